import QtQuick
import Vantorel.Theme

// Four signal bars, aligned at the bottom; the colours come from the state that drew the row.
Item {
    id: signal

    property int bars: 0
    property color activeColour: "#94A3B8"
    property string label: ""

    implicitWidth: 4 * 3 + 3 * 1.2
    implicitHeight: 13
    Accessible.role: Accessible.Indicator
    Accessible.name: signal.label

    Repeater {
        model: 4
        Rectangle {
            required property int index
            x: index * 4.2
            y: signal.height - height
            width: 3
            height: 4 + 3 * index
            radius: 1
            color: index < signal.bars ? signal.activeColour : Qt.rgba(signal.VN.ink.r, signal.VN.ink.g, signal.VN.ink.b, 0.2)
        }
    }
}
