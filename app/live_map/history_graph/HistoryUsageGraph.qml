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
    readonly property real textScale: VN.body.pixelSize / 14
    // The screen's full-screen graph: whether it is on, and the function that flips it; without
    // a function the expand button is disabled.
    property bool expanded: false
    property var toggleExpanded: null
    // Text on the graph's own ground; a host on a dark frame hands lighter ones.
    property color ink: VN.ink
    property color muted: VN.mutedOnCard
    readonly property bool roomy: graphState.roomy(width, height, textScale)
    // Expanded, the graph shares the window's height; else the plots share the panel's.
    readonly property real plotHeight: graphState.plotHeight(expanded, roomy, height, Window.height,
                                                             graphState.selectedSeries.length)

    Text {
        anchors.centerIn: parent
        visible: !usage.graphState.hasSeries
        text: "No numeric readings to graph in this range."
        textFormat: Text.PlainText
        color: usage.muted
    }

    // The first plot's reading header above the toolbar: fixed over the plots when the panel
    // has room, else the list's first rows, scrolled with the plots.
    Component {
        id: topBlock
        Column {
            spacing: 6
            ReadingHeader {
                index: 0
                modelData: usage.graphState.selectedSeries[0] ?? ""
            }
            Flow {
                objectName: "history-chart-toolbar"
                width: parent.width
                spacing: 2
                GraphButton {
                    objectName: "history-chart-mode"
                    text: usage.graphState.zoomMode ? "Select interval" : "Inspect"
                    iconName: usage.graphState.zoomMode ? "zoom_in_map" : "touch_app"
                    tip: "Graph interaction mode"
                    checkable: true
                    checked: usage.graphState.zoomMode
                    onToggled: usage.graphState.zoomMode = checked
                }
                GraphButton { objectName: "history-chart-zoom-out"; iconName: "zoom_out"; tip: "Zoom out"; enabled: !usage.graphState.fullRange; onClicked: usage.graphState.zoomOut() }
                GraphButton { objectName: "history-chart-zoom-in"; iconName: "zoom_in"; tip: "Zoom in"; onClicked: usage.graphState.zoomIn() }
                GraphButton { objectName: "history-chart-reset"; text: "Full range"; enabled: !usage.graphState.fullRange; onClicked: usage.graphState.showFullRange() }
                GraphButton { objectName: "history-chart-back"; iconName: "undo"; tip: "Undo interval change"; enabled: usage.graphState.canUndo; onClicked: usage.graphState.undo() }
                GraphButton { objectName: "history-chart-forward"; iconName: "redo"; tip: "Redo interval change"; enabled: usage.graphState.canRedo; onClicked: usage.graphState.redo() }
                GraphButton {
                    objectName: "history-chart-navigator"
                    text: "Navigator"
                    checkable: true
                    checked: usage.graphState.showNavigator
                    onToggled: usage.graphState.showNavigator = checked
                }
            }
        }
    }

    Loader {
        id: fixedTop
        objectName: "history-chart-top"
        active: usage.roomy && usage.graphState.hasSeries
        visible: active
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 12; rightMargin: 12; topMargin: 2 }
        height: active && item ? item.implicitHeight : 0
        sourceComponent: topBlock
        onLoaded: item.width = Qt.binding(() => fixedTop.width)
    }

    ListView {
        objectName: "history-chart-plots"
        anchors { left: parent.left; right: parent.right; top: fixedTop.visible ? fixedTop.bottom : parent.top; bottom: parent.bottom
                  leftMargin: 12; rightMargin: 12; bottomMargin: 8 }
        visible: usage.graphState.hasSeries
        spacing: 16
        clip: true
        header: Column {
            width: ListView.view.width
            spacing: 6
            Loader {
                active: !usage.roomy
                visible: active
                width: parent.width
                sourceComponent: topBlock
                onLoaded: item.width = Qt.binding(() => width)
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
                    color: usage.muted
                    font.pixelSize: 12
                }
                TapHandler { onTapped: usage.openInterval() }
            }
            Text {
                visible: usage.graphState.zoomMode
                text: "Drag across a graph to zoom all readings."
                textFormat: Text.PlainText
                color: usage.muted
                font.pixelSize: 12
                bottomPadding: 6
            }
            // The navigator: the loaded range, the visible window as a box between two thumbs.
            Column {
                id: navigator
                objectName: "history-chart-overview"
                readonly property HistoryGraphOverviewState strip: usage.graphState.overview
                readonly property bool live: strip !== null && strip.enabled
                visible: usage.graphState.showNavigator && strip !== null
                width: parent.width
                spacing: 2
                Text {
                    text: "Overview · " + VN.isolated(usage.graphState.selectedSeries[0] ?? "")
                    textFormat: Text.PlainText
                    color: usage.muted
                    font.pixelSize: 11
                }
                Item {
                    id: track
                    readonly property real trackWidth: Math.max(width - 48, 1)
                    // Bound to the window so every geometry call below follows it.
                    readonly property string shown: navigator.strip ? navigator.strip.intervalText : ""
                    width: parent.width
                    height: 64
                    HistoryChartItem {
                        id: overview
                        objectName: "history-graph-overview"
                        anchors.fill: parent
                        anchors.leftMargin: 24
                        anchors.rightMargin: 24
                        anchors.topMargin: 8
                        anchors.bottomMargin: 8
                        clip: true
                        graph: usage.graphState
                        overview: true
                        lineColour: VN.brandAccent
                        gridColour: VN.border
                    }
                    RangeSlider {
                        objectName: "history-chart-overview-range"
                        anchors.fill: parent
                        leftPadding: 24
                        rightPadding: 24
                        enabled: navigator.live
                        focusPolicy: Qt.NoFocus
                        Accessible.ignored: true
                        from: 0
                        to: 1
                        first.value: navigator.strip ? navigator.strip.startFraction : 0
                        second.value: navigator.strip ? navigator.strip.endFraction : 1
                        first.onPressedChanged: first.pressed ? navigator.strip.beginThumbDrag() : navigator.strip.endThumbDrag()
                        second.onPressedChanged: second.pressed ? navigator.strip.beginThumbDrag() : navigator.strip.endThumbDrag()
                        first.onMoved: navigator.strip.moveThumbs(first.value, second.value)
                        second.onMoved: navigator.strip.moveThumbs(first.value, second.value)
                        // A press near a thumb focuses its handle; it sees the press before the slider.
                        PointHandler {
                            enabled: navigator.live
                            onActiveChanged: {
                                if (!active)
                                    return
                                const target = navigator.strip.pressTarget(point.pressPosition.x, track.width)
                                if (target === HistoryGraphOverviewState.StartHandle)
                                    startHandle.forceActiveFocus()
                                else if (target === HistoryGraphOverviewState.EndHandle)
                                    endHandle.forceActiveFocus()
                            }
                        }
                    }
                    // Declared before the box for the traversal order start, end, box; drawn above it.
                    OverviewHandle {
                        id: startHandle
                        start: true
                        strip: navigator.strip
                        stripWidth: track.width
                        shown: track.shown
                        z: 2
                    }
                    OverviewHandle {
                        id: endHandle
                        start: false
                        strip: navigator.strip
                        stripWidth: track.width
                        shown: track.shown
                        z: 2
                    }
                    Item {
                        id: box
                        objectName: "history-chart-overview-selection"
                        readonly property var geometry: { track.shown; return navigator.strip ? navigator.strip.box(track.width) : [0, 0] }
                        x: geometry[0]
                        width: geometry[1]
                        y: 8
                        z: 1
                        height: parent.height - 16
                        activeFocusOnTab: navigator.live
                        Keys.onPressed: (event) => { event.accepted = navigator.live && navigator.strip.pressKey(HistoryGraphOverviewState.Box, event.key) }
                        HoverHandler { cursorShape: navigator.live ? Qt.OpenHandCursor : Qt.ArrowCursor }
                        DragHandler {
                            target: null
                            enabled: navigator.live
                            yAxis.enabled: false
                            onActiveChanged: {
                                if (active) {
                                    box.forceActiveFocus()
                                    navigator.strip.beginBoxDrag(centroid.scenePressPosition.x)
                                } else {
                                    navigator.strip.endBoxDrag()
                                }
                            }
                            onCentroidChanged: if (active) navigator.strip.dragBox(centroid.scenePosition.x, track.trackWidth)
                            onCanceled: navigator.strip.cancel()
                        }
                        Accessible.role: Accessible.Slider
                        Accessible.name: "Move visible graph interval"
                        Accessible.description: track.shown
                        Accessible.focusable: navigator.live
                        Accessible.onIncreaseAction: navigator.strip.stepTarget(HistoryGraphOverviewState.Box, 1)
                        Accessible.onDecreaseAction: navigator.strip.stepTarget(HistoryGraphOverviewState.Box, -1)
                    }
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
            // The first plot's header is in the top block.
            Loader {
                active: plot.index > 0
                width: parent.width
                sourceComponent: Component {
                    ReadingHeader {
                        index: plot.index
                        modelData: plot.modelData
                    }
                }
            }
            HistoryChartItem {
                objectName: plot.index === 0 ? "history-usage-chart" : "history-usage-chart-" + plot.index
                width: parent.width
                height: usage.plotHeight
                graph: usage.graphState
                plot: plot.index
                lineColour: usage.colours[plot.index]
                gridColour: VN.border
                Accessible.role: Accessible.Chart
                Accessible.name: { usage.graphState.seriesNames; usage.graphState.zoomMode; return usage.graphState.plotLabel(plot.modelData) }
                HoverHandler {
                    cursorShape: usage.graphState.zoomMode ? Qt.CrossCursor : Qt.PointingHandCursor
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
                objectName: "history-chart-empty-" + plot.index
                text: "No readings in this interval."
                textFormat: Text.PlainText
                visible: { usage.graphState.statistics; return !usage.graphState.plotHasReadings(plot.index) }
                color: usage.muted
                font.pixelSize: 12
            }
            Text {
                objectName: "history-chart-statistics-" + plot.index
                width: parent.width
                text: usage.graphState.statistics[plot.index] ?? ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: usage.muted
                font.pixelSize: 11
                ToolTip.text: "Minimum, sample average and maximum of recorded readings in the visible interval. Missing readings are left blank."
            }
        }
    }

    // The reading header: the series picker, the reading at the cursor, then Compare
    // (first plot only) and removal while more than one plot is shown.
    component ReadingHeader: GridLayout {
        id: header
        required property int index
        required property string modelData
        readonly property bool wide: width >= 680 * usage.textScale
        width: parent.width
        columns: wide ? 3 : 2
        columnSpacing: 12
        rowSpacing: 4
        ComboBox {
            id: picker
            objectName: header.index === 0 ? "history-chart-series" : "history-chart-series-" + header.index
            Layout.fillWidth: !header.wide
            Layout.preferredWidth: header.wide ? Math.min(0.3 * header.width, 240) : -1
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            flat: true
            model: { usage.graphState.selectedSeries; return usage.graphState.pickerItems(header.index) }
            currentIndex: model.indexOf(header.modelData)
            onActivated: (chosen) => usage.graphState.choosePlotSeries(header.index, model[chosen])
            font.pixelSize: 14
            font.weight: Font.DemiBold
            palette.dark: usage.ink // the open arrow
            contentItem: Text {
                leftPadding: 4
                text: picker.displayText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
                color: usage.ink
                font: picker.font
            }
            delegate: ItemDelegate {
                required property string modelData
                width: picker.width
                contentItem: Text {
                    text: modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: VN.ink // on the popup, which follows the theme
                }
            }
            popup.background: Rectangle { color: VN.materialTheme.dark ? "#242930" : "white"; border.color: VN.border }
        }
        Text {
            id: reading
            objectName: "history-chart-cursor-" + header.index
            Layout.fillWidth: true
            Layout.row: header.wide ? 0 : 1
            Layout.column: header.wide ? 1 : 0
            Layout.columnSpan: header.wide ? 1 : 2
            Layout.bottomMargin: header.wide ? 0 : 4
            text: usage.graphState.readings[header.index] ?? ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: usage.ink
            font.pixelSize: 12
        }
        Flow {
            Layout.row: 0
            Layout.column: header.wide ? 2 : 1
            spacing: 4
            GraphButton {
                objectName: "history-chart-add-comparison"
                visible: header.index === 0 && usage.graphState.canCompare
                outlined: false
                text: "Compare"
                iconName: "add"
                onClicked: usage.graphState.addComparison()
            }
            GraphButton {
                objectName: "history-chart-remove-" + header.index
                visible: usage.graphState.selectedSeries.length > 1
                outlined: false
                iconName: "close"
                tip: "Remove " + header.modelData + " graph"
                onClicked: usage.graphState.removePlot(header.index)
            }
            // The first plot's header offers the full-screen graph.
            Rectangle {
                id: expandGraph
                readonly property bool usable: typeof usage.toggleExpanded === "function"
                readonly property string tip: usage.expanded ? "Restore graph layout" : "Expand graph"
                objectName: "history-expand-graph"
                visible: header.index === 0
                width: 44
                height: 44
                radius: 22
                color: expandHover.hovered && usable ? Qt.alpha(usage.ink, 0.12) : "transparent"
                opacity: usable ? 1 : 0.4
                Accessible.role: Accessible.Button
                Accessible.name: tip
                Accessible.onPressAction: if (expandGraph.usable) usage.toggleExpanded()
                VNIcon {
                    anchors.centerIn: parent
                    name: usage.expanded ? "fullscreen_exit" : "fullscreen"
                    size: 22
                    color: usage.ink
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
    }

    // A toolbar button in the graph's inks, outlined unless it stands in a reading header.
    component GraphButton: VNTextButton {
        outlined: true
        ink: usage.ink
    }

    // A thumb's handle: focus, keys and the screen reader's steps for one edge of the window.
    component OverviewHandle: Item {
        id: handle
        required property bool start
        required property HistoryGraphOverviewState strip
        required property real stripWidth
        required property string shown
        readonly property bool live: strip !== null && strip.enabled
        readonly property int target: start ? HistoryGraphOverviewState.StartHandle : HistoryGraphOverviewState.EndHandle
        objectName: start ? "history-chart-overview-start" : "history-chart-overview-end"
        x: { shown; return strip ? strip.handleX(start, stripWidth) : 0 }
        y: 8
        width: 48
        height: 48
        activeFocusOnTab: live
        Keys.onPressed: (event) => { event.accepted = handle.live && handle.strip.pressKey(handle.target, event.key) }
        Rectangle {
            anchors.centerIn: parent
            width: 24
            height: 24
            radius: 12
            color: "transparent"
            border.width: 2
            border.color: VN.brandAccent
            visible: handle.activeFocus
        }
        Accessible.role: Accessible.Slider
        Accessible.name: start ? "Visible interval start" : "Visible interval end"
        Accessible.description: strip ? (start ? strip.startText : strip.endText) : ""
        Accessible.focusable: live
        Accessible.onIncreaseAction: strip.stepTarget(handle.target, 1)
        Accessible.onDecreaseAction: strip.stepTarget(handle.target, -1)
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
