import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation

// The question before a kiosk operator's pre-start is thrown away: "Keep it" answers false,
// "Discard" (in red) true.
VNThemeHost {
    id: dialog

    property QtObject state: null
    property string title
    property string text
    readonly property color red: "#C0392B"

    objectName: "prestart-discard-dialog"

    Item {
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.45)
        }
        Rectangle {
            id: box
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 440)
            height: column.implicitHeight + 44
            radius: 14
            color: box.VN.surface
            border.color: box.VN.border

            ColumnLayout {
                id: column
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 22 }
                spacing: 14
                Text {
                    objectName: "prestart-discard-title"
                    Layout.fillWidth: true
                    text: dialog.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: box.VN.ink
                    font.pixelSize: 19
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "prestart-discard-text"
                    Layout.fillWidth: true
                    text: dialog.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: box.VN.muted
                    font.pixelSize: 14
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 8
                    VNTextButton {
                        objectName: "prestart-discard-keep"
                        text: "Keep it"
                        onClicked: dialog.Navigation.route.pop(false)
                    }
                    VNTextButton {
                        objectName: "prestart-discard-confirm"
                        text: "Discard"
                        filled: true
                        fill: dialog.red
                        onClicked: dialog.Navigation.route.pop(true)
                    }
                }
            }
        }
    }
}
