import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.SavedTabs

// The name of a new or renamed tab set.
VNThemeHost {
    id: host

    required property SavedTabsNameDialogState state

    Item {
        // Taps on the dialog stay in it; only the barrier around it dismisses.
        MouseArea {
            anchors.fill: box
        }
        VNCard {
            id: box
            objectName: "saved-tabs-name-dialog"
            anchors.centerIn: parent
            width: Math.min(400, parent.width - 48)
            ColumnLayout {
                width: parent.width
                spacing: 14
                Text {
                    text: host.state.title
                    textFormat: Text.PlainText
                    color: box.VN.ink
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                TextField {
                    id: field
                    objectName: "saved-tabs-name-field"
                    Layout.fillWidth: true
                    placeholderText: "Set name"
                    Accessible.name: "Set name"
                    maximumLength: 100
                    text: host.state.name
                    focus: true
                    Component.onCompleted: forceActiveFocus()
                    onTextEdited: host.state.name = text
                    onAccepted: host.state.save()
                }
                Text {
                    objectName: "saved-tabs-name-error"
                    visible: text !== ""
                    text: host.state.nameError
                    textFormat: Text.PlainText
                    color: box.VN.materialTheme.error
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    VNButton {
                        Layout.fillWidth: true
                        text: "Cancel"
                        colour: box.VN.field
                        onClicked: host.state.cancel()
                    }
                    VNButton {
                        objectName: "saved-tabs-name-save"
                        Layout.fillWidth: true
                        text: "Save"
                        onClicked: host.state.save()
                    }
                }
            }
        }
    }
}
