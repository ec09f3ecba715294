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
            TapHandler { onTapped: root.shell.requestBack(0) }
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

    Row {
        id: tabStrip
        objectName: "workspaceTabStrip"
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom }
        height: 44
        spacing: 2

        Repeater {
            model: root.tabs
            delegate: Rectangle {
                required property var modelData
                objectName: "webview-tab-" + modelData.id
                width: 180
                height: tabStrip.height
                color: modelData.selected ? "#2d3440" : "#1c2128"
                border.color: modelData.sessionColour
                border.width: modelData.selected ? 1 : 0

                Text {
                    anchors { fill: parent; leftMargin: 10; rightMargin: 10 }
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: modelData.title
                    color: "white"
                    font.pixelSize: 13
                }
                TapHandler { onTapped: root.shell.selectTab(parent.modelData.id) }
            }
        }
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
