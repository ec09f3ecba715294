import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistoryGraph

// The history map above, the graph panel below, the divider between them.
Item {
    id: dock
    objectName: "history-graph-dock"

    property alias fraction: split.fraction
    property alias minMapHeight: split.minMapHeight
    property alias minGraphHeight: split.minGraphHeight
    readonly property alias mapArea: mapArea
    readonly property alias graphArea: graphArea
    signal fractionReported(real fraction)

    HistoryGraphDockState {
        id: split
        height: dock.height
        onFractionApplied: (value) => dock.fractionReported(value)
    }

    Item {
        id: mapArea
        objectName: "history-graph-dock-map"
        width: parent.width
        height: split.mapHeight
        clip: true
    }
    Rectangle {
        id: divider
        objectName: "history-graph-dock-divider"
        y: split.mapHeight
        width: parent.width
        height: split.dividerHeight
        color: VN.surface
        // Out of the tab chain and the pointer's reach while the split cannot move; the flag
        // itself cannot drop while the divider holds the focus.
        enabled: split.resizable
        activeFocusOnTab: true
        Accessible.role: Accessible.Slider
        Accessible.name: "Graph panel height"
        Accessible.description: "Drag, or use the up and down arrow keys to resize"
        Rectangle {
            anchors.centerIn: parent
            width: 44
            height: Math.min(divider.height, 4)
            radius: 2
            color: Qt.rgba(VN.ink.r, VN.ink.g, VN.ink.b, 0.45)
        }
        Keys.onUpPressed: split.grow()
        Keys.onDownPressed: split.shrink()
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Home) { split.toLower(); event.accepted = true }
            else if (event.key === Qt.Key_End) { split.toUpper(); event.accepted = true }
        }
        DragHandler {
            target: null
            xAxis.enabled: false
            cursorShape: split.resizable ? Qt.SizeVerCursor : Qt.ArrowCursor
            onActiveChanged: {
                if (active)
                    divider.forceActiveFocus()
                active ? split.startDrag(centroid.scenePressPosition.y) : split.endDrag()
            }
            onCentroidChanged: if (active) split.updateDrag(centroid.scenePosition.y)
            onCanceled: split.cancelDrag()
        }
        ToolTip.text: "Drag to resize graph"
    }
    Item {
        id: graphArea
        objectName: "history-graph-dock-graph"
        y: split.mapHeight + split.dividerHeight
        width: parent.width
        height: split.graphHeight
        clip: true
    }
}
