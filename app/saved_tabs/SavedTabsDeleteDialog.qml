import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation

// Confirms the deletion of a tab set; dismissing it answers no.
VNThemeHost {
    id: host

    required property string setName

    Item {
        // Taps on the dialog stay in it; only the barrier around it dismisses.
        MouseArea {
            anchors.fill: box
        }
        VNCard {
            id: box
            objectName: "saved-tabs-delete-dialog"
            anchors.centerIn: parent
            width: Math.min(400, parent.width - 48)
            ColumnLayout {
                width: parent.width
                spacing: 14
                Text {
                    Layout.fillWidth: true
                    text: "Delete \u201c" + VN.isolated(host.setName) + "\u201d?"
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: box.VN.ink
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                Text {
                    Layout.fillWidth: true
                    text: "This removes the saved set and its page addresses."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: box.VN.ink
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    VNButton {
                        Layout.fillWidth: true
                        text: "Cancel"
                        colour: box.VN.field
                        onClicked: host.Navigation.route.pop(false)
                    }
                    VNButton {
                        objectName: "saved-tabs-delete-confirm"
                        Layout.fillWidth: true
                        text: "Delete"
                        colour: box.VN.materialTheme.error
                        onClicked: host.Navigation.route.pop(true)
                    }
                }
            }
        }
    }
}
