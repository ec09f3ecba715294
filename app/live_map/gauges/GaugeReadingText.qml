import QtQuick
import Vantorel.Theme
import Vantorel.LiveMapGauges

// A tile's reading on one line: the value (or "No reading") and its unit on a common baseline,
// scaled down to fit.
Item {
    id: box

    required property GaugeReading reading
    property color colour
    property bool compact: false
    property bool centred: false

    Row {
        id: line
        spacing: 4
        anchors.verticalCenter: parent.verticalCenter
        x: box.centred ? (box.width - width * scale) / 2 : 0
        transformOrigin: Item.Left
        scale: width > 0 ? Math.min(1, box.width / width) : 1
        Text {
            id: value
            objectName: "gauge-value-" + box.reading.key
            text: box.reading.usable ? box.reading.tileDisplay : "No reading"
            textFormat: Text.PlainText
            font.pixelSize: box.reading.usable ? (box.compact ? 22 : 27) : (box.compact ? 15 : 18)
            font.weight: box.reading.usable ? Font.DemiBold : Font.Normal
            color: box.colour
        }
        Text {
            visible: box.reading.usable && box.reading.unit !== ""
            anchors.baseline: value.baseline
            text: box.reading.unit
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: box.VN.muted
        }
    }
}
