import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.SavedTabs

// Names a new tab set made from the open tabs; each tab can be corrected before it is saved.
VNThemeHost {
    id: host

    required property SaveTabsDialogState state

    Item {
        // Taps on the dialog stay in it; only the barrier around it dismisses.
        MouseArea {
            anchors.fill: box
        }
        VNCard {
            id: box
            objectName: "save-tabs-dialog"
            anchors.centerIn: parent
            width: Math.min(560, parent.width - 48)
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
                    spacing: 12
                    Text {
                        text: host.state.title
                        textFormat: Text.PlainText
                        color: box.VN.ink
                        font.pixelSize: 18
                        font.weight: Font.DemiBold
                    }
                    TextField {
                        objectName: "save-tabs-name-field"
                        Layout.fillWidth: true
                        placeholderText: "Set name"
                        Accessible.name: "Set name"
                        maximumLength: 100
                        text: host.state.setName
                        focus: true
                        Component.onCompleted: forceActiveFocus()
                        onTextEdited: host.state.setName = text
                        onAccepted: host.state.save()
                    }
                    Text {
                        objectName: "save-tabs-name-error"
                        visible: text !== ""
                        text: host.state.nameError
                        textFormat: Text.PlainText
                        color: box.VN.materialTheme.error
                    }
                    Repeater {
                        model: host.state.rows
                        delegate: RowLayout {
                            id: row
                            required property int index
                            required property var modelData
                            objectName: "save-tabs-row-" + modelData.tabId
                            Layout.fillWidth: true
                            spacing: 10
                            VNIcon {
                                name: "tab"
                                size: 20
                                color: row.modelData.colour
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Text {
                                    Layout.fillWidth: true
                                    text: row.modelData.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    color: box.VN.ink
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: row.modelData.detail
                                    textFormat: Text.PlainText
                                    wrapMode: Text.WrapAnywhere
                                    elide: Text.ElideRight
                                    maximumLineCount: 2
                                    color: box.VN.muted
                                    font.pixelSize: 13
                                }
                            }
                            ToolButton {
                                objectName: "save-tabs-edit-" + row.modelData.tabId
                                contentItem: VNIcon { name: "edit"; size: 20 }
                                ToolTip.text: row.modelData.editTooltip
                                ToolTip.visible: hovered
                                Accessible.name: row.modelData.editTooltip
                                onClicked: host.state.editTab(row.index)
                            }
                        }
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
                            objectName: "save-tabs-save"
                            Layout.fillWidth: true
                            text: "Save"
                            enabled: host.state.canSave
                            onClicked: host.state.save()
                        }
                    }
                }
            }
        }
    }
}
