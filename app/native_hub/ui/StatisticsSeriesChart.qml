import QtQuick
import Vantorel.Theme
import Vantorel.NativeHub

// A line or bar chart of one series: the plot (tap a point to read it), the first and last
// labels, the scale and the selected point's sentence.
Column {
    id: chartView

    required property StatisticsSeriesChartState chart
    property color primary: VN.theme === VNTheme.VNTheme.light ? VN.materialTheme.primary : "white"
    property color onSurface: VN.ink

    objectName: chart ? chart.key : ""
    spacing: 6

    StatisticsText {
        objectName: chartView.objectName + "-empty"
        width: chartView.width
        visible: chartView.chart?.empty ?? true
        text: "No values in this range."
    }

    Item {
        visible: !(chartView.chart?.empty ?? true)
        width: chartView.width
        height: 180

        StatisticsSeriesPlot {
            id: plot
            objectName: chartView.objectName + "-plot"
            anchors.fill: parent
            chart: chartView.chart
            primary: chartView.primary
            onSurface: chartView.onSurface
            activeFocusOnTab: true
            Accessible.role: Accessible.Chart
            Accessible.name: chartView.chart?.title ?? ""
            Accessible.description: chartView.chart?.peakText ?? ""
            // The arrows step through the points as a tap on each would.
            Keys.onLeftPressed: step(-1)
            Keys.onRightPressed: step(1)
            function step(by) {
                const n = chartView.chart.values.length
                const from = chartView.chart.selectedIndex < 0 ? (by > 0 ? -1 : n) : chartView.chart.selectedIndex
                const to = Math.max(0, Math.min(n - 1, from + by))
                chartView.chart.tap((to + 0.5) / n * plot.width, plot.width)
            }
            TapHandler {
                gesturePolicy: TapHandler.ReleaseWithinBounds
                onTapped: function (point) { chartView.chart.tap(point.position.x, plot.width) }
            }
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: 4
            color: "transparent"
            border.width: 2
            border.color: chartView.VN.focusRing
            visible: plot.activeFocus
        }
    }

    Item {
        visible: !(chartView.chart?.empty ?? true)
        width: chartView.width
        implicitHeight: Math.max(firstLabel.implicitHeight, lastLabel.implicitHeight)
        Text {
            id: firstLabel
            objectName: chartView.objectName + "-first"
            anchors.left: parent.left
            text: chartView.chart?.firstLabel ?? ""
            textFormat: Text.PlainText
            color: chartView.VN.muted
            font.pixelSize: chartView.VN.small.pixelSize
        }
        Text {
            id: lastLabel
            objectName: chartView.objectName + "-last"
            anchors.right: parent.right
            text: chartView.chart?.lastLabel ?? ""
            textFormat: Text.PlainText
            color: chartView.VN.muted
            font.pixelSize: chartView.VN.small.pixelSize
        }
    }
    StatisticsText {
        objectName: chartView.objectName + "-scale"
        width: chartView.width
        visible: !(chartView.chart?.empty ?? true)
        small: true
        text: chartView.chart?.scaleText ?? ""
    }
    StatisticsText {
        objectName: chartView.objectName + "-caption"
        width: chartView.width
        visible: !(chartView.chart?.empty ?? true)
        text: chartView.chart?.caption ?? ""
        Accessible.role: (chartView.chart?.captionLive ?? false) ? Accessible.AlertMessage : Accessible.StaticText
    }
}
