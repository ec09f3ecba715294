import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistory
import Vantorel.LiveMapHistoryTrips
import Vantorel.LiveMapHistoryGraph

// The chosen view's area: its heading, what the screen says of the load (loading, reading, the
// failure with Retry, no history), of what the view still waits for and of the view's analysis
// section; each view shows once its own work is done. Platform text is plain text.
Item {
    id: area

    required property var screen
    required property string label
    // The screen's replay, through which a view selects on the map.
    property var link: null
    // Opens a sign-in's pre-start answers for the trips view.
    property var prestart: null
    // The trips-and-stops content, whose report an export from that view sends.
    readonly property alias tripsStops: tripsStops
    // The trips and report views say themselves that their section is loading or failed.
    readonly property bool viewShowsAnalysis: ["trips", "speeding", "driverBehaviour"].indexOf(area.screen.panelName) >= 0

    objectName: "history-panel-area"
    clip: true

    Column {
        id: heading

        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 8

        Text {
            objectName: "history-panel-title"
            width: parent.width
            text: area.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        // The trips and located records of the loaded history; the usage graph has its own head.
        Text {
            objectName: "history-summary"
            width: parent.width
            visible: area.screen.loaded && area.screen.statusText === "" && area.screen.panelName !== "usageGraph"
            text: area.screen.historySummary
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "#CCFFFFFF"
            font.pixelSize: area.VN.small.pixelSize
        }
        Text {
            objectName: "history-status"
            width: parent.width
            visible: text !== ""
            text: area.screen.statusText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#CCFFFFFF"
            font.pixelSize: 14
        }
        // What the other views still wait for, once this one shows.
        Text {
            objectName: "history-progress"
            width: parent.width
            visible: text !== ""
            text: area.screen.statusText === "" ? area.screen.progressText : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#CCFFFFFF"
            font.pixelSize: area.VN.small.pixelSize
        }
        Button {
            objectName: "history-retry"
            visible: area.screen.error !== ""
            text: "Retry"
            onClicked: area.screen.reload()
        }
        Text {
            objectName: "history-analysis-error"
            width: parent.width
            visible: text !== "" && !area.viewShowsAnalysis
            text: area.screen.analysisError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB4A9"
            font.pixelSize: 14
        }
        // The speeding report's limit; the screen refuses what the platform cannot take.
        Row {
            visible: area.screen.loaded && area.screen.panelName === "speeding" && area.screen.panelPermitted
            spacing: 8

            // The field holds the limit in force, so its name stands beside it, not inside it.
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Speed limit (km/h)"
                textFormat: Text.PlainText
                color: "#C9D1D9"
                font.pixelSize: 14
            }
            TextField {
                objectName: "history-speed-limit"
                width: 96
                placeholderText: "Speed limit (km/h)"
                Accessible.name: "Speed limit (km/h)"
                text: area.screen.speedLimitText
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                onTextEdited: area.screen.editSpeedLimit(text)
                onAccepted: area.screen.applySpeedLimit()
            }
            Button {
                objectName: "history-apply-speed-limit"
                text: "Apply limit"
                enabled: !area.screen.analysisLoading
                onClicked: area.screen.applySpeedLimit()
            }
        }
        ProgressBar {
            objectName: "history-analysis-progress"
            width: parent.width
            visible: area.screen.analysisLoading && !area.viewShowsAnalysis
            indeterminate: true
        }
    }

    // Lives as long as the screen: its switches and looked-up addresses outlast a change of view.
    HistoryTripsStopsContent {
        id: tripsStops

        screen: area.screen
        link: area.link
    }

    // The view's own content under the heading.
    Loader {
        objectName: "history-trips-stops-content"
        anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom; topMargin: 8 }
        active: tripsStops.shown
        sourceComponent: Item {
            Column {
                id: notices

                anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 16; rightMargin: 16 }
                spacing: 4

                Text {
                    objectName: "history-trips-stops-notice"
                    width: parent.width
                    visible: text !== ""
                    text: tripsStops.noticeText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#CCFFFFFF"
                    font.pixelSize: area.VN.small.pixelSize
                }
                HistoryTextButton {
                    objectName: "history-trips-stops-retry"
                    visible: tripsStops.retryShown
                    label: "Retry trip summaries"
                    onClicked: tripsStops.retry()
                }
            }
            HistoryTripsStopsPanel {
                anchors {
                    left: parent.left; right: parent.right; top: notices.bottom
                    bottom: attribution.visible ? attribution.top : parent.bottom; topMargin: 4
                }
                panelState: tripsStops.panel
            }
            Text {
                id: attribution

                objectName: "history-trips-stops-attribution"
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 16; topMargin: 4; bottomMargin: 4 }
                visible: tripsStops.attributionShown
                text: "Search results © Mapbox"
                textFormat: Text.PlainText
                color: "#CCFFFFFF"
                font.pixelSize: area.VN.small.pixelSize
            }
        }
    }
    // The trips, reports, CANBUS log and gauges, made once for the screen.
    HistoryAnalysisPanels {
        id: analysisPanels

        screen: area.screen
        link: area.link
        prestart: area.prestart
    }
    Loader {
        anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom; topMargin: 8 }
        active: area.screen.panelReady && area.screen.panelName === "trips"
        sourceComponent: HistoryTripsPanel {
            panelState: analysisPanels.trips
        }
    }
    Loader {
        anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom; topMargin: 8 }
        active: area.screen.panelReady && area.screen.panelPermitted
                && (area.screen.panelName === "speeding" || area.screen.panelName === "driverBehaviour")
        sourceComponent: HistoryReportPanel {
            panelState: area.screen.panelName === "speeding" ? analysisPanels.speeding : analysisPanels.driverBehaviour
        }
    }
    Loader {
        anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom; topMargin: 8 }
        active: area.screen.panelReady && area.screen.panelName === "canbusLogs"
        sourceComponent: HistoryCanLogsPanel {
            panelState: analysisPanels.canLogs
        }
    }
    Loader {
        anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom; topMargin: 8 }
        active: area.screen.panelReady && area.screen.panelName === "gauges"
        sourceComponent: HistoryGaugesView {
            gauges: analysisPanels.gauges
        }
    }
    // The usage graph and the data list, made once for the screen.
    HistoryGraphPanels {
        id: graphPanels

        screen: area.screen
        replay: area.link ? area.link.replay : null
    }
    HistoryDataListWidth {
        screen: area.screen
        list: graphPanels.dataList
    }
    Loader {
        anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom; topMargin: 8 }
        active: area.screen.panelReady && area.screen.panelName === "usageGraph"
        sourceComponent: HistoryUsageGraph {
            graphState: graphPanels.usageGraph
            // The screen's dark frame.
            ink: "white"
            muted: "#CCFFFFFF"
            expanded: area.screen.graphExpanded
            toggleExpanded: () => area.screen.toggleGraphExpanded()
        }
    }
    Loader {
        anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom; topMargin: 8 }
        // An empty history's sentence stands in place of the list.
        active: area.screen.panelReady && area.screen.panelName === "dataList" && area.screen.recordCount > 0
                && graphPanels.dataList !== null
        sourceComponent: HistoryDataList {
            listState: graphPanels.dataList
        }
    }
    Loader {
        anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom; topMargin: 8 }
        active: area.screen.panelReady && area.screen.panelName === "assetDetails"
        sourceComponent: HistoryAssetDetailsView {
            screen: area.screen
        }
    }
    Loader {
        anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom; topMargin: 8 }
        active: area.screen.panelReady && area.screen.panelName === "dataPoint"
        sourceComponent: HistoryDataPointView {
            screen: area.screen
        }
    }
}
