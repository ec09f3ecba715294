import QtQuick
import Vantorel.AssetControl

// A row or card that fades and rises into place after those above it: 35 ms later per place,
// the first eleven only, each over 260 ms; with reduced motion, and from the twelfth on, at once.
Item {
    id: entrance

    property int index: 0
    default property alias content: risen.data
    readonly property int delay: Math.max(0, Math.min(10, entrance.index)) * 35
    readonly property bool animated: !AssetControlMotion.reduced && entrance.index <= 10
    property real progress: entrance.animated ? 0 : 1

    implicitWidth: risen.childrenRect.width
    implicitHeight: risen.childrenRect.height

    Item {
        id: risen
        width: entrance.width
        height: entrance.height
        opacity: entrance.progress
        y: (1 - entrance.progress) * 10
    }
    SequentialAnimation {
        id: rise
        PauseAnimation { duration: entrance.delay }
        NumberAnimation {
            target: entrance
            property: "progress"
            from: 0
            to: 1
            duration: 260
            easing.type: Easing.OutCubic
        }
    }
    Component.onCompleted: {
        if (entrance.animated)
            rise.start()
    }
}
