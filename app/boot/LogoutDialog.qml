import QtQuick
import QtQuick.Layouts
import Vantorel.Theme

// The log-out confirmation over the home: its text follows the pre-starts still saved on the
// device; dismissing it counts as "Cancel".
Item {
    id: dialog

    property string text
    property string confirmLabel
    signal answered(bool confirmed)

    Rectangle {
        anchors.fill: parent
        color: "#66000000"
        TapHandler { onTapped: dialog.answered(false) }
    }
    VNThemeHost {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 380)
        VNCard {
            id: box
            width: parent.width
            ColumnLayout {
                width: parent.width
                spacing: 14
                Text {
                    text: "Log out?"
                    color: box.VN.ink
                    font.pixelSize: 18
                    font.weight: 600
                }
                Text {
                    objectName: "logout-text"
                    Layout.fillWidth: true
                    text: dialog.text
                    // Body text, not a hint: in ink, which reads on the card in every theme.
                    color: box.VN.ink
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    VNButton {
                        objectName: "logout-cancel"
                        Layout.fillWidth: true
                        text: "Cancel"
                        colour: box.VN.field
                        onClicked: dialog.answered(false)
                    }
                    VNButton {
                        objectName: "logout-confirm"
                        Layout.fillWidth: true
                        text: dialog.confirmLabel
                        colour: box.VN.materialTheme.error
                        onClicked: dialog.answered(true)
                    }
                }
            }
        }
    }
}
