import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme

// The "Watchlist rules" dialog over the live map: one row per rule (field, comparison, value),
// an optional name to save the rules as a map view, and Cancel / Apply. All checks live in the
// editor state; the view only shows its rows and hands edits back.
Item {
    id: dialog
    objectName: "watchlist-editor"

    property var editor

    focus: true
    Keys.onEscapePressed: dialog.editor.cancel()

    VNThemeHost {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        VNCard {
            id: box
            width: parent.width
            ColumnLayout {
                width: parent.width
                spacing: 12

                Text {
                    text: "Watchlist rules"
                    color: box.VN.ink
                    font.pixelSize: 18
                    font.weight: 600
                }
                Text {
                    objectName: "watchlist-empty"
                    visible: dialog.editor ? dialog.editor.rows.length === 0 : false
                    Layout.fillWidth: true
                    text: "No rules: every asset is shown."
                    color: box.VN.ink
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                Repeater {
                    objectName: "watchlist-rows"
                    model: dialog.editor ? dialog.editor.rows : []
                    delegate: RowLayout {
                        id: ruleRow
                        required property var modelData
                        required property int index
                        objectName: "watchlist-rule-" + index
                        Layout.fillWidth: true
                        spacing: 8

                        ComboBox {
                            objectName: "watchlist-field-" + ruleRow.index
                            Layout.fillWidth: true
                            model: dialog.editor.fields
                            textRole: "label"
                            valueRole: "value"
                            currentIndex: indexOfValue(ruleRow.modelData.field)
                            Accessible.name: "Reading"
                            onActivated: dialog.editor.setField(ruleRow.index, currentValue)
                        }
                        ComboBox {
                            objectName: "watchlist-operator-" + ruleRow.index
                            implicitWidth: 72
                            model: ruleRow.modelData.operators
                            textRole: "label"
                            valueRole: "value"
                            currentIndex: indexOfValue(ruleRow.modelData.operator)
                            Accessible.name: "Comparison"
                            onActivated: dialog.editor.setOperator(ruleRow.index, currentValue)
                        }
                        Switch {
                            objectName: "watchlist-flag-" + ruleRow.index
                            visible: ruleRow.modelData.boolean
                            checked: ruleRow.modelData.boolean && ruleRow.modelData.value
                            Accessible.name: "Value"
                            onToggled: dialog.editor.setValue(ruleRow.index, checked)
                        }
                        TextField {
                            objectName: "watchlist-number-" + ruleRow.index
                            visible: !ruleRow.modelData.boolean
                            implicitWidth: 96
                            text: ruleRow.modelData.boolean ? "" : ruleRow.modelData.value
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            Accessible.name: "Value"
                            onTextEdited: dialog.editor.setValue(ruleRow.index, text)
                        }
                        ToolButton {
                            objectName: "watchlist-remove-" + ruleRow.index
                            contentItem: VNIcon {
                                name: "delete"
                            }
                            ToolTip.text: "Remove rule"
                            ToolTip.visible: hovered
                            Accessible.name: "Remove rule"
                            onClicked: dialog.editor.removeRule(ruleRow.index)
                        }
                    }
                }
                VNButton {
                    objectName: "watchlist-add"
                    Layout.fillWidth: true
                    text: "Add rule"
                    colour: box.VN.field
                    enabled: dialog.editor ? dialog.editor.canAddRule : false
                    onClicked: dialog.editor.addRule()
                }
                CheckBox {
                    objectName: "watchlist-save-view"
                    visible: dialog.editor ? dialog.editor.canSaveView : false
                    text: "Also save as a map view"
                    checked: dialog.editor ? dialog.editor.saveAsView : false
                    onToggled: dialog.editor.saveAsView = checked
                }
                TextField {
                    objectName: "watchlist-view-name"
                    visible: dialog.editor ? dialog.editor.saveAsView : false
                    Layout.fillWidth: true
                    placeholderText: "View name"
                    maximumLength: 100
                    onTextEdited: dialog.editor.viewName = text
                }
                Text {
                    objectName: "watchlist-error"
                    visible: text !== ""
                    Layout.fillWidth: true
                    text: dialog.editor ? dialog.editor.errorText : ""
                    textFormat: Text.PlainText
                    color: box.VN.materialTheme.error
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    VNButton {
                        objectName: "watchlist-cancel"
                        Layout.fillWidth: true
                        text: "Cancel"
                        colour: box.VN.field
                        onClicked: dialog.editor.cancel()
                    }
                    VNButton {
                        objectName: "watchlist-apply"
                        Layout.fillWidth: true
                        text: "Apply"
                        enabled: dialog.editor ? dialog.editor.canAccept : false
                        onClicked: dialog.editor.accept()
                    }
                }
            }
        }
    }
}
