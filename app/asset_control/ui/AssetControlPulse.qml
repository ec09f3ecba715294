import QtQuick
import Vantorel.AssetControl

// Placeholders that breathe while something loads; with reduced motion they rest at 0.8.
Item {
    id: pulse

    // Off, the content shows steady, for a larger placeholder around it to breathe instead.
    property bool active: true
    default property alias content: faded.data

    implicitWidth: faded.childrenRect.width
    implicitHeight: faded.childrenRect.height
    Accessible.role: Accessible.Indicator
    Accessible.name: "Loading"

    Item {
        id: faded
        objectName: "asset-control-pulse-faded"
        anchors.fill: parent
        opacity: !pulse.active ? 1 : AssetControlMotion.reduced ? 0.8 : pulse.level
    }
    property real level: 1
    SequentialAnimation {
        // A hidden tab's placeholders cost nothing.
        running: pulse.active && !AssetControlMotion.reduced && pulse.visible
        loops: Animation.Infinite
        NumberAnimation { target: pulse; property: "level"; from: 0.45; to: 1.0; duration: 900 }
        NumberAnimation { target: pulse; property: "level"; from: 1.0; to: 0.45; duration: 900 }
    }
}
