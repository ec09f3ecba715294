import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme

// The loading dialog of a theme or client choice: the page read out of sight, and an alert
// that says the choices are loading or could not be read.
VNThemeScope {
    id: root

    property var loader

    theme: loader ? loader.vnTheme : VNTheme.VNTheme.light

    Item {
        // Laid out but never seen, focused or announced.
        id: hiddenBox
        width: 1
        height: 1
        clip: true
        opacity: 0
        enabled: false
        visible: root.loader ? root.loader.pageMounted : false
        Accessible.ignored: true

        property Item page: root.loader ? root.loader.hiddenPage : null
        onPageChanged: {
            if (page)
                page.parent = hiddenBox
        }
    }

    Rectangle {
        objectName: "profile-preferences-alert"
        visible: root.loader ? root.loader.current : false
        anchors.centerIn: parent
        width: Math.min(360, parent.width - 48)
        height: column.implicitHeight + 48
        radius: 16
        color: root.VN.cardColour

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 24
            spacing: 16

            Text {
                Layout.fillWidth: true
                text: root.loader ? root.loader.title : ""
                color: root.VN.ink
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "profile-preferences-failure"
                visible: root.loader ? root.loader.failed : false
                Layout.fillWidth: true
                text: "Could not load your profile options. Please try again."
                color: root.VN.ink
                wrapMode: Text.WordWrap
            }
            RowLayout {
                objectName: "profile-preferences-loading"
                visible: root.loader ? !root.loader.failed : false
                spacing: 12
                BusyIndicator {
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    running: parent.visible
                }
                Text {
                    Layout.fillWidth: true
                    text: "Loading profile options…"
                    color: root.VN.ink
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                Button {
                    objectName: "profile-preferences-cancel"
                    text: "Cancel"
                    flat: true
                    onClicked: root.loader.cancel()
                }
                Button {
                    objectName: "profile-preferences-retry"
                    visible: root.loader ? root.loader.failed : false
                    text: "Try again"
                    flat: true
                    onClicked: root.loader.load()
                }
            }
        }
    }
}
