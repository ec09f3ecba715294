import QtQuick
import Vantorel.Theme
import Vantorel.NativeHub

// The loaded statistics: the headline with the window's figures, the chart and figure
// sections, the platform's notices and the event timeline with its earlier pages.
Column {
    id: content

    required property NativeStatisticsScreenState screen
    required property NativeStatisticsSectionsState sections

    // The headline and the notices stand on the page's ground, not on a card.
    readonly property color groundInk: VN.glass ? VN.ink : VN.onColour(VN.surface)

    spacing: 16

    Column {
        objectName: "stats-headline"
        width: content.width
        spacing: 6
        StatisticsText {
            objectName: "stats-headline-name"
            width: parent.width
            text: content.sections?.headline ?? ""
            font.pixelSize: 24
            Accessible.role: Accessible.Heading
        }
        StatisticsText {
            objectName: "stats-headline-subject"
            width: parent.width
            text: content.sections?.subject ?? ""
            font.weight: Font.DemiBold
        }
        StatisticsText { width: parent.width; text: content.sections?.affectedLine ?? "" }
        StatisticsText { objectName: "stats-window"; width: parent.width; small: true; mutedColour: content.groundInk; text: content.sections?.windowLine ?? "" }
        StatisticsText {
            width: parent.width
            visible: content.sections?.partialDays ?? false
            text: "This window includes partial calendar days; weekday rates account for exposure."
        }
        StatisticsMetrics {
            objectName: "stats-headline-metrics"
            labelColour: content.groundInk
            width: parent.width
            metrics: content.sections?.headlineMetrics ?? []
        }
        StatisticsText { objectName: "stats-prior"; width: parent.width; small: true; mutedColour: content.groundInk; text: content.sections?.priorLine ?? "" }
        StatisticsText { objectName: "stats-coverage"; width: parent.width; text: content.sections?.coverageLine ?? "" }
    }

    StatisticsSection {
        objectName: "stats-daily"
        width: content.width
        title: "Daily trend"
        StatisticsSeriesChart { width: parent.width; chart: content.sections?.dailyChart ?? null }
        StatisticsText { width: parent.width; small: true; text: "Prior period · same vertical scale" }
        StatisticsSeriesChart { width: parent.width; chart: content.sections?.previousDailyChart ?? null }
        StatisticsExpandable {
            objectName: "stats-daily-values"
            width: parent.width
            title: "Daily values"
            Repeater {
                model: content.sections?.dailyValues ?? []
                delegate: StatisticsCountRow {
                    required property var modelData
                    width: parent ? parent.width : 0
                    title: modelData.date
                    count: modelData.count
                }
            }
        }
    }

    StatisticsSection {
        objectName: "stats-weekday"
        width: content.width
        title: "Weekday rate"
        StatisticsText {
            width: parent.width
            text: "Average events per equivalent full weekday, including partial-day exposure."
        }
        StatisticsRateBars { width: parent.width; rates: content.sections?.weekdayBars ?? null }
    }

    StatisticsSection {
        objectName: "stats-hour"
        width: content.width
        title: "Hour of day"
        StatisticsSeriesChart { width: parent.width; chart: content.sections?.hourChart ?? null }
    }

    StatisticsSection {
        objectName: "stats-weekday-hour"
        width: content.width
        title: "Weekday × hour"
        StatisticsHeatmap { width: parent.width; heatmap: content.sections?.heatmap ?? null }
    }

    StatisticsSection {
        objectName: "stats-repeats"
        width: content.width
        title: "Repeated alerts"
        StatisticsText { width: parent.width; text: content.sections?.repeatLine ?? "" }
        StatisticsMetrics { objectName: "stats-repeat-metrics"; width: parent.width; metrics: content.sections?.repeatMetrics ?? [] }
        StatisticsText { width: parent.width; small: true; text: content.sections?.intervalLine ?? "" }
        Repeater {
            model: content.sections?.repeatGroups ?? []
            delegate: StatisticsCountRow {
                required property var modelData
                width: parent ? parent.width : 0
                title: modelData.title
                detail: modelData.detail
                count: modelData.count
            }
        }
    }

    StatisticsSection {
        objectName: "stats-top-assets"
        width: content.width
        title: "Top assets"
        StatisticsText {
            width: parent.width
            visible: (content.sections?.topAssets ?? []).length === 0
            text: "No asset events in this range."
        }
        Repeater {
            model: content.sections?.topAssets ?? []
            delegate: StatisticsCountRow {
                required property var modelData
                width: parent ? parent.width : 0
                title: modelData.title
                detail: modelData.detail
                count: modelData.count
            }
        }
    }

    StatisticsSection {
        objectName: "stats-engagement"
        width: content.width
        title: "Your acknowledgement and response"
        StatisticsMetrics { objectName: "stats-engagement-metrics"; width: parent.width; metrics: content.sections?.engagementMetrics ?? [] }
        StatisticsText { width: parent.width; small: true; text: content.sections?.evidenceLine ?? "" }
        StatisticsText { width: parent.width; small: true; text: content.sections?.trackingLine ?? "" }
        Repeater {
            model: content.sections?.latencyRows ?? []
            delegate: StatisticsCountRow {
                required property var modelData
                width: parent ? parent.width : 0
                title: modelData.title
                detail: modelData.detail
            }
        }
    }

    StatisticsSection {
        objectName: "stats-delivery"
        width: content.width
        title: "Recorded delivery outcomes"
        StatisticsText {
            width: parent.width
            small: true
            text: "Accepted means a provider accepted the submission. It does not prove the device received or displayed it. Email and SMS counts are recorded submission attempts, not recipient deliveries. Missing historical evidence is not a zero-delivery result."
        }
        Repeater {
            model: content.sections?.deliveryGroups ?? []
            delegate: StatisticsExpandable {
                id: group
                required property var modelData
                objectName: modelData.key
                width: parent ? parent.width : 0
                title: modelData.title
                Repeater {
                    model: group.modelData.rows
                    delegate: StatisticsCountRow {
                        required property var modelData
                        width: group.width
                        title: modelData.label
                        count: modelData.count
                    }
                }
            }
        }
    }

    Repeater {
        model: content.sections?.notices ?? []
        delegate: Text {
            required property string modelData
            width: content.width
            text: modelData
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: content.VN.muted
            font.pixelSize: 13
            lineHeight: 1.3
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    StatisticsSection {
        objectName: "stats-timeline"
        width: content.width
        title: "Event timeline"
        StatisticsText {
            width: parent.width
            small: true
            text: "Newest recorded IDs first. The selected clock controls the date window, not this ordering."
        }
        StatisticsText {
            objectName: "stats-timeline-empty"
            width: parent.width
            visible: timelineRows.count === 0
            text: "No events in this range."
        }
        Repeater {
            id: timelineRows
            model: content.screen.timeline
            delegate: StatisticsTimelineRow {
                width: parent ? parent.width : 0
                screen: content.screen
            }
        }
        StatisticsFailureCard {
            objectName: "stats-timeline-failure"
            width: parent.width
            visible: content.screen.moreError !== ""
            sentence: content.screen.moreError
            retryEnabled: content.screen.active
            onRetry: content.screen.loadMore()
        }
        VNTextButton {
            objectName: "stats-timeline-more"
            visible: content.screen.canLoadMore
            enabled: !content.screen.loadingMore && content.screen.active
            text: content.screen.moreText
            iconName: content.screen.loadingMore ? "" : "expand_more"
            ink: content.VN.theme === VNTheme.VNTheme.light ? content.VN.accent : "white"
            onClicked: content.screen.loadMore()
        }
    }
}
