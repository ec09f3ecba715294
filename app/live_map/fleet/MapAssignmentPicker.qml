import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme

// The category and site pickers over the live map: search, the choices (check boxes for
// categories, one radio choice for sites), the error and Cancel / Apply. Every text and rule
// comes from the picker state; the view draws nothing once the fleet view moved on.
Item {
    id: dialog

    property var picker
    // The category picker has the count line and the uncategorised warning; the site picker not.
    readonly property bool categories: picker ? picker.selectedText !== undefined : false
    readonly property string prefix: categories ? "category-picker" : "site-picker"

    objectName: prefix
    focus: true
    Keys.onEscapePressed: if (dialog.picker) dialog.picker.cancel()

    VNThemeHost {
        id: host
        visible: dialog.picker ? dialog.picker.shown : false
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, dialog.categories ? 520 : 600)
        VNCard {
            id: box
            width: parent.width
            Flickable {
                id: scroller
                width: parent.width
                implicitHeight: Math.min(content.implicitHeight, 680, dialog.height - 96)
                height: implicitHeight
                contentHeight: content.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ColumnLayout {
                    id: content
                    width: scroller.width
                    spacing: 12

                    Text {
                        objectName: dialog.prefix + "-title"
                        Layout.fillWidth: true
                        text: dialog.picker ? dialog.picker.title : ""
                        textFormat: Text.PlainText
                        color: box.VN.ink
                        font.pixelSize: 18
                        font.weight: 600
                        wrapMode: Text.Wrap
                    }
                    Text {
                        Layout.fillWidth: true
                        text: dialog.picker ? dialog.picker.explanation : ""
                        textFormat: Text.PlainText
                        color: box.VN.ink
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        VNIcon {
                            name: "search"
                        }
                        TextField {
                            id: search
                            objectName: dialog.prefix + "-search"
                            Layout.fillWidth: true
                            placeholderText: dialog.picker ? dialog.picker.searchLabel : ""
                            Accessible.name: placeholderText
                            // The theme's field, as the fleet search has it: the default one kept
                            // its light look and grey hint on the dark and glass dialogs.
                            color: box.VN.ink
                            placeholderTextColor: box.VN.glass ? box.VN.ink : Qt.alpha(box.VN.ink, 0.7)
                            background: Rectangle {
                                radius: 8
                                color: box.VN.field
                                border.width: 1
                                border.color: search.activeFocus ? box.VN.accent : box.VN.border
                            }
                            enabled: dialog.picker ? !dialog.picker.saving : false
                            text: dialog.picker ? dialog.picker.searchText : ""
                            onTextEdited: dialog.picker.searchText = text
                        }
                        ToolButton {
                            objectName: dialog.prefix + "-clear-search"
                            visible: search.text !== ""
                            enabled: dialog.picker ? !dialog.picker.saving : false
                            contentItem: VNIcon {
                                name: "close"
                            }
                            Accessible.name: dialog.picker ? dialog.picker.clearSearchTip : ""
                            FleetPlainToolTip {
                                visible: parent.hovered
                                plainText: dialog.picker ? dialog.picker.clearSearchTip : ""
                            }
                            onClicked: dialog.picker.clearSearch()
                        }
                    }
                    Text {
                        id: siteError
                        objectName: "site-picker-error"
                        visible: !dialog.categories && text !== ""
                        Layout.fillWidth: true
                        text: dialog.picker ? dialog.picker.errorText : ""
                        textFormat: Text.PlainText
                        color: box.VN.glass ? box.VN.ink : "#C0392B"
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: text
                    }
                    RowLayout {
                        visible: dialog.categories
                        Layout.fillWidth: true
                        Text {
                            objectName: "category-picker-count"
                            Layout.fillWidth: true
                            text: dialog.categories ? dialog.picker.selectedText : ""
                            textFormat: Text.PlainText
                            color: box.VN.ink
                            font.pixelSize: 13
                        }
                        VNButton {
                            objectName: "category-picker-clear-all"
                            text: "Clear all categories"
                            colour: box.VN.field
                            enabled: dialog.categories ? dialog.picker.canClearAll : false
                            onClicked: dialog.picker.clearAll()
                        }
                    }
                    Text {
                        objectName: "category-picker-warning"
                        visible: dialog.categories && text !== ""
                        Layout.fillWidth: true
                        text: dialog.categories ? dialog.picker.warningText : ""
                        textFormat: Text.PlainText
                        color: box.VN.ink
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                    Text {
                        objectName: "category-picker-error"
                        visible: dialog.categories && text !== ""
                        Layout.fillWidth: true
                        text: dialog.picker ? dialog.picker.errorText : ""
                        textFormat: Text.PlainText
                        color: box.VN.glass ? box.VN.ink : "#C0392B"
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: text
                    }
                    Text {
                        objectName: dialog.prefix + "-empty"
                        visible: dialog.picker ? dialog.picker.rows.length === 0 : false
                        Layout.fillWidth: true
                        text: dialog.picker ? dialog.picker.emptyText : ""
                        textFormat: Text.PlainText
                        color: box.VN.ink
                        wrapMode: Text.Wrap
                    }
                    ButtonGroup {
                        id: siteChoice
                    }
                    Repeater {
                        model: dialog.picker ? dialog.picker.rows : []
                        delegate: RowLayout {
                            id: choiceRow
                            required property var modelData
                            required property int index
                            objectName: dialog.prefix + "-row-" + index
                            Layout.fillWidth: true
                            spacing: 8
                            CheckBox {
                                objectName: "category-picker-check-" + choiceRow.index
                                visible: dialog.categories
                                checked: choiceRow.modelData.checked
                                enabled: !dialog.picker.saving
                                Accessible.name: choiceRow.modelData.label
                                onToggled: dialog.picker.setChecked(choiceRow.modelData.id, checked)
                            }
                            RadioButton {
                                objectName: "site-picker-radio-" + choiceRow.index
                                visible: !dialog.categories
                                ButtonGroup.group: dialog.categories ? null : siteChoice
                                checked: choiceRow.modelData.checked
                                enabled: !dialog.picker.saving
                                Accessible.name: choiceRow.modelData.label
                                onToggled: if (checked) dialog.picker.choose(choiceRow.modelData.id)
                            }
                            Text {
                                Layout.fillWidth: true
                                text: choiceRow.modelData.label
                                textFormat: Text.PlainText
                                color: box.VN.ink
                                font.pixelSize: 14
                                elide: Text.ElideRight
                            }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        Item {
                            Layout.fillWidth: true
                        }
                        BusyIndicator {
                            objectName: dialog.prefix + "-progress"
                            visible: dialog.picker ? dialog.picker.saving : false
                            running: visible
                            implicitWidth: 24
                            implicitHeight: 24
                            Accessible.name: dialog.picker ? dialog.picker.progressLabel : ""
                        }
                        VNButton {
                            objectName: dialog.prefix + "-cancel"
                            text: "Cancel"
                            colour: box.VN.field
                            enabled: dialog.picker ? !dialog.picker.saving : false
                            onClicked: dialog.picker.cancel()
                        }
                        VNButton {
                            objectName: dialog.prefix + "-apply"
                            text: dialog.picker ? dialog.picker.applyText : "Apply"
                            enabled: dialog.picker ? dialog.picker.canApply : false
                            onClicked: dialog.picker.apply()
                        }
                    }
                }
            }
        }
    }
}
