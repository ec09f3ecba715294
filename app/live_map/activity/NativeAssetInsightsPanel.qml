import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapActivity

// The insights tab: the section selector, the window's presets and picker, and the section's
// tiles, day chart and days.
ColumnLayout {
    id: panel

    required property NativeAssetInsightsPanelState insights
    readonly property real textScale: panel.VN.body.pixelSize / 14

    objectName: "asset-insights-panel"
    spacing: 6

    Binding {
        target: panel.insights
        property: "primaryColour"
        value: panel.VN.materialTheme.primary
    }

    // The section selector as a segmented row of chips, as the activity tab's own.
    GridLayout {
        columns: panel.width >= 300 * panel.textScale ? 2 : 1
        columnSpacing: 6
        rowSpacing: 6
        // The accent as it reads for text: the material primary does not on dark and glass.
        AssetActivityPill {
            objectName: "asset-insights-fuel"
            checked: panel.insights.section === "fuel"
            selected: checked
            accent: panel.VN.accentText
            labelColour: panel.VN.ink
            text: "Fuel & energy"
            iconName: "local_gas_station"
            onClicked: panel.insights.selectSection("fuel")
        }
        AssetActivityPill {
            objectName: "asset-insights-utilisation"
            checked: panel.insights.section === "utilisation"
            selected: checked
            accent: panel.VN.accentText
            labelColour: panel.VN.ink
            text: "Utilisation"
            iconName: "bar_chart"
            onClicked: panel.insights.selectSection("utilisation")
        }
    }
    Flow {
        Layout.fillWidth: true
        Layout.topMargin: 6
        spacing: 6
        AssetActivityPill {
            objectName: "asset-insights-7"
            checked: panel.insights.windowDays === 7
            selected: checked
            accent: panel.VN.accentText
            labelColour: panel.VN.ink
            text: "7 days"
            onClicked: panel.insights.preset(7)
        }
        AssetActivityPill {
            objectName: "asset-insights-30"
            checked: panel.insights.windowDays === 30
            selected: checked
            accent: panel.VN.accentText
            labelColour: panel.VN.ink
            text: "30 days"
            onClicked: panel.insights.preset(30)
        }
        AssetActivityPill {
            objectName: "asset-insights-date-range"
            checked: panel.insights.windowDays !== 7 && panel.insights.windowDays !== 30
            selected: checked
            accent: panel.VN.accentText
            labelColour: panel.VN.ink
            text: "Dates"
            iconName: "date_range"
            onClicked: panel.insights.chooseDates()
        }
        ToolButton {
            objectName: "asset-insights-refresh"
            implicitHeight: 32
            enabled: !panel.insights.loading
            contentItem: VNIcon { name: "refresh"; size: 20; color: parent.enabled ? panel.VN.ink : panel.VN.muted }
            Accessible.name: "Refresh asset analysis"
            ToolTip.visible: hovered
            ToolTip.text: "Refresh asset analysis"
            onClicked: panel.insights.retry()
        }
    }
    Text {
        objectName: "asset-insights-window"
        Layout.fillWidth: true
        text: panel.insights.windowText
        textFormat: Text.PlainText
        font.pixelSize: panel.VN.body.pixelSize
        font.weight: Font.Medium
        color: panel.VN.ink
    }
    Text {
        objectName: "asset-insights-zone"
        visible: text !== ""
        text: panel.insights.zoneText
        textFormat: Text.PlainText
        font.pixelSize: panel.VN.small.pixelSize
        color: Qt.alpha(panel.VN.ink, 0.7)
    }
    BusyIndicator {
        objectName: "asset-insights-loading"
        visible: panel.insights.loading && !panel.insights.dataShown
        running: visible
        Accessible.name: "Loading asset analysis"
        Layout.alignment: Qt.AlignHCenter
    }
    Text {
        objectName: "asset-insights-error"
        visible: text !== ""
        Layout.fillWidth: true
        text: panel.insights.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: panel.VN.body.pixelSize
        color: panel.VN.ink
        Accessible.role: Accessible.AlertMessage
    }
    Button {
        objectName: "asset-insights-retry"
        visible: panel.insights.error !== ""
        flat: true
        text: "Retry analysis"
        onClicked: panel.insights.retry()
    }
    Text {
        objectName: "asset-insights-empty"
        visible: text !== ""
        Layout.fillWidth: true
        Layout.topMargin: 24
        Layout.bottomMargin: 24
        text: panel.insights.emptyText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: panel.VN.small.pixelSize
        color: Qt.alpha(panel.VN.ink, 0.7)
    }

    component DayCards: ColumnLayout {
        id: cards
        required property var model
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: cards.model
            Rectangle {
                id: card
                required property var modelData
                objectName: "asset-insights-day-card-" + modelData.title
                Layout.fillWidth: true
                implicitHeight: cardLines.implicitHeight + 24
                radius: 12
                color: Qt.rgba(panel.VN.accent.r, panel.VN.accent.g, panel.VN.accent.b, 0.04)
                border.color: panel.VN.border
                ColumnLayout {
                    id: cardLines
                    x: 12
                    y: 12
                    width: card.width - 24
                    spacing: 4
                    Text {
                        text: card.modelData.title
                        textFormat: Text.PlainText
                        font.pixelSize: panel.VN.body.pixelSize
                        font.weight: Font.Medium
                        color: panel.VN.ink
                    }
                    Repeater {
                        model: card.modelData.lines
                        Text {
                            required property string modelData
                            Layout.fillWidth: true
                            text: modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: panel.VN.small.pixelSize
                            color: Qt.alpha(panel.VN.ink, 0.7)
                        }
                    }
                }
            }
        }
    }

    component Tiles: GridLayout {
        id: tiles
        required property var model
        Layout.fillWidth: true
        columns: width >= 340 ? 2 : 1
        columnSpacing: 8
        rowSpacing: 8
        Repeater {
            model: tiles.model
            Rectangle {
                id: tile
                required property var modelData
                objectName: "asset-insights-tile-" + modelData.label
                Layout.fillWidth: true
                Layout.preferredHeight: Math.max(108, 48 * panel.textScale + 60)
                radius: 12
                color: Qt.rgba(panel.VN.accent.r, panel.VN.accent.g, panel.VN.accent.b, modelData.muted ? 0.04 : 0.07)
                border.color: Qt.rgba(panel.VN.accent.r, panel.VN.accent.g, panel.VN.accent.b, 0.22)
                Text {
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                    text: tile.modelData.label
                    textFormat: Text.PlainText
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    wrapMode: Text.Wrap
                    font.pixelSize: panel.VN.small.pixelSize
                    font.weight: Font.Medium
                    color: Qt.alpha(panel.VN.ink, 0.7)
                }
                Text {
                    objectName: "asset-insights-value-" + tile.modelData.label
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 12 }
                    text: tile.modelData.value
                    textFormat: Text.PlainText
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    wrapMode: Text.Wrap
                    font.pixelSize: panel.VN.heading.pixelSize
                    font.weight: Font.Bold
                    // Mixed toward white on dark, where the accent itself reads 3.2:1.
                    color: tile.modelData.muted ? panel.VN.ink
                         : panel.VN.materialTheme.dark ? Qt.tint(panel.VN.accent, Qt.rgba(1, 1, 1, 0.4)) : panel.VN.accent
                }
            }
        }
    }

    // The battery comes first in "Fuel & energy".
    Text {
        visible: panel.insights.batteryLines.length > 0
        text: "Battery state of charge"
        textFormat: Text.PlainText
        font.pixelSize: panel.VN.heading.pixelSize
        color: panel.VN.ink
    }
    Tiles {
        objectName: "asset-insights-battery-tiles"
        visible: panel.insights.batteryLines.length > 0
        model: panel.insights.batteryLines
    }
    Text {
        visible: panel.insights.batteryChart !== null
        Layout.topMargin: 12
        text: "End-of-day battery charge (%)"
        textFormat: Text.PlainText
        font.pixelSize: panel.VN.body.pixelSize
        font.weight: Font.Medium
        color: panel.VN.ink
    }
    AssetInsightsChart {
        objectName: "asset-insights-battery-chart"
        Layout.fillWidth: true
        chartData: panel.insights.batteryChart
    }
    Text {
        visible: text !== ""
        Layout.fillWidth: true
        text: panel.insights.batteryCoverageText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: panel.VN.small.pixelSize
        color: Qt.alpha(panel.VN.ink, 0.7)
    }
    DayCards {
        objectName: "asset-insights-battery-days"
        visible: panel.insights.batteryDayCards.length > 0
        model: panel.insights.batteryDayCards
    }
    Text {
        visible: panel.insights.batteryChart !== null && panel.insights.lines.length > 0
        Layout.topMargin: 12
        text: "Fuel"
        textFormat: Text.PlainText
        font.pixelSize: panel.VN.heading.pixelSize
        color: panel.VN.ink
    }
    Tiles {
        objectName: "asset-insights-tiles"
        visible: panel.insights.lines.length > 0
        model: panel.insights.lines
    }
    Text {
        objectName: "asset-insights-idle-definition"
        visible: text !== ""
        Layout.fillWidth: true
        Layout.topMargin: 10
        text: panel.insights.idleDefinitionText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: panel.VN.small.pixelSize
        color: Qt.alpha(panel.VN.ink, 0.7)
    }
    Text {
        objectName: "asset-insights-chart-title"
        visible: text !== ""
        Layout.topMargin: 16
        text: panel.insights.chartTitle
        textFormat: Text.PlainText
        font.pixelSize: panel.VN.body.pixelSize
        font.weight: Font.Medium
        color: panel.VN.ink
    }
    Flow {
        objectName: "asset-insights-legend"
        visible: panel.insights.chartLegend.length > 0
        Layout.fillWidth: true
        // 8 px with the column's own spacing.
        Layout.topMargin: 2
        spacing: 12
        Repeater {
            model: panel.insights.chartLegend
            Row {
                required property var modelData
                required property int index
                objectName: "asset-insights-legend-" + index
                spacing: 4
                Rectangle {
                    width: 10
                    height: 10
                    anchors.verticalCenter: parent.verticalCenter
                    color: modelData.colour
                }
                Text {
                    text: modelData.label
                    textFormat: Text.PlainText
                    font.pixelSize: panel.VN.small.pixelSize
                    color: panel.VN.ink
                }
            }
        }
    }
    AssetInsightsChart {
        objectName: "asset-insights-chart"
        Layout.topMargin: 2
        Layout.fillWidth: true
        chartData: panel.insights.chart
    }
    Text {
        objectName: "asset-insights-coverage"
        visible: text !== ""
        Layout.fillWidth: true
        text: panel.insights.coverageText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: panel.VN.small.pixelSize
        color: Qt.alpha(panel.VN.ink, 0.7)
    }
    DayCards {
        objectName: "asset-insights-fuel-days"
        visible: panel.insights.dayCards.length > 0
        model: panel.insights.dayCards
    }
    AssetUtilisationTable {
        Layout.fillWidth: true
        visible: panel.insights.utilisationRows.length > 0
        rows: panel.insights.utilisationRows
        columns: panel.insights.utilisationColumns
    }
    AssetDateRangePopup {
        picker: panel.insights.picker
    }
}
