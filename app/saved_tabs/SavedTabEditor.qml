import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.SavedTabs

// Adds a page to a tab set or edits one: its name and its address on the platform.
VNThemeHost {
    id: host

    required property SavedTabEditorState state

    Item {
        // Taps on the dialog stay in it; only the barrier around it dismisses.
        MouseArea {
            anchors.fill: box
        }
        VNCard {
            id: box
            objectName: "saved-tab-editor"
            anchors.centerIn: parent
            width: Math.min(500, parent.width - 48)
            height: Math.min(implicitHeight, parent.height - 48)
            Flickable {
                width: parent.width
                height: Math.min(column.implicitHeight, box.height - 32)
                implicitHeight: column.implicitHeight
                contentHeight: column.implicitHeight
                clip: true
                ColumnLayout {
                    id: column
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
                        objectName: "saved-tab-name-field"
                        Layout.fillWidth: true
                        placeholderText: "Tab name"
                        Accessible.name: "Tab name"
                        maximumLength: 200
                        text: host.state.name
                        focus: true
                        Component.onCompleted: forceActiveFocus()
                        onTextEdited: host.state.name = text
                    }
                    Text {
                        objectName: "saved-tab-name-error"
                        visible: text !== ""
                        text: host.state.nameError
                        textFormat: Text.PlainText
                        color: box.VN.materialTheme.error
                    }
                    TextArea {
                        objectName: "saved-tab-address-field"
                        Layout.fillWidth: true
                        Layout.maximumHeight: 3 * font.pixelSize * 1.6 + topPadding + bottomPadding
                        placeholderText: "Page address"
                        Accessible.name: "Page address"
                        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                        wrapMode: TextEdit.WrapAnywhere
                        textFormat: TextEdit.PlainText
                        text: host.state.address
                        onTextChanged: if (text !== host.state.address) host.state.address = text
                    }
                    Text {
                        objectName: "saved-tab-address-error"
                        visible: text !== ""
                        Layout.fillWidth: true
                        text: host.state.addressError
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: box.VN.materialTheme.error
                    }
                    Text {
                        objectName: "saved-tab-opens-as"
                        text: host.state.opensAs
                        textFormat: Text.PlainText
                        color: box.VN.muted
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
                            objectName: "saved-tab-save"
                            Layout.fillWidth: true
                            text: "Save"
                            onClicked: host.state.save()
                        }
                    }
                }
            }
        }
    }
}
