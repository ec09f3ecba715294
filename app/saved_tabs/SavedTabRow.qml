import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.SavedTabs

// One saved page of a set: its session colour, title, user and address, opening and its menu.
RowLayout {
    id: row

    required property var tab
    required property string setId
    required property SavedTabsScreenState state

    objectName: "saved-tab-" + tab.tabId
    spacing: 10

    Rectangle {
        Layout.preferredWidth: 4
        Layout.fillHeight: true
        radius: 2
        color: row.tab.colour
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Text {
            Layout.fillWidth: true
            text: row.tab.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: row.VN.ink
        }
        // The user takes two sevenths of the line and the address five.
        Item {
            Layout.fillWidth: true
            implicitHeight: userLabel.implicitHeight
            Text {
                id: userLabel
                width: (parent.width - separator.implicitWidth) * 2 / 7
                text: row.tab.userLabel
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.weight: Font.DemiBold
                font.pixelSize: 13
                color: row.VN.muted
            }
            Text {
                id: separator
                x: userLabel.width
                text: " · "
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: row.VN.muted
            }
            Text {
                x: separator.x + separator.implicitWidth
                width: parent.width - x
                text: row.tab.address
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 13
                color: row.VN.muted
            }
        }
    }
    ToolButton {
        objectName: "open-tab-" + row.tab.tabId
        enabled: !row.state.busy
        contentItem: RowLayout {
            spacing: 6
            opacity: parent.enabled ? 1 : 0.5
            VNIcon { name: "open_in_browser"; size: 20 }
            Text { text: "Open"; textFormat: Text.PlainText; color: row.VN.ink }
        }
        ToolTip.text: row.tab.openTooltip
        ToolTip.visible: hovered
        Accessible.name: row.tab.openTooltip
        onClicked: row.state.openTab(row.setId, row.tab.tabId)
    }
    ToolButton {
        objectName: "tab-menu-" + row.tab.tabId
        enabled: !row.state.busy
        contentItem: VNIcon { name: "more_vert"; size: 20 }
        ToolTip.text: "Tab options"
        ToolTip.visible: hovered
        Accessible.name: "Tab options"
        onClicked: tabMenu.open()
        Menu {
            id: tabMenu
            MenuItem {
                objectName: "edit-tab-" + row.tab.tabId
                text: "Edit tab"
                onTriggered: row.state.editTab(row.setId, row.tab.tabId)
            }
            MenuItem {
                objectName: "move-tab-up-" + row.tab.tabId
                text: "Move tab up"
                enabled: !row.tab.first
                onTriggered: row.state.moveTab(row.setId, row.tab.tabId, -1)
            }
            MenuItem {
                objectName: "move-tab-down-" + row.tab.tabId
                text: "Move tab down"
                enabled: !row.tab.last
                onTriggered: row.state.moveTab(row.setId, row.tab.tabId, 1)
            }
            MenuSeparator {}
            MenuItem {
                objectName: "delete-tab-" + row.tab.tabId
                text: "Delete tab"
                onTriggered: row.state.deleteTab(row.setId, row.tab.tabId)
            }
        }
    }
}
