import QtQuick
import Vantorel.Theme
import Vantorel.Webview

// Every pane of one workspace window: the tabs' slots (hidden ones stay built), each pane's
// header when there are several, focus outlines, divider handles and the drop preview of a
// dragged tab. Geometry and hit tests are the surface's.
WorkspacePaneSurface {
    id: surface

    showPaneHeaders: paneCount > 1

    Rectangle {
        anchors.fill: parent
        color: surface.VN.materialTheme.background
    }

    // Panes without a selected tab: a press there focuses the pane.
    Repeater {
        model: surface.panes
        delegate: MouseArea {
            required property string paneId
            required property bool empty
            required property rect paneRect
            required property double headerHeight
            objectName: "workspace-empty-" + paneId
            visible: empty
            x: paneRect.x
            y: paneRect.y + headerHeight
            width: paneRect.width
            height: Math.max(0, paneRect.height - headerHeight)
            onPressed: surface.focusPane(paneId)
        }
    }

    Repeater {
        model: surface.tabSlots
        delegate: WorkspaceRetainedTab {
            required property string tabId
            required property string paneId
            required property bool shown
            required property rect slotRect
            required property QtObject tabContent
            objectName: "workspace-tab-" + tabId
            x: slotRect.x
            y: slotRect.y
            width: slotRect.width
            height: slotRect.height
            visible: shown
            enabled: shown
            clip: true
            content: tabContent
            onPressed: if (shown) surface.focusPane(paneId)
        }
    }

    // A dragged tab over the panes: its target is previewed and taken on drop.
    DropArea {
        objectName: "workspace-drop-zones"
        anchors.fill: parent
        keys: ["vantorel-workspace-tab"]
        onEntered: (drag) => surface.previewAt(drag.source.tabId, mapToItem(null, drag.x, drag.y))
        onPositionChanged: (drag) => surface.previewAt(drag.source.tabId, mapToItem(null, drag.x, drag.y))
        onExited: surface.clearPreview()
        onDropped: (drop) => {
            if (surface.dropAt(drop.source.tabId, mapToItem(null, drop.x, drop.y)))
                drop.accept(Qt.MoveAction)
        }
    }

    Repeater {
        model: surface.panes
        delegate: Item {
            id: header
            required property string paneId
            required property rect paneRect
            required property double headerHeight
            objectName: "workspace-header-" + paneId
            visible: headerHeight > 0
            x: paneRect.x
            y: paneRect.y
            width: paneRect.width
            height: headerHeight
            clip: true
            WebviewTabsBar {
                anchors.fill: parent
                shell: surface.shell
                windowId: surface.windowId
                paneId: header.paneId
                paneHeader: true
            }
            // Sees the press on its way to the strip, which still gets it.
            PointHandler {
                onActiveChanged: if (active) surface.focusPane(header.paneId)
            }
        }
    }

    Repeater {
        model: surface.panes
        delegate: Rectangle {
            required property string paneId
            required property bool focused
            required property rect paneRect
            objectName: "workspace-focus-" + paneId
            visible: surface.paneCount >= 2
            x: paneRect.x
            y: paneRect.y
            width: paneRect.width
            height: paneRect.height
            color: "transparent"
            border.width: 1
            border.color: focused ? Qt.alpha(surface.VN.materialTheme.primary, 0.7)
                                  : Qt.alpha(surface.VN.materialTheme.divider, 0.55)
        }
    }

    Repeater {
        model: surface.dividers
        delegate: WorkspaceDividerHandle {
            paneSurface: surface
        }
    }

    Item {
        objectName: "workspace-drop-preview"
        visible: surface.previewShown
        x: surface.previewRect.x
        y: surface.previewRect.y
        width: surface.previewRect.width
        height: surface.previewRect.height
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: Qt.alpha(surface.VN.materialTheme.primary, 0.18)
            border.width: 2
            border.color: surface.VN.materialTheme.primary
        }
        Rectangle {
            anchors.centerIn: parent
            width: previewLabel.implicitWidth + 24
            height: previewLabel.implicitHeight + 12
            radius: height / 2
            color: surface.VN.surface
            Text {
                id: previewLabel
                objectName: "workspace-drop-preview-label"
                anchors.centerIn: parent
                text: surface.previewLabel
                textFormat: Text.PlainText
                color: surface.VN.ink
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
    }
}
