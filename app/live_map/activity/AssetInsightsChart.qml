import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapActivity

// A day chart of the insights tab: the painter under one column per calendar day, each column
// showing its day's values in a tooltip on hover, tap, Enter or Space.
Item {
    id: chart

    required property AssetInsightsChartData chartData
    readonly property int days: chartData ? chartData.dayMessages.length : 0
    // The tooltip fits the window, at most 340 wide.
    readonly property real tooltipWidth: Math.max(1, Math.min(340, (Window.window ? Window.window.width : 372) - 32))

    implicitHeight: days > 0 ? 140 : 0
    visible: days > 0
    Accessible.role: Accessible.Chart
    Accessible.name: chartData ? chartData.description : ""

    AssetInsightsChartPainter {
        objectName: "asset-insights-chart-painter"
        anchors.fill: parent
        chart: chart.chartData
        gridColour: chart.VN.materialTheme.divider
    }
    Row {
        id: columns
        anchors.fill: parent
        anchors.margins: 4
        Repeater {
            model: chart.chartData ? chart.chartData.dayMessages : []
            delegate: Control {
                id: day

                required property string modelData
                required property int index

                objectName: "asset-insights-day-" + index
                width: columns.width / Math.max(1, chart.days)
                height: columns.height
                focusPolicy: Qt.TabFocus
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: modelData
                Accessible.onPressAction: tip.open()
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                        tip.open()
                        event.accepted = true
                    }
                }
                onHoveredChanged: {
                    if (hovered)
                        leaving.stop()
                    else if (tip.visible)
                        leaving.start()
                }
                background: Rectangle {
                    color: "transparent"
                    border.width: day.visualFocus ? 1 : 0
                    border.color: chart.VN.materialTheme.primary
                }
                TapHandler {
                    onTapped: tip.open()
                }
                Timer {
                    interval: 200
                    running: day.hovered && !tip.visible
                    onTriggered: tip.open()
                }
                Timer {
                    id: leaving
                    interval: 100
                    onTriggered: tip.close()
                }
                ToolTip {
                    id: tip
                    timeout: 5000
                    padding: 10
                    width: Math.min(implicitWidth, chart.tooltipWidth)
                    contentItem: Text {
                        objectName: "asset-insights-day-tooltip-" + day.index
                        text: day.modelData
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                        color: chart.VN.ink
                        font.pixelSize: chart.VN.small.pixelSize
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
