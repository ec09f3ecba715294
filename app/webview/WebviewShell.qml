import QtQuick

// The web workspace of the main window: the focused pane's tab strip, the title bar with the
// back control, and the selected tab's page. Everything it shows comes from the shell state.
Item {
    id: root

    property QtObject shell: null
    readonly property var tabs: shell ? shell.tabs : []
    readonly property color barColour: shell ? shell.topColour : "black"
    readonly property color foreground: shell && !shell.darkTop ? "black" : "white"

    Rectangle {
        id: titleBar
        objectName: "workspaceTitleBar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 52
        color: root.barColour

        Text {
            id: backControl
            objectName: "workspace-back"
            visible: root.shell ? root.shell.backShown : false
            anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
            text: root.shell ? root.shell.backLabel : ""
            color: root.foreground
            font.pixelSize: 14
            TapHandler { onTapped: root.shell.titleBarAction(0, "back", root.width) }
        }

        Text {
            objectName: "workspaceTitle"
            anchors.centerIn: parent
            width: parent.width - 240
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: root.shell ? root.shell.title : "Workspace"
            color: root.foreground
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
    }

    // With several panes the title shows a pane summary and a merge button over the focused
    // pane's bar; every pane's own header is the pane surface's.
    readonly property var titleBarState: shell && shell.workspaceRevision >= 0 ? shell.titleBar(0) : ({})

    Text {
        objectName: "workspace-pane-summary"
        visible: (root.titleBarState.paneCount || 1) > 1
        anchors { right: titleBar.right; rightMargin: 60; verticalCenter: titleBar.verticalCenter }
        text: root.titleBarState.summary || ""
        color: root.foreground
        font.pixelSize: 13
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }
    Text {
        objectName: "workspace-merge-panes"
        visible: (root.titleBarState.paneCount || 1) > 1
        anchors { right: titleBar.right; rightMargin: 16; verticalCenter: titleBar.verticalCenter }
        text: "Merge panes"
        color: root.foreground
        font.pixelSize: 12
        TapHandler { onTapped: root.shell.titleBarAction(0, "mergePanes", root.width) }
    }

    PaneTabBar {
        id: tabStrip
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom }
        height: 44
        shell: root.shell
        windowId: 0
        paneId: root.shell && root.shell.workspaceRevision >= 0 ? root.shell.focusedPaneId(0) : ""
        integrated: true
    }

    Item {
        id: content
        objectName: "workspaceContent"
        anchors { left: parent.left; right: parent.right; top: tabStrip.bottom; bottom: parent.bottom }

        readonly property var page: root.shell ? root.shell.selectedPageView : null
        onPageChanged: {
            if (page) {
                page.parent = content;
                page.anchors.fill = content;
            }
        }
    }

    // Meta shortcuts of other hosts use Ctrl here; every key acts in the main window (id 0).
    Shortcut { sequence: "Ctrl+Tab"; onActivated: root.shell.runShortcut("nextTab", 0, null) }
    Shortcut { sequence: "Ctrl+Shift+Tab"; onActivated: root.shell.runShortcut("previousTab", 0, null) }
    Shortcut { sequence: "Ctrl+T"; onActivated: root.shell.runShortcut("newTab", 0, null) }
    Shortcut { sequence: "Ctrl+W"; onActivated: root.shell.runShortcut("closeTab", 0, null) }
    Shortcut { sequence: "Ctrl+D"; onActivated: root.shell.runShortcut("saveTab", 0, null) }
    Shortcut { sequence: "Ctrl+Shift+D"; onActivated: root.shell.runShortcut("saveSet", 0, null) }
    Shortcut { sequence: "Ctrl+["; onActivated: root.shell.runShortcut("back", 0, null) }
    Shortcut { sequence: "Alt+Left"; onActivated: root.shell.runShortcut("altBack", 0, root.Window.activeFocusItem) }
}
