import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.SavedTabs

// One tab set: its name and count, opening, the start-up toggle, its menu and its tabs.
VNCard {
    id: card

    required property var set
    // The model of the set's tab rows.
    required property QtObject tabs
    required property SavedTabsScreenState state

    objectName: "saved-set-" + set.setId

    ColumnLayout {
        width: parent.width
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: card.set.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: card.VN.ink
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "set-summary-" + card.set.setId
                    text: card.set.summary
                    textFormat: Text.PlainText
                    color: card.VN.muted
                    font.pixelSize: 13
                }
            }
            ToolButton {
                objectName: "open-set-" + card.set.setId
                enabled: !card.state.busy && card.set.hasTabs
                contentItem: RowLayout {
                    spacing: 6
                    opacity: parent.enabled ? 1 : 0.5
                    VNIcon { name: "open_in_browser"; size: 20 }
                    Text { text: "Open all"; textFormat: Text.PlainText; color: card.VN.ink }
                }
                Accessible.name: "Open all"
                onClicked: card.state.openSet(card.set.setId)
            }
            ToolButton {
                objectName: "startup-set-" + card.set.setId
                enabled: !card.state.busy && card.set.hasTabs
                contentItem: RowLayout {
                    spacing: 6
                    opacity: parent.enabled ? 1 : 0.5
                    VNIcon {
                        name: card.set.startup ? "check_box" : "check_box_outline_blank"
                        size: 20
                        color: card.set.startup ? card.VN.accent : card.VN.muted
                    }
                    Text {
                        text: card.set.startupLabel
                        textFormat: Text.PlainText
                        color: card.set.startup ? card.VN.accent : card.VN.muted
                    }
                }
                ToolTip.text: card.set.startupTooltip
                ToolTip.visible: hovered
                Accessible.name: card.set.startupTooltip
                onClicked: card.state.toggleStartup(card.set.setId)
            }
            ToolButton {
                objectName: "set-menu-" + card.set.setId
                enabled: !card.state.busy
                contentItem: VNIcon { name: "more_vert"; size: 20 }
                ToolTip.text: "Set options"
                ToolTip.visible: hovered
                Accessible.name: "Set options"
                onClicked: setMenu.open()
                Menu {
                    id: setMenu
                    MenuItem {
                        objectName: "rename-set-" + card.set.setId
                        text: "Rename set"
                        onTriggered: card.state.renameSet(card.set.setId)
                    }
                    MenuItem {
                        objectName: "move-set-up-" + card.set.setId
                        text: "Move set up"
                        enabled: !card.set.first
                        onTriggered: card.state.moveSet(card.set.setId, -1)
                    }
                    MenuItem {
                        objectName: "move-set-down-" + card.set.setId
                        text: "Move set down"
                        enabled: !card.set.last
                        onTriggered: card.state.moveSet(card.set.setId, 1)
                    }
                    MenuSeparator {}
                    MenuItem {
                        objectName: "delete-set-" + card.set.setId
                        text: "Delete set"
                        onTriggered: card.state.deleteSet(card.set.setId)
                    }
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: card.VN.border
        }
        Text {
            visible: !card.set.hasTabs
            text: "Add pages to this set."
            textFormat: Text.PlainText
            color: card.VN.muted
        }
        Repeater {
            model: card.tabs
            delegate: SavedTabRow {
                Layout.fillWidth: true
                setId: card.set.setId
                state: card.state
            }
        }
        ToolButton {
            objectName: "add-tab-" + card.set.setId
            enabled: !card.state.busy
            contentItem: RowLayout {
                spacing: 6
                opacity: parent.enabled ? 1 : 0.5
                VNIcon { name: "add"; size: 20 }
                Text { text: "Add tab"; textFormat: Text.PlainText; color: card.VN.ink }
            }
            Accessible.name: "Add tab"
            onClicked: card.state.addTab(card.set.setId)
        }
    }
}
