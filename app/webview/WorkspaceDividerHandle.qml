import QtQuick
import Vantorel.Theme

// The handle of one divider: drag, double-click, arrow keys and the accessibility actions all
// go to the surface, which works on the ratio the last layout applied.
Rectangle {
    id: handle

    required property QtObject paneSurface
    required property string splitId
    required property bool horizontal
    required property rect dividerRect
    required property double ratio
    required property string accessibleName
    required property string accessibleValue

    objectName: "workspace-divider-" + splitId
    x: dividerRect.x
    y: dividerRect.y
    width: dividerRect.width
    height: dividerRect.height
    activeFocusOnTab: true
    color: hover.hovered || activeFocus ? Qt.alpha(VN.materialTheme.primary, 0.65)
                                        : Qt.alpha(VN.materialTheme.divider, 0.5)

    // What accessibility reads of a slider: the ratio as a whole percentage, within the clamp.
    readonly property int value: Math.round(ratio * 100)
    readonly property int minimumValue: 15
    readonly property int maximumValue: 85
    readonly property int stepSize: 5

    Accessible.role: Accessible.Slider
    Accessible.name: accessibleName
    Accessible.description: paneSurface.dividerHint
    Accessible.onIncreaseAction: paneSurface.stepDivider(splitId, 1)
    Accessible.onDecreaseAction: paneSurface.stepDivider(splitId, -1)

    HoverHandler {
        id: hover
        cursorShape: handle.horizontal ? Qt.SplitHCursor : Qt.SplitVCursor
    }
    DragHandler {
        target: null
        onActiveChanged: if (active) handle.forceActiveFocus()
        onCentroidChanged: if (active) handle.paneSurface.dragDivider(handle.splitId, centroid.scenePosition)
    }
    TapHandler {
        onPressedChanged: if (pressed) handle.forceActiveFocus()
        onDoubleTapped: handle.paneSurface.setDividerRatio(handle.splitId, 0.5)
    }
    Keys.onPressed: (event) => { event.accepted = handle.paneSurface.dividerKey(handle.splitId, event.key) }
}
