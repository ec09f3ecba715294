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
    // Shown unless the rise runs: a place handed over after creation (a reused or re-placed
    // delegate) may only then turn the entrance on, and must not leave it hidden.
    property real progress: 1
    property bool played: false

    function play() {
        if (!entrance.animated || entrance.played)
            return
        entrance.played = true
        entrance.progress = 0
        rise.restart()
    }

    onAnimatedChanged: {
        if (entrance.animated) {
            entrance.play()
        } else {
            rise.stop()
            entrance.progress = 1
        }
    }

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
    Component.onCompleted: entrance.play()
}
