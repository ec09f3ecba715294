import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Desktop
import Vantorel.AssetControl

// The header over the whole workspace: the way back (to the list from a narrow asset view, else
// out of the tab), the title, and the workspace-wide actions. What would start work is left out
// until the workspace is ready.
Rectangle {
    id: header

    required property AssetControlTabItem tab
    required property AssetControlShellState shell
    required property AssetControlToolbarState toolbar
    signal shortcutsAsked()

    objectName: "asset-control-page-header"
    implicitHeight: Math.max(56, row.implicitHeight + 12)
    color: header.VN.cardColour

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 12
        spacing: 8

        VNTextButton {
            objectName: "asset-control-back"
            visible: header.shell.narrowDetail
            iconName: "chevron_left"
            tip: "Back to assets"
            onClicked: header.tab.goBack()
        }
        NativeWorkspaceBackButton {
            objectName: "asset-control-close"
            visible: !header.shell.narrowDetail
            tooltip: "Close Asset Control"
            onBackPressed: header.tab.goBack()
        }
        VNIcon {
            visible: header.shell.wide
            name: "format_list_bulleted"
            size: 24
            color: header.VN.ink
        }
        Text {
            objectName: "asset-control-page-title"
            Layout.fillWidth: !header.shell.wide
            text: "Asset control"
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: header.VN.ink
            font.pixelSize: header.shell.wide ? 21 : 18
            font.weight: Font.Bold
        }
        VNTextButton {
            objectName: "asset-control-show-hierarchy"
            visible: header.shell.wide && header.toolbar.ready && !header.toolbar.hierarchyVisible
            iconName: "keyboard_double_arrow_right"
            tip: "Show hierarchy"
            onClicked: header.toolbar.setHierarchyVisible(true)
        }
        Item {
            visible: header.shell.wide
            Layout.fillWidth: true
        }
        VNTextButton {
            objectName: "asset-control-add"
            visible: header.toolbar.canCreate
            filled: true
            iconName: "add"
            text: "Create"
            tip: "Create an asset"
            onClicked: header.tab.requestEditor("")
        }
        AssetControlHierarchyModes {
            visible: header.shell.wide && header.toolbar.ready
            tab: header.tab
        }
        // The status filter heads the list on wide layouts; narrow ones show it above the list.
        AssetControlStatusFilter {
            visible: header.shell.wide && header.toolbar.ready
            tab: header.tab
        }
        AssetControlMoreMenu {
            Layout.leftMargin: 4
            toolbar: header.toolbar
            shell: header.shell
            onShortcutsAsked: header.shortcutsAsked()
        }
    }
}
