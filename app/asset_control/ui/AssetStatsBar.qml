import QtQuick
import Vantorel.Theme

// A bar 8 high split into shares ({fraction, colour}); the rest up to the whole in the track.
Item {
    id: bar
    property var segments: []

    implicitHeight: 8
    Rectangle {
        anchors.fill: parent
        radius: 4
        color: Qt.alpha(bar.VN.border, 0.5)
        clip: true
        Row {
            anchors.fill: parent
            Repeater {
                model: bar.segments
                delegate: Rectangle {
                    required property var modelData
                    visible: modelData.fraction > 0
                    width: bar.width * Math.min(1, modelData.fraction)
                    height: bar.height
                    color: modelData.colour
                }
            }
        }
    }
}
