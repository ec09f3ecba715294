import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistoryReplay

// The colours of the replay track's activity bands, in a centred row that wraps.
Flow {
    id: legend
    objectName: "history-replay-legend-row"

    required property HistoryReplayToolbarState toolbar

    spacing: 12
    Repeater {
        model: legend.toolbar.legend
        delegate: Row {
            id: entry
            required property var modelData
            spacing: 6
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.label
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                radius: 2
                color: entry.modelData.colour
                border.color: Qt.rgba(1, 1, 1, 0.25)
                border.width: 1
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: entry.modelData.label
                textFormat: Text.PlainText
                color: "#D1D5DB"
                font.pixelSize: VN.small.pixelSize
            }
            HoverHandler { id: hover }
            ToolTip.visible: hover.hovered
            ToolTip.text: entry.modelData.label
            ToolTip.delay: 500
        }
    }
}
