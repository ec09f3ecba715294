import QtQuick
import Vantorel.Theme
import Vantorel.NativeHub

// The weekday-by-hour heat map: the hour axis, the weekday labels beside the grid of cells
// (tap one, or step with the arrows, to read its count) and the reading under it.
Column {
    id: map

    required property StatisticsHeatmapState heatmap
    property color primary: VN.theme === VNTheme.VNTheme.light ? VN.materialTheme.primary : "white"
    // The body text is the app's 14-point text as the platform scales it.
    readonly property real textScale: map.heatmap ? map.heatmap.textScale(VN.body.pixelSize) : 1
    readonly property real rowHeight: map.heatmap ? map.heatmap.rowHeight(textScale) : 28
    readonly property real labelWidth: map.heatmap ? map.heatmap.labelColumnWidth(textScale) : 40
    readonly property real gridWidth: Math.max(0, width - labelWidth)

    objectName: heatmap ? heatmap.key : ""
    spacing: 4

    Item {
        objectName: map.objectName + "-axis"
        width: map.width
        height: map.rowHeight
        Repeater {
            model: map.heatmap?.axisHours ?? []
            delegate: Item {
                required property int modelData
                anchors.fill: parent
                Text {
                    id: hourLabel
                    x: map.labelWidth + (map.heatmap ? map.heatmap.axisLabelX(modelData, map.gridWidth, implicitWidth) : 0)
                    y: parent.height - 8 - implicitHeight
                    text: (modelData < 10 ? "0" : "") + modelData
                    textFormat: Text.PlainText
                    color: map.VN.muted
                    font.pixelSize: map.VN.small.pixelSize
                }
                Rectangle {
                    x: map.labelWidth + (map.heatmap ? map.heatmap.axisTickX(modelData, map.gridWidth) : 0)
                    y: parent.height - 6
                    width: 1
                    height: 6
                    color: map.VN.ink
                }
            }
        }
    }

    Row {
        width: map.width
        Column {
            width: map.labelWidth
            Repeater {
                model: map.heatmap?.weekdayLabels ?? []
                delegate: Item {
                    required property string modelData
                    width: map.labelWidth
                    height: map.rowHeight
                    Text {
                        anchors.centerIn: parent
                        text: modelData
                        textFormat: Text.PlainText
                        color: map.VN.ink
                        font.pixelSize: map.VN.small.pixelSize
                    }
                }
            }
        }
        Item {
            width: map.gridWidth
            height: 7 * map.rowHeight
            StatisticsHeatmapPlot {
                id: grid
                objectName: map.objectName + "-grid"
                anchors.fill: parent
                heatmap: map.heatmap
                primary: map.primary
                activeFocusOnTab: true
                Accessible.role: Accessible.Chart
                Accessible.name: map.heatmap?.accessibleLabel ?? ""
                Accessible.description: map.heatmap?.caption ?? ""
                Keys.onLeftPressed: step(0, -1)
                Keys.onRightPressed: step(0, 1)
                Keys.onUpPressed: step(-1, 0)
                Keys.onDownPressed: step(1, 0)
                function step(days, hours) {
                    const day = Math.max(0, Math.min(6, Math.max(0, map.heatmap.selectedWeekday) + days))
                    const hour = Math.max(0, Math.min(23, Math.max(0, map.heatmap.selectedHour) + hours))
                    map.heatmap.tap((hour + 0.5) / 24 * grid.width, (day + 0.5) * map.rowHeight, grid.width,
                                    map.rowHeight)
                }
                TapHandler {
                    gesturePolicy: TapHandler.ReleaseWithinBounds
                    onTapped: function (point) {
                        map.heatmap.tap(point.position.x, point.position.y, grid.width, map.rowHeight)
                    }
                }
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: -3
                radius: 4
                color: "transparent"
                border.width: 2
                border.color: map.VN.focusRing
                visible: grid.activeFocus
            }
        }
    }

    StatisticsText {
        objectName: map.objectName + "-caption"
        width: map.width
        text: map.heatmap?.caption ?? ""
        Accessible.role: (map.heatmap?.selectedWeekday ?? -1) >= 0 ? Accessible.AlertMessage : Accessible.StaticText
    }
}
