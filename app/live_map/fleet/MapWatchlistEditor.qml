import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme

// The "Watchlist rules" dialog over the live map: presets, one block per rule (field, then the
// on-or-off choice or the comparison and value), an optional name to save the rules as a named
// watchlist, and Cancel / Apply. All checks live in the editor state; the view only shows its
// rows and hands edits back.
Item {
    id: dialog
    objectName: "watchlist-editor"

    property var editor

    focus: true
    Keys.onEscapePressed: dialog.editor.cancel()

    VNThemeHost {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        VNCard {
            id: box
            width: parent.width
            Flickable {
                id: scroller
                width: parent.width
                implicitHeight: Math.min(content.implicitHeight, dialog.height - 96)
                height: implicitHeight
                contentHeight: content.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ColumnLayout {
                    id: content
                    width: scroller.width
                    spacing: 12

                    Text {
                        text: "Watchlist rules"
                        textFormat: Text.PlainText
                        color: box.VN.ink
                        font.pixelSize: 18
                        font.weight: 600
                    }
                    Text {
                        Layout.fillWidth: true
                        text: "Assets must match every rule. Missing or stale live readings do not match. Tracker reading age can still match an offline asset."
                        textFormat: Text.PlainText
                        color: box.VN.ink
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: dialog.editor ? dialog.editor.presets : []
                            delegate: Button {
                                id: preset
                                required property var modelData
                                objectName: "watchlist-preset-" + modelData.value
                                flat: true
                                contentItem: Text {
                                    text: preset.modelData.label
                                    textFormat: Text.PlainText
                                    color: box.VN.ink
                                    font.pixelSize: 13
                                }
                                background: Rectangle {
                                    radius: 14
                                    color: box.VN.field
                                }
                                onClicked: dialog.editor.applyPreset(modelData.value)
                            }
                        }
                    }
                    Repeater {
                        objectName: "watchlist-rows"
                        model: dialog.editor ? dialog.editor.rows : []
                        delegate: ColumnLayout {
                            id: ruleRow
                            required property var modelData
                            required property int index
                            readonly property string valueError: dialog.editor.valueErrors[index] || ""
                            objectName: "watchlist-rule-" + index
                            Layout.fillWidth: true
                            spacing: 4

                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                Text {
                                    text: "Rule " + (ruleRow.index + 1)
                                    textFormat: Text.PlainText
                                    color: box.VN.ink
                                    font.pixelSize: 13
                                }
                                ComboBox {
                                    objectName: "watchlist-field-" + ruleRow.index
                                    Layout.fillWidth: true
                                    model: dialog.editor.fields
                                    textRole: "label"
                                    valueRole: "value"
                                    // Asked again once the choices are in: before, no value is found.
                                    currentIndex: count > 0 ? indexOfValue(ruleRow.modelData.field) : -1
                                    Accessible.name: "Rule " + (ruleRow.index + 1)
                                    onActivated: dialog.editor.setField(ruleRow.index, currentValue)
                                }
                                ToolButton {
                                    objectName: "watchlist-remove-" + ruleRow.index
                                    contentItem: VNIcon {
                                        name: "close"
                                    }
                                    Accessible.name: "Remove rule " + (ruleRow.index + 1)
                                    FleetPlainToolTip {
                                        visible: parent.hovered
                                        plainText: "Remove rule " + (ruleRow.index + 1)
                                    }
                                    onClicked: dialog.editor.removeRule(ruleRow.index)
                                }
                            }
                            RowLayout {
                                objectName: "watchlist-flag-" + ruleRow.index
                                visible: ruleRow.modelData.boolean
                                spacing: 8
                                RadioButton {
                                    objectName: "watchlist-on-" + ruleRow.index
                                    text: "On"
                                    checked: ruleRow.modelData.boolean && ruleRow.modelData.value === true
                                    onToggled: if (checked) dialog.editor.setValue(ruleRow.index, true)
                                }
                                RadioButton {
                                    objectName: "watchlist-off-" + ruleRow.index
                                    text: "Off"
                                    checked: ruleRow.modelData.boolean && ruleRow.modelData.value === false
                                    onToggled: if (checked) dialog.editor.setValue(ruleRow.index, false)
                                }
                            }
                            GridLayout {
                                visible: !ruleRow.modelData.boolean
                                Layout.fillWidth: true
                                columns: ruleRow.width >= 320 ? 2 : 1
                                columnSpacing: 8
                                ComboBox {
                                    objectName: "watchlist-operator-" + ruleRow.index
                                    Layout.fillWidth: true
                                    model: ruleRow.modelData.operators
                                    textRole: "label"
                                    valueRole: "value"
                                    currentIndex: count > 0 ? indexOfValue(ruleRow.modelData.operator) : -1
                                    Accessible.name: "Comparison"
                                    onActivated: dialog.editor.setOperator(ruleRow.index, currentValue)
                                }
                                TextField {
                                    objectName: "watchlist-number-" + ruleRow.index
                                    Layout.preferredWidth: ruleRow.width >= 320 ? 140 : -1
                                    Layout.fillWidth: ruleRow.width < 320
                                    text: ruleRow.modelData.boolean ? "" : ruleRow.modelData.value
                                    placeholderText: ruleRow.modelData.field === "fuel_percent" ? "Value (%)" : "Value"
                                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                                    Accessible.name: placeholderText
                                    onTextEdited: dialog.editor.setValue(ruleRow.index, text)
                                }
                            }
                            Text {
                                objectName: "watchlist-value-error-" + ruleRow.index
                                visible: text !== ""
                                Layout.fillWidth: true
                                text: ruleRow.valueError
                                textFormat: Text.PlainText
                                color: box.VN.materialTheme.error
                                font.pixelSize: 12
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        VNButton {
                            objectName: "watchlist-add"
                            Layout.fillWidth: true
                            text: "Add rule"
                            colour: box.VN.field
                            enabled: dialog.editor ? dialog.editor.canAddRule : false
                            onClicked: dialog.editor.addRule()
                        }
                        VNButton {
                            objectName: "watchlist-clear"
                            Layout.fillWidth: true
                            text: "Clear rules"
                            colour: box.VN.field
                            onClicked: dialog.editor.clearRules()
                        }
                    }
                    CheckBox {
                        objectName: "watchlist-save-view"
                        visible: dialog.editor ? dialog.editor.canSaveView : false
                        text: "Save as a named watchlist"
                        checked: dialog.editor ? dialog.editor.saveAsView : false
                        onToggled: dialog.editor.saveAsView = checked
                    }
                    Text {
                        visible: dialog.editor ? dialog.editor.canSaveView : false
                        Layout.fillWidth: true
                        text: "Available alongside your saved map views."
                        textFormat: Text.PlainText
                        color: box.VN.ink
                        font.pixelSize: 12
                    }
                    TextField {
                        objectName: "watchlist-view-name"
                        visible: dialog.editor ? dialog.editor.saveAsView : false
                        Layout.fillWidth: true
                        placeholderText: "Watchlist name"
                        Accessible.name: placeholderText
                        maximumLength: 100
                        onTextEdited: dialog.editor.viewName = text
                    }
                    Text {
                        objectName: "watchlist-name-error"
                        visible: text !== ""
                        Layout.fillWidth: true
                        text: dialog.editor ? dialog.editor.nameError : ""
                        textFormat: Text.PlainText
                        color: box.VN.materialTheme.error
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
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
}

