import QtQuick

// Wraps the workspace; while its gesture state is enabled, a strip along the leading edge
// watches horizontal drags and hands them to the state, which decides whether they go back.
Item {
    id: wrapper

    property QtObject gesture: null
    default property alias content: slot.data

    Item {
        id: slot
        anchors.fill: parent
    }

    Item {
        id: strip
        objectName: "workspace-back-edge"
        visible: wrapper.gesture !== null && wrapper.gesture.enabled
        width: 20
        height: parent.height
        x: wrapper.gesture && wrapper.gesture.rightToLeft ? parent.width - width : 0
        Accessible.ignored: true

        DragHandler {
            id: drag
            target: null
            xAxis.enabled: true
            yAxis.enabled: true
            onActiveChanged: {
                if (active) {
                    wrapper.gesture.press(centroid.scenePressPosition)
                    wrapper.gesture.move(centroid.scenePosition)
                } else {
                    wrapper.gesture.release(centroid.velocity.x)
                }
            }
            onCentroidChanged: if (active) wrapper.gesture.move(centroid.scenePosition)
        }
    }
}
