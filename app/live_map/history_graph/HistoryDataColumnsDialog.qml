import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapHistoryGraph

// "Data columns": find a field, choose and order the columns; Apply hands the choice back.
Popup {
    id: dialog
    property HistoryDataColumnsDialogState dialogState: null
    signal applied()

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(640, parent ? parent.width - 24 : 640)
    height: Math.min(660, parent ? parent.height - 80 : 660)
    background: Rectangle { color: VN.cardColour; radius: 8; border.color: VN.border }

    ColumnLayout {
        objectName: "history-data-columns-dialog"
        anchors.fill: parent
        spacing: 8
        Text {
            text: "Data columns"
            textFormat: Text.PlainText
            color: VN.ink
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        TextField {
            objectName: "history-data-column-search"
            Layout.fillWidth: true
            placeholderText: "Find a field"
            onTextEdited: dialog.dialogState.filter = text
        }
        Row {
            spacing: 8
            Button {
                objectName: "history-data-columns-reset"
                text: "Reset"
                onClicked: dialog.dialogState.reset()
            }
            Button {
                objectName: "history-data-columns-diagnostic"
                text: "Diagnostic preset"
                onClicked: dialog.dialogState.diagnosticPreset()
            }
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: dialog.dialogState ? dialog.dialogState.rows : []
            delegate: RowLayout {
                id: option
                required property var modelData
                objectName: "history-data-option-" + modelData.id
                width: ListView.view.width
                CheckBox {
                    checked: option.modelData.checked
                    onToggled: dialog.dialogState.setChecked(option.modelData.id, checked)
                }
                Text {
                    Layout.fillWidth: true
                    text: option.modelData.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: VN.ink
                }
                ToolButton {
                    objectName: "history-data-up-" + option.modelData.id
                    visible: option.modelData.checked
                    enabled: option.modelData.canMoveLeft
                    text: "↑"
                    ToolTip.text: "Move " + VN.isolated(option.modelData.label) + " left"
                    onClicked: dialog.dialogState.move(option.modelData.position, option.modelData.position - 1)
                }
                ToolButton {
                    objectName: "history-data-down-" + option.modelData.id
                    visible: option.modelData.checked
                    enabled: option.modelData.canMoveRight
                    text: "↓"
                    ToolTip.text: "Move " + VN.isolated(option.modelData.label) + " right"
                    onClicked: dialog.dialogState.move(option.modelData.position, option.modelData.position + 1)
                }
            }
        }
        Row {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                text: "Cancel"
                flat: true
                onClicked: dialog.close()
            }
            Button {
                objectName: "history-data-columns-apply"
                text: "Apply"
                highlighted: true
                onClicked: {
                    dialog.applied()
                    dialog.close()
                }
            }
        }
    }
}
