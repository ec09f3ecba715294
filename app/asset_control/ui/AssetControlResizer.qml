import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.AssetControl

// A drag strip between two panes: each move reports how far it went since the last one, the
// release ends the drag, a double click resets the panes.
Item {
    id: resizer

    property string tip: ""
    // A hairline down the middle, between the list and the inspector.
    property bool divided: false
    property real lastX: 0
    signal dragged(real delta)
    signal dragEnded()
    signal reset()

    Accessible.role: Accessible.Separator
    Accessible.name: resizer.tip

    Rectangle {
        visible: resizer.divided
        anchors.horizontalCenter: parent.horizontalCenter
        width: 1
        height: parent.height
        color: resizer.VN.border
    }
    Rectangle {
        objectName: resizer.objectName + "-grip"
        anchors.centerIn: parent
        width: 4
        height: 36
        radius: 2
        color: resizer.VN.border
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.SizeHorCursor
    }
    DragHandler {
        id: drag
        target: null
        yAxis.enabled: false
        onActiveChanged: {
            if (drag.active)
                resizer.lastX = 0
            else
                resizer.dragEnded()
        }
        onTranslationChanged: {
            if (!drag.active)
                return
            const delta = drag.translation.x - resizer.lastX
            resizer.lastX = drag.translation.x
            if (delta !== 0)
                resizer.dragged(delta)
        }
    }
    TapHandler {
        onDoubleTapped: resizer.reset()
    }
    ToolTip.visible: hover.hovered && !drag.active
    ToolTip.delay: 800
    ToolTip.text: resizer.tip
}
