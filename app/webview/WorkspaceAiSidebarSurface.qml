import QtQuick
import Vantorel.Theme
import Vantorel.Webview

// A window's panes with the assistant panel beside them (docked) or over them (floating): the
// panes give way by the panel's inset, and the panel's slot on the right is kept built while
// hidden (not painted, not hit, out of focus) so its page stays loaded.
Item {
    id: surface

    property QtObject shell: null
    property int windowId: 0
    default property alias content: primary.data

    readonly property AiSidebarSurfaceState state: AiSidebarSurfaceState {
        shell: surface.shell
        windowId: surface.windowId
        availableWidth: surface.width
    }
    readonly property string theme: state.theme
    readonly property bool light: theme === "light"

    // The workspace's right edge moves in by the inset, animated unless the handle is dragged.
    property real inset: state.inset
    Behavior on inset {
        enabled: !surface.state.dragging
        NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
    }

    Item {
        id: primary
        objectName: "workspace-ai-primary-slot"
        width: Math.max(0, surface.width - surface.inset)
        height: surface.height
    }

    Loader {
        id: slot
        objectName: "workspace-ai-sidebar-slot"
        active: surface.state.retained
        visible: surface.state.visible
        enabled: visible
        x: surface.width - width
        width: surface.state.slotWidth
        height: surface.height
        sourceComponent: Item {
            objectName: "workspace-ai-sidebar-panel"
            // The shadow cast to the left, stronger while floating.
            Rectangle {
                x: -(surface.state.push ? 12 : 28)
                width: surface.state.push ? 12 : 28
                height: parent.height
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop {
                        position: 1
                        color: Qt.rgba(0, 0, 0, surface.state.push ? (surface.light ? 0.10 : 0.24) : (surface.light ? 0.18 : 0.42))
                    }
                }
            }
            AiSidebarPanelView {
                anchors.fill: parent
                panel: surface.state.panel
                theme: surface.theme
            }
            Rectangle {
                width: 1
                height: parent.height
                color: surface.theme === "glass" ? Qt.rgba(1, 1, 1, 0.24) : (surface.light ? "#dde1e6" : "#33373d")
            }
            // The resize handle over the panel's left edge.
            Item {
                id: handle
                objectName: "ai-sidebar-resize-handle"
                width: 8
                height: parent.height
                Accessible.role: Accessible.Slider
                Accessible.name: "Resize AI sidebar"
                Accessible.description: "Drag to resize. Double-click to reset width."
                Rectangle {
                    anchors.fill: parent
                    opacity: hover.hovered || surface.state.dragging ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 120 } }
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Qt.alpha(handle.VN.brandAccent, 0.55) }
                        GradientStop { position: 1; color: "transparent" }
                    }
                }
                HoverHandler { id: hover; cursorShape: Qt.SizeHorCursor }
                DragHandler {
                    target: null
                    xAxis.enabled: true
                    yAxis.enabled: false
                    cursorShape: Qt.SizeHorCursor
                    onActiveChanged: active ? surface.state.dragStarted() : surface.state.dragEnded()
                    onCentroidChanged: if (active) surface.state.dragMoved(handle.mapToItem(surface, centroid.position.x, 0).x)
                }
                TapHandler { onDoubleTapped: surface.state.resetWidth() }
                Keys.onLeftPressed: surface.state.nudge(24)
                Keys.onRightPressed: surface.state.nudge(-24)
            }
        }
    }
}
