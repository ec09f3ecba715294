import QtQuick
import Vantorel.LiveMapCanvas

// One tool dialog on the dark glass while its state object `target` is set, as high as its
// content up to `maximumHeight`; taps on the dialog stay on it. The content reads `held`, the
// last state set, so that it never sees null while it goes.
MapGlassTheme {
    id: frame

    property var target: null
    property var held: null
    property alias content: loader.sourceComponent
    property real maximumHeight: 0

    onTargetChanged: if (target !== null) held = target
    height: Math.min(loader.item ? loader.item.implicitHeight : 0, maximumHeight)

    MapGlassSurface {
        anchors.fill: parent
        radius: 16
        dark: true
        MouseArea { anchors.fill: parent }
        Loader {
            id: loader
            width: parent.width
            // Once `held` has caught up, so that the content starts with its state.
            active: frame.target !== null && frame.held === frame.target
        }
    }
}
