import QtQuick
import Vantorel.Theme
import Vantorel.NativeHub

// Labelled horizontal bars: each row's sentence above a bar filled to its share of the largest.
Column {
    id: bars

    required property StatisticsRateBarsState rates
    property color primary: VN.theme === VNTheme.VNTheme.light ? VN.materialTheme.primary : "white"

    spacing: 10

    Repeater {
        model: bars.rates?.rows ?? []
        delegate: Column {
            required property var modelData
            required property int index
            objectName: "stats-weekday-rate-" + index
            width: bars.width
            spacing: 4
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.detail
            Text {
                width: parent.width
                text: modelData.detail
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: bars.VN.ink
                font.pixelSize: bars.VN.small.pixelSize
            }
            Rectangle {
                width: parent.width
                height: 8
                radius: 4
                color: Qt.alpha(bars.VN.ink, 0.12)
                Rectangle {
                    objectName: "stats-weekday-rate-" + index + "-bar"
                    width: parent.width * Math.max(0, Math.min(1, modelData.fraction))
                    height: parent.height
                    radius: 4
                    color: bars.primary
                }
            }
        }
    }
}
