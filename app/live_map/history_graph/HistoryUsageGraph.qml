import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapHistoryGraph

// The usage graph: the visible interval, then one to three plots sharing its window and cursor,
// each with its time labels and statistics line.
Item {
    id: usage
    objectName: "history-usage-graph"

    required property HistoryUsageGraphState graphState
    readonly property var colours: [VN.brandAccent, "#DF9633", "#9D7BE8"]
    // The screen's full-screen graph: whether it is on, and the function that flips it; without
    // a function the expand button is disabled.
    property bool expanded: false
    property var toggleExpanded: null

    Text {
        anchors.centerIn: parent
        visible: !usage.graphState.hasSeries
        text: "No numeric readings to graph in this range."
        textFormat: Text.PlainText
        color: VN.muted
    }

    ListView {
        objectName: "history-chart-plots"
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        visible: usage.graphState.hasSeries
        spacing: 16
        clip: true
        header: Column {
            width: ListView.view.width
            spacing: 6
            Flow {
                objectName: "history-chart-toolbar"
                width: parent.width
                spacing: 6
                Button {
                    objectName: "history-chart-mode"
                    text: usage.graphState.zoomMode ? "Select interval" : "Inspect"
                    checkable: true
                    checked: usage.graphState.zoomMode
                    onToggled: usage.graphState.zoomMode = checked
                }
                Button { objectName: "history-chart-zoom-in"; text: "Zoom in"; onClicked: usage.graphState.zoomIn() }
                Button { objectName: "history-chart-zoom-out"; text: "Zoom out"; enabled: !usage.graphState.fullRange; onClicked: usage.graphState.zoomOut() }
                Button { objectName: "history-chart-back"; text: "Undo"; enabled: usage.graphState.canUndo; onClicked: usage.graphState.undo() }
                Button { objectName: "history-chart-forward"; text: "Redo"; enabled: usage.graphState.canRedo; onClicked: usage.graphState.redo() }
                Button { objectName: "history-chart-reset"; text: "Full range"; enabled: !usage.graphState.fullRange; onClicked: usage.graphState.showFullRange() }
                Button {
                    objectName: "history-chart-navigator"
                    text: "Navigator"
                    checkable: true
                    checked: usage.graphState.showNavigator
                    onToggled: usage.graphState.showNavigator = checked
                }
            }
            Text {
                visible: usage.graphState.zoomMode
                text: "Drag across a graph to zoom all readings."
                textFormat: Text.PlainText
                color: VN.muted
                font.pixelSize: 12
            }
            Item {
                objectName: "history-chart-interval-button"
                width: Math.max(44, intervalText.implicitWidth)
                height: 44
                Accessible.role: Accessible.Button
                Accessible.name: intervalText.text
                Text {
                    id: intervalText
                    objectName: "history-chart-visible-window"
                    anchors.verticalCenter: parent.verticalCenter
                    text: usage.graphState.intervalText
                    textFormat: Text.PlainText
                    color: VN.muted
                    font.pixelSize: 12
                }
                TapHandler { onTapped: usage.openInterval() }
            }
            HistoryChartItem {
                id: overview
                objectName: "history-graph-overview"
                visible: usage.graphState.showNavigator
                width: parent.width
                height: visible ? 56 : 0
                graph: usage.graphState
                overview: true
                lineColour: VN.brandAccent
                gridColour: VN.border
                Accessible.name: "Move graph interval"
                DragHandler {
                    target: null
                    yAxis.enabled: false
                    onActiveChanged: {
                        if (active)
                            usage.graphState.startOverviewDrag(centroid.pressPosition.x)
                        else
                            usage.graphState.endOverviewDrag()
                    }
                    onCentroidChanged: if (active) usage.graphState.dragOverview(centroid.position.x, overview.width)
                }
            }
        }
        model: usage.graphState.selectedSeries
        delegate: Column {
            id: plot
            required property int index
            required property string modelData
            objectName: "history-chart-reading-" + index
            width: ListView.view.width
            spacing: 4
            Item {
                width: parent.width
                height: Math.max(plotTitle.implicitHeight, expandGraph.visible ? expandGraph.height : 0)
                Text {
                    id: plotTitle
                    anchors { left: parent.left; right: expandGraph.visible ? expandGraph.left : parent.right; verticalCenter: parent.verticalCenter }
                    text: plot.modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: VN.ink
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                // The first plot's header offers the full-screen graph.
                Rectangle {
                    id: expandGraph
                    readonly property bool usable: typeof usage.toggleExpanded === "function"
                    readonly property string tip: usage.expanded ? "Restore graph layout" : "Expand graph"
                    objectName: "history-expand-graph"
                    visible: plot.index === 0
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    width: 44
                    height: 44
                    radius: 22
                    // The history screen's dark frame, as its other icon buttons.
                    color: expandHover.hovered && usable ? "#303A43" : "transparent"
                    opacity: usable ? 1 : 0.4
                    Accessible.role: Accessible.Button
                    Accessible.name: tip
                    Accessible.onPressAction: if (expandGraph.usable) usage.toggleExpanded()
                    VNIcon {
                        anchors.centerIn: parent
                        name: usage.expanded ? "fullscreen_exit" : "fullscreen"
                        size: 22
                        color: "white"
                    }
                    HoverHandler { id: expandHover }
                    TapHandler {
                        enabled: expandGraph.usable
                        onTapped: usage.toggleExpanded()
                    }
                    ToolTip.visible: expandHover.hovered
                    ToolTip.text: tip
                    ToolTip.delay: 500
                }
            }
            HistoryChartItem {
                objectName: plot.index === 0 ? "history-usage-chart" : "history-usage-chart-" + plot.index
                width: parent.width
                height: usage.graphState.selectedSeries.length > 2 ? 120 : 180
                graph: usage.graphState
                plot: plot.index
                lineColour: usage.colours[plot.index]
                gridColour: VN.border
                Accessible.name: plot.modelData + " graph. "
                    + (usage.graphState.zoomMode ? "Drag to select a time interval and zoom." : "Tap or drag to select a location.")
                HoverHandler {
                    onPointChanged: if (hovered) usage.graphState.hover(point.position.x, parent.width)
                    onHoveredChanged: if (!hovered) usage.graphState.leave()
                }
                TapHandler { onTapped: (point) => usage.graphState.pick(point.position.x, parent.width) }
                DragHandler {
                    target: null
                    yAxis.enabled: false
                    onActiveChanged: {
                        if (active && usage.graphState.zoomMode)
                            usage.graphState.startZoom(plot.index, centroid.pressPosition.x, parent.width)
                        else if (!active && usage.graphState.zoomMode)
                            usage.graphState.finishZoom()
                    }
                    onCentroidChanged: {
                        if (!active)
                            return
                        if (usage.graphState.zoomMode)
                            usage.graphState.updateZoom(plot.index, centroid.position.x, parent.width)
                        else
                            usage.graphState.pick(centroid.position.x, parent.width)
                    }
                    onCanceled: usage.graphState.cancelZoom()
                }
                // The zoom selection, on every plot whichever the drag is on.
                Rectangle {
                    id: selection
                    objectName: "history-chart-selection-" + plot.index
                    readonly property var box: usage.graphState.hasZoomSelection ? usage.graphState.zoomBox(parent.width) : []
                    visible: box.length === 2
                    x: visible ? box[0] : 0
                    width: visible ? box[1] - box[0] : 0
                    height: parent.height
                    color: Qt.rgba(VN.brandAccent.r, VN.brandAccent.g, VN.brandAccent.b, 0.2)
                    border.color: VN.brandAccent
                }
            }
            Text {
                text: "No readings in this interval."
                textFormat: Text.PlainText
                visible: !usage.graphState.plotHasReadings(plot.index)
                color: VN.muted
                font.pixelSize: 12
            }
            Text {
                objectName: "history-chart-statistics-" + plot.index
                width: parent.width
                text: usage.graphState.statisticsText(plot.index)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: VN.muted
                font.pixelSize: 11
                ToolTip.text: "Minimum, sample average and maximum of recorded readings in the visible interval. Missing readings are left blank."
            }
        }
    }

    function openInterval() {
        intervalDialog.formState = usage.graphState.openInterval()
        if (intervalDialog.formState)
            intervalDialog.open()
    }

    HistoryGraphIntervalDialog {
        id: intervalDialog
        onApplyRequested: {
            if (usage.graphState.applyInterval(formState))
                close()
        }
    }
}
