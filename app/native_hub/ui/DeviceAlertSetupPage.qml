import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.NativeHub

// The device-alert set-up page: what device alerts are, how SMS stays the backup, this
// device's state, and enabling them, opening the system's settings, or leaving.
Item {
    id: page

    required property DeviceAlertSetupScreenState setup

    objectName: "device-alert-setup-page"
    palette.highlight: hub.primary
    palette.highlightedText: hub.onPrimary

    NativeHubAccents { id: hub; vn: page.VN }

    // The light theme's grey ground would pale the accent and the muted lines under AA; its
    // cards keep their shadow on white.
    Rectangle {
        anchors.fill: parent
        color: page.VN.glass ? "transparent" : hub.light ? page.VN.cardColour : page.VN.surface
    }

    MacosAppBar {
        id: bar
        objectName: "device-alert-setup-app-bar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: page.setup.title
        backgroundColor: page.VN.headerColour
        // Pushed by the router: its back arrow closes the page without a choice.
        canGoBack: page.Navigation.route !== null
        onBackRequested: if (page.Navigation.route) page.Navigation.route.pop(null)
    }

    Flickable {
        id: scroller
        objectName: "device-alert-setup-scroll"
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(600, scroller.width - 48)
            x: (scroller.width - width) / 2
            y: 24
            spacing: 16

            VNIcon {
                objectName: "device-alert-setup-bell"
                Layout.alignment: Qt.AlignHCenter
                name: page.setup.ready ? "notifications_active" : "notifications_none"
                size: 72
                color: hub.accent
            }
            Text {
                objectName: "device-alert-setup-headline"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: page.setup.headline
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: page.VN.ink
                font.pixelSize: 24
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }
            SetupText {
                horizontalAlignment: Text.AlignHCenter
                text: "Receive messages, service reminders, inductions, platform updates and asset alerts on this device."
            }
            NativeHubSection {
                objectName: "device-alert-setup-sms"
                Layout.fillWidth: true
                Layout.topMargin: 8
                title: "SMS is your backup"
            }
            SetupText {
                text: "Once device alerts are enabled, asset alerts previously sent to your mobile number by SMS will use push notifications first. SMS is the backup if push isn’t set up or allowed on any of your devices, or the push service cannot accept the alert."
            }
            SetupText {
                text: "Once a push service accepts an alert for any enabled device, we won’t also send an SMS—even if that device is offline or you haven’t opened the alert. Other email and SMS notifications continue as configured."
            }
            VNCard {
                objectName: "device-alert-setup-device"
                Layout.fillWidth: true
                implicitHeight: deviceColumn.implicitHeight + topPadding + bottomPadding
                RowLayout {
                    width: parent.width
                    spacing: 16
                    VNIcon { name: "smartphone"; size: 28; color: page.VN.muted; Layout.alignment: Qt.AlignTop }
                    ColumnLayout {
                        id: deviceColumn
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            objectName: "device-alert-setup-device-name"
                            Layout.fillWidth: true
                            text: page.setup.deviceName
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: page.VN.ink
                            font.pixelSize: page.VN.body.pixelSize
                            font.weight: Font.DemiBold
                        }
                        Text {
                            objectName: "device-alert-setup-device-status"
                            Layout.fillWidth: true
                            text: page.setup.deviceStatus
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: page.VN.muted
                            font.pixelSize: page.VN.small.pixelSize
                        }
                    }
                }
            }
            SetupText {
                text: "Manage your devices and notification settings any time in My Account → Devices and alerts."
                color: page.VN.muted
            }
            SetupText {
                objectName: "device-alert-setup-status"
                visible: page.setup.statusLine !== ""
                text: page.setup.statusLine
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            VNTextButton {
                objectName: "device-alert-setup-enable"
                Layout.fillWidth: true
                visible: page.setup.mainButtonVisible
                enabled: page.setup.mainButtonEnabled
                text: page.setup.mainButtonLabel
                iconName: "notifications"
                filled: true
                fill: hub.primary
                onClicked: page.setup.pressMain()
            }
            VNTextButton {
                objectName: "device-alert-setup-done"
                Layout.fillWidth: true
                enabled: !page.setup.busy
                text: page.setup.doneLabel
                outlined: true
                ink: hub.accent
                onClicked: page.setup.pressDone()
            }
            VNTextButton {
                objectName: "device-alert-setup-view-devices"
                Layout.alignment: Qt.AlignHCenter
                enabled: !page.setup.busy
                text: "View devices in My Account"
                ink: hub.accent
                onClicked: page.setup.pressViewDevices()
            }
        }
    }

    component SetupText: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: page.VN.ink
        font.pixelSize: page.VN.body.pixelSize
        lineHeight: 1.3
    }
}
