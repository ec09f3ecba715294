import QtQuick
import Vantorel.AssetControl

// The refresh icon turning while a refresh runs; it comes to rest upright, and stands still with
// reduced motion.
Item {
    id: spin

    property bool spinning: false
    default property alias content: turned.data

    implicitWidth: turned.childrenRect.width
    implicitHeight: turned.childrenRect.height

    Item {
        id: turned
        objectName: "asset-control-spin-turned"
        anchors.fill: parent
        rotation: turn.running ? turned.angle : 0
        property real angle: 0
        NumberAnimation {
            id: turn
            target: turned
            property: "angle"
            running: spin.spinning && !AssetControlMotion.reduced && spin.visible
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
}
