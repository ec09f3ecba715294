import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.Kiosk

// The keypad on which an operator signs in, in the view of the stage its state is in.
Item {
    id: root

    required property PinSignInPanelState panel
    readonly property bool light: VN.theme === VNTheme.VNTheme.light
    readonly property color errorColour: light ? "#B3261E" : "#FFB4AB"
    readonly property int contentWidth: Math.min(420, width - 32)

    // An answer that arrives while another page is over this one is not acted on.
    Binding {
        target: root.panel
        property: "pageActive"
        value: root.Navigation.route === null || root.Navigation.stack === null
               || root.Navigation.stack.top === root.Navigation.route
    }
    Component.onCompleted: root.panel.show()
    Component.onDestruction: if (root.panel) root.panel.remove()

    BusyIndicator {
        objectName: "pin-loading"
        anchors.centerIn: parent
        visible: root.panel.stageName === "loading"
        running: visible
    }

    component LeadText: Text {
        Layout.fillWidth: true
        visible: text !== ""
        text: root.panel.leadText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: root.VN.ink
        font.pixelSize: 16
    }

    component Sentence: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: root.VN.ink
        font.pixelSize: 16
        lineHeight: 1.2
    }

    Flickable {
        id: pinView
        objectName: "pin-view"
        anchors.fill: parent
        visible: root.panel.stageName === "pin"
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, pinColumn.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: pinColumn
            width: root.contentWidth
            x: (pinView.width - width) / 2
            y: Math.max(24, (pinView.contentHeight - implicitHeight) / 2)
            spacing: 16

            LeadText { objectName: "pin-lead" }
            Text {
                objectName: "pin-operator-name"
                Layout.fillWidth: true
                visible: text !== ""
                text: root.panel.operatorName
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: root.VN.ink
                font.pixelSize: 22
                font.weight: Font.DemiBold
            }
            Sentence {
                objectName: "pin-instruction"
                text: root.panel.instruction
            }
            Row {
                objectName: "pin-dots"
                Layout.alignment: Qt.AlignHCenter
                spacing: 14
                Accessible.role: Accessible.StaticText
                Accessible.name: root.panel.digitsDescription
                Repeater {
                    model: root.panel.circleCount
                    Rectangle {
                        required property int index
                        objectName: "pin-dot-" + index
                        readonly property bool filled: index < root.panel.digitCount
                        width: 18
                        height: 18
                        radius: 9
                        color: filled ? root.VN.ink : "transparent"
                        border.width: 2
                        border.color: root.VN.ink
                        Accessible.ignored: true
                    }
                }
            }
            Item {
                objectName: "pin-status"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                Column {
                    anchors.centerIn: parent
                    width: parent.width
                    spacing: 6
                    visible: root.panel.busy
                    Text {
                        objectName: "pin-checking"
                        width: parent.width
                        text: root.panel.busyText
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        color: root.VN.ink
                        font.pixelSize: 15
                    }
                    ProgressBar {
                        objectName: "pin-checking-progress"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(parent.width, 220)
                        height: 3
                        indeterminate: true
                    }
                }
                Text {
                    objectName: "pin-status-message"
                    anchors.fill: parent
                    visible: !root.panel.busy && text !== ""
                    text: root.panel.statusMessage
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: root.errorColour
                    font.pixelSize: 15
                    font.weight: Font.Medium
                }
            }
            GridLayout {
                objectName: "pin-keypad"
                Layout.alignment: Qt.AlignHCenter
                columns: 3
                rowSpacing: 12
                columnSpacing: 12
                Repeater {
                    model: [1, 2, 3, 4, 5, 6, 7, 8, 9]
                    PinKey {
                        required property int modelData
                        objectName: "pin-key-" + modelData
                        text: String(modelData)
                        enabled: root.panel.keypadOpen
                        onClicked: root.panel.press(modelData)
                    }
                }
                PinKey {
                    objectName: "pin-key-clear"
                    text: "Clear"
                    enabled: root.panel.keypadOpen
                    onClicked: root.panel.clear()
                }
                PinKey {
                    objectName: "pin-key-0"
                    text: "0"
                    enabled: root.panel.keypadOpen
                    onClicked: root.panel.press(0)
                }
                PinKey {
                    objectName: "pin-key-delete"
                    iconName: "backspace"
                    spoken: "Delete"
                    enabled: root.panel.keypadOpen
                    onClicked: root.panel.deleteDigit()
                }
            }
            VNButton {
                objectName: "pin-sign-in-submit"
                Layout.fillWidth: true
                visible: root.panel.variableLength
                enabled: root.panel.canSubmit
                opacity: enabled ? 1 : 0.5
                text: "Sign in"
                onClicked: root.panel.submit()
            }
        }
    }

    Flickable {
        id: nobodyView
        objectName: "pin-nobody"
        anchors.fill: parent
        visible: root.panel.stageName === "nobody"
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, nobodyColumn.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: nobodyColumn
            width: root.contentWidth
            x: (nobodyView.width - width) / 2
            y: Math.max(24, (nobodyView.contentHeight - implicitHeight) / 2)
            spacing: 14

            LeadText {}
            VNIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "person_off"
                size: 48
                color: root.VN.ink
            }
            Sentence {
                objectName: "pin-nobody-title"
                text: root.panel.nobodyTitle
                font.weight: Font.DemiBold
            }
            Sentence {
                objectName: "pin-nobody-advice"
                text: root.panel.nobodyAdvice
                color: root.VN.ink
            }
            BusyIndicator {
                objectName: "pin-nobody-testing"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                visible: root.panel.signalName === "testing"
                running: visible
            }
            Sentence {
                objectName: "pin-nobody-signal"
                text: root.panel.signalText
            }
            VNButton {
                objectName: "pin-open-lock-screen"
                Layout.fillWidth: true
                visible: root.panel.lockScreenOffered
                text: "Open the lock screen"
                onClicked: root.panel.openLockScreen()
            }
        }
    }

    Flickable {
        id: stoppedView
        objectName: "pin-stopped"
        anchors.fill: parent
        visible: root.panel.stageName === "stopped"
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, stoppedColumn.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: stoppedColumn
            width: root.contentWidth
            x: (stoppedView.width - width) / 2
            y: Math.max(24, (stoppedView.contentHeight - implicitHeight) / 2)
            spacing: 14

            LeadText {}
            VNIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "lock"
                size: 48
                color: root.errorColour
            }
            Sentence {
                objectName: "pin-stopped-title"
                text: root.panel.stoppedTitle
                font.weight: Font.DemiBold
            }
            Sentence {
                objectName: "pin-stopped-advice"
                text: root.panel.stoppedAdvice
                color: root.VN.ink
            }
        }
    }
}
