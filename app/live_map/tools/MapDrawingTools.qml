import QtQuick
import Vantorel.Theme
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapTools

// The drawing tools over the map: the measurement and the selection circle painted in one
// layer, the measurement's numbered handles (the only items, one per point) and the hover that
// previews the circle's radius. Taps pass through to the map below.
Item {
    id: tools

    required property MapView map
    required property QtObject measurement
    required property QtObject circleSelection

    MapDrawingLayer {
        id: drawing
        objectName: "map-drawing-layer"
        anchors.fill: parent
        map: tools.map
        measurement: tools.measurement
        circleSelection: tools.circleSelection
    }

    // Mouse hover only: touch has no preview. The precise cursor while placing.
    HoverHandler {
        objectName: "map-circle-selection-layer"
        enabled: tools.circleSelection.visible
        acceptedDevices: PointerDevice.Mouse
        cursorShape: tools.circleSelection.placing ? Qt.CrossCursor : Qt.ArrowCursor
        onPointChanged: drawing.hover(point.position)
    }

    // By count, so that a handle being dragged is not made anew when its point moves.
    Repeater {
        model: drawing.handles.length
        delegate: Item {
            id: handle
            required property int index
            readonly property var modelData: drawing.handles[index] ?? ({ index: index, x: 0, y: 0, number: index + 1 })
            objectName: "map-measurement-point-" + modelData.index
            x: modelData.x - 22
            y: modelData.y - 22
            width: 44
            height: 44
            Accessible.role: Accessible.Button
            Accessible.name: "Measurement point " + modelData.number
            Accessible.description: "Drag to move this point."

            Rectangle {
                anchors.centerIn: parent
                width: 26
                height: 26
                radius: 13
                color: "#20262D"
                border.color: "#FFC247"
                border.width: 2
                Accessible.ignored: true
                Text {
                    anchors.centerIn: parent
                    text: handle.modelData.number
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
            }
            // The handle takes the pointer, so a drag moves its point, never the map.
            MouseArea {
                anchors.fill: parent
                preventStealing: true
                cursorShape: Qt.SizeAllCursor
                onPressed: (mouse) => drawing.beginHandleDrag(handle.modelData.index, mapToItem(drawing, mouse.x, mouse.y))
                onPositionChanged: (mouse) => drawing.dragHandle(mapToItem(drawing, mouse.x, mouse.y))
                onReleased: drawing.endHandleDrag()
                onCanceled: drawing.endHandleDrag()
            }
        }
    }
}
