import QtQuick
import Vantorel.Theme
import Vantorel.Webview

// The tab bar of one pane: its tabs (each draggable onto any bar of the window) and the
// workspace controls. What it shows comes from its WorkspacePaneBar.
Rectangle {
    id: root

    property QtObject shell: null
    property int windowId: 0
    property string paneId: ""
    property bool controlsOnly: false
    property bool integrated: false
    property bool paneHeader: false

    readonly property WorkspacePaneBar bar: WorkspacePaneBar {
        shell: root.shell
        windowId: root.windowId
        paneId: root.paneId
        controlsOnly: root.controlsOnly
        integrated: root.integrated
        paneHeader: root.paneHeader
    }
    readonly property color foreground: bar.foregroundColour
    readonly property QtObject mapToolbar: shell ? shell.mapToolbar : null

    objectName: bar.key
    implicitHeight: 44
    color: bar.backgroundColour

    Row {
        id: strip
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; right: controls.left }
        spacing: 2
        clip: true

        Repeater {
            model: root.bar.tabs
            delegate: Rectangle {
                id: tabItem
                required property int index
                required property string tabId
                required property string title
                required property string sessionColour
                required property string sessionLabel
                required property bool isMap
                // The selected map tab receives the map's toolbar while the map publishes it.
                readonly property bool docksToolbar: isMap && tabId === root.bar.selectedId && root.bar.docksMapToolbar
                                                     && root.mapToolbar && root.mapToolbar.active
                objectName: "webview-tab-" + tabId
                width: docksToolbar ? 180 + toolbarTarget.width + 8 : 180
                height: strip.height
                color: tabId === root.bar.selectedId ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
                border.color: sessionColour
                border.width: tabId === root.bar.selectedId ? 1 : 0

                Drag.active: dragHandler.active
                Drag.keys: ["vantorel-workspace-tab"]
                Drag.hotSpot: Qt.point(width / 2, height / 2)

                Text {
                    anchors { fill: parent; leftMargin: 10; rightMargin: 30 + (tabItem.docksToolbar ? toolbarTarget.width + 8 : 0) }
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: tabItem.docksToolbar ? root.mapToolbar.label + " · " + tabItem.sessionLabel : tabItem.title
                    color: root.foreground
                    font.pixelSize: 13
                }
                Loader {
                    id: toolbarTarget
                    active: tabItem.docksToolbar
                    width: active ? 224 : 0
                    height: 36
                    anchors { right: parent.right; rightMargin: 34; verticalCenter: parent.verticalCenter }
                    sourceComponent: NativeMapTabToolbarTarget {
                        objectName: "native-map-tab-toolbar-target"
                        controller: root.mapToolbar
                    }
                }
                VNIcon {
                    objectName: "webview-tab-close-" + tabItem.tabId
                    anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                    name: "close"
                    color: root.foreground
                    size: 14
                    TapHandler { onTapped: root.shell.requestCloseTab(tabItem.tabId) }
                }
                TapHandler { onTapped: root.shell.selectTab(tabItem.tabId) }
                DragHandler {
                    id: dragHandler
                    target: null
                    onActiveChanged: {
                        if (active)
                            root.shell.tabDragStarted(tabItem.tabId)
                        else if (tabItem.Drag.drop() !== Qt.MoveAction)
                            root.shell.tabDragCancelled()
                    }
                }
                // Dropped on this tab: before it on its left half, after it on its right half.
                DropArea {
                    anchors.fill: parent
                    keys: ["vantorel-workspace-tab"]
                    enabled: root.bar.acceptsDrops
                    onDropped: (drop) => {
                        const at = tabItem.index + (drop.x > width / 2 ? 1 : 0)
                        if (root.shell.dropOnTabBar(root.windowId, root.paneId, drop.source.tabId, at))
                            drop.accept(Qt.MoveAction)
                    }
                }
            }
        }
    }

    // The free part of the strip takes a drop at the end.
    DropArea {
        anchors { left: strip.left; leftMargin: strip.childrenRect.width; top: parent.top; bottom: parent.bottom; right: controls.left }
        keys: ["vantorel-workspace-tab"]
        enabled: root.bar.acceptsDrops
        onDropped: (drop) => {
            if (root.shell.dropOnTabBar(root.windowId, root.paneId, drop.source.tabId, root.bar.tabs.count))
                drop.accept(Qt.MoveAction)
        }
    }

    Row {
        id: controls
        objectName: "workspace-controls"
        visible: root.bar.showWorkspaceControls
        anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
        spacing: 4

        WorkspaceBarButton {
            objectName: "workspace-new-tab"
            iconName: "add"
            iconSize: 20
            tooltip: "New tab"
            foreground: root.foreground
            onActivated: {
                root.shell.focusPane(root.windowId, root.paneId)
                root.shell.newTab()
            }
        }
        WorkspaceBarButton {
            objectName: "workspace-reopen-tab"
            visible: root.bar.canReopenClosedTab
            iconName: "restore"
            tooltip: "Reopen closed tab"
            foreground: root.foreground
            onActivated: root.shell.requestReopenClosedTab()
        }
    }
}
