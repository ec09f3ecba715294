import QtQuick
import Vantorel.Theme
import Vantorel.AssetControl

// A card's surface that rises 2 pixels under the pointer, with a soft shadow outside glass; with
// reduced motion it stays put.
Item {
    id: lift

    default property alias content: surface.data
    readonly property bool raised: hover.hovered && !AssetControlMotion.reduced

    implicitWidth: surface.childrenRect.width
    implicitHeight: surface.childrenRect.height

    HoverHandler {
        id: hover
    }
    VNBoxShadow {
        objectName: "asset-control-lift-shadow"
        visible: lift.raised && !lift.VN.glass
        anchors.fill: surface
        anchors.margins: -spread
        offsetY: 6
        blurRadius: 14
        radius: 12
        color: Qt.rgba(0, 0, 0, lift.VN.theme === VNTheme.VNTheme.light ? 0.10 : 0.35)
    }
    Item {
        id: surface
        width: lift.width
        height: lift.height
        y: lift.raised ? -2 : 0
        Behavior on y {
            NumberAnimation { duration: AssetControlMotion.ms(160); easing.type: Easing.OutCubic }
        }
    }
}
