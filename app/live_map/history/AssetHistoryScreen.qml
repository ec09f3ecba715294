import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapHistory
import Vantorel.LiveMapHistoryReplay
import Vantorel.LiveMapHistoryGraph

// One asset's history in its own dark frame: the app bar, then the narrow layout (header, view
// tabs, map and the view's area) or the wide workspace (toolbar, rail or selector, the view's
// area as inspector, the map column). The map and the view's area are made once and move
// between the layouts' slots, so they keep their state. Platform text is plain text.
Rectangle {
    id: root

    required property var workspace
    readonly property var screen: workspace.screen
    readonly property bool shown: visible && width > 0 && height > 0
    // For the screen's other parts: where the replay controls and the map's cards go.
    readonly property alias replaySlot: replaySlot
    readonly property alias mapOverlaySlot: mapOverlaySlot
    readonly property alias map: map
    readonly property alias replay: replayLink
    readonly property alias bookmarks: bookmarkFlow
    readonly property alias exports: exportMenu
    readonly property alias compare: compareFlow
    // Opens a pre-start's answers, for the operator sign-ins of the views.
    readonly property alias prestartAnswers: prestartAnswers
    property real textScale: 1

    objectName: "history-screen"
    color: "#20262D"

    onShownChanged: root.screen.setTickerEnabled(root.shown)
    Component.onCompleted: root.screen.setTickerEnabled(root.shown)

    // The screen itself takes the keyboard focus, so no field or divider keeps it across the
    // data list's change of width.
    Connections {
        target: root.screen

        function onFocusReleaseRequested() {
            root.forceActiveFocus()
        }
    }

    HistoryScreenLayout {
        id: layout

        bodyWidth: body.width
        bodyHeight: body.height
        windowWidth: root.Window.window ? root.Window.window.width : root.width
        textScale: root.textScale
        panel: root.screen.panelName
        assetLabel: root.screen.assetLabel
        graphExpanded: root.screen.graphExpanded
        dataListExpanded: root.screen.dataListExpanded
        dataListShare: root.screen.dataListShare
        canPlay: replayLink.toolbar !== null && replayLink.toolbar.shown
    }

    // ---- app bar -------------------------------------------------------------------------------
    Item {
        id: appBar

        objectName: "history-app-bar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 52

        // While the graph or the data list fills the screen, this gives the map back.
        HistoryIconButton {
            id: collapseButton

            objectName: "history-collapse"
            visible: layout.collapseText !== ""
            anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
            icon: "close_fullscreen"
            tip: layout.collapseText
            onClicked: root.screen.collapseFullScreen()
        }
        Rectangle {
            id: closeButton

            objectName: "history-close"
            visible: root.screen.closable && !collapseButton.visible
            anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
            width: closeRow.implicitWidth + 16
            height: 36
            radius: 8
            color: closeHover.hovered ? "#303A43" : "transparent"
            Accessible.role: Accessible.Button
            Accessible.name: "Close history"
            Accessible.onPressAction: root.screen.close()

            Row {
                id: closeRow

                anchors.centerIn: parent
                spacing: 4

                VNIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "arrow_back"
                    size: 20
                    color: "white"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Close history"
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 14
                }
            }
            HoverHandler {
                id: closeHover
            }
            TapHandler {
                onTapped: root.screen.close()
            }
        }

        Row {
            id: title

            anchors {
                left: collapseButton.visible ? collapseButton.right : closeButton.visible ? closeButton.right : parent.left
                leftMargin: 12
                right: refresh.left
                rightMargin: 12
                verticalCenter: parent.verticalCenter
            }
            spacing: 12

            Text {
                id: titleLabel

                objectName: "history-title-label"
                visible: layout.titleLabel !== ""
                width: Math.min(implicitWidth, title.width - titleText.implicitWidth - title.spacing)
                anchors.verticalCenter: parent.verticalCenter
                text: layout.titleLabel
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "white"
                font.pixelSize: 17
                font.weight: Font.DemiBold

                HoverHandler {
                    id: labelHover
                }
                HistoryToolTip {
                    visible: labelHover.hovered && titleLabel.truncated
                    text: layout.titleLabel
                }
            }
            Text {
                id: titleText

                objectName: "history-title"
                anchors.verticalCenter: parent.verticalCenter
                text: layout.titleText
                textFormat: Text.PlainText
                color: titleLabel.visible ? "#CCFFFFFF" : "white"
                font.pixelSize: titleLabel.visible ? root.VN.small.pixelSize : 17
                font.weight: titleLabel.visible ? Font.Normal : Font.DemiBold
            }
        }

        Rectangle {
            id: refresh

            objectName: "history-refresh"
            readonly property bool enabled_: !root.screen.loading

            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            width: 36
            height: 36
            radius: 18
            color: refreshHover.hovered && enabled_ ? "#303A43" : "transparent"
            opacity: enabled_ ? 1 : 0.4
            Accessible.role: Accessible.Button
            Accessible.name: "Refresh history"
            Accessible.onPressAction: if (refresh.enabled_) root.screen.reload()

            VNIcon {
                anchors.centerIn: parent
                name: "refresh"
                size: 22
                color: "white"
            }
            HoverHandler {
                id: refreshHover
            }
            TapHandler {
                enabled: refresh.enabled_
                onTapped: root.screen.reload()
            }
            HistoryToolTip {
                visible: refreshHover.hovered
                text: "Refresh history"
            }
        }
    }

    // ---- body ----------------------------------------------------------------------------------
    Item {
        id: body

        anchors { left: parent.left; right: parent.right; top: appBar.bottom; bottom: parent.bottom }

        // The expanded graph fills the body; the layouts stay behind it, hidden.
        Item {
            id: graphBody

            objectName: "history-graph-expanded"
            visible: root.screen.graphExpanded
            anchors { fill: parent; margins: 8 }
        }

        // The wide workspace.
        Item {
            id: wide

            objectName: "history-analysis-workspace"
            visible: layout.wide && !root.screen.graphExpanded
            anchors.fill: parent

            Rectangle {
                id: toolbar

                objectName: "history-workspace-toolbar"
                anchors { left: parent.left; right: parent.right; top: parent.top }
                // The actions go under the day and range when both do not fit on one line (the
                // workspace beside an open menu).
                readonly property bool twoLines: width < 12 + 430 + 16 + toolbarActions.width + 12
                height: twoLines ? 92 : 48
                color: "transparent"

                // Made only for the layout shown, so each control's identifier names one item.
                Loader {
                    active: layout.wide
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    y: (48 - height) / 2
                    width: 430
                    sourceComponent: HistoryDateControls {
                        wide: true
                        controls: root.screen.dateControls
                    }
                }
                Loader {
                    id: toolbarActions

                    active: layout.wide
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    y: (toolbar.twoLines ? 44 : 0) + (48 - height) / 2
                    sourceComponent: Row {
                        spacing: 8

                        HistoryEventsToggle {
                            anchors.verticalCenter: parent.verticalCenter
                            controls: eventControls
                        }
                        HistoryBookmarksButton {
                            flow: bookmarkFlow
                        }
                        HistoryCompareButton {
                            flow: compareFlow
                        }
                        HistoryExportButton {
                            exports: exportMenu
                        }
                        HistoryMarkersMenu {
                            screen: root.screen
                        }
                    }
                }
                Rectangle {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                    height: 1
                    color: "#33FFFFFF"
                }
            }
            ProgressBar {
                id: wideStrip

                anchors { left: parent.left; right: parent.right; top: toolbar.bottom }
                height: 3
                indeterminate: true
                // The load, then the views' own work over the history.
                visible: root.screen.loading || root.screen.progressText !== ""
            }

            Loader {
                id: railLoader

                active: layout.rail
                visible: active
                anchors { left: parent.left; top: toolbar.bottom; topMargin: 3; bottom: parent.bottom }
                width: active ? layout.railWidth : 0
                sourceComponent: HistoryAnalysisRail {
                    views: layout.views
                    current: root.screen.panelName
                    onChosen: (name) => root.screen.selectPanelNamed(name)
                }
            }

            Component {
                id: viewSelector

                HistoryViewSelector {
                    views: layout.views
                    current: root.screen.panelName
                    currentLabel: layout.panelLabel
                    currentIcon: layout.panelIcon
                    onChosen: (name) => root.screen.selectPanelNamed(name)
                }
            }

            Item {
                id: inspector

                objectName: "history-desktop-inspector"
                visible: !layout.usageDock
                anchors {
                    left: railLoader.right; top: toolbar.bottom; topMargin: 3
                    bottom: layout.dataListWorkspace ? wideReplaySlot.top : parent.bottom
                }
                width: layout.dataListWorkspace ? layout.dataListWidth : layout.inspectorWidth

                Loader {
                    id: selectorLoader

                    active: layout.wide && !layout.rail && !layout.usageDock
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: active ? 8 : 0 }
                    height: active ? 40 : 0
                    sourceComponent: viewSelector
                }
                Loader {
                    id: wideEvents

                    active: layout.wide && !layout.usageDock && eventControls.shown
                    anchors { left: parent.left; right: parent.right; top: selectorLoader.bottom; margins: active ? 8 : 0 }
                    height: active ? implicitHeight : 0
                    sourceComponent: HistoryEventPanel {
                        controls: eventControls
                    }
                }
                Item {
                    id: widePanelSlot

                    anchors { left: parent.left; right: parent.right; top: wideEvents.bottom; bottom: parent.bottom }
                }
            }
            Rectangle {
                id: divider

                visible: !layout.dataListWorkspace && !layout.usageDock
                anchors { left: inspector.right; top: toolbar.bottom; bottom: parent.bottom }
                width: visible ? 1 : 0
                color: "#33FFFFFF"
            }
            // The data list's divider: arrow keys step the split, Home and a double tap reset it,
            // a drag moves it.
            Rectangle {
                id: listDivider

                readonly property string shownText: Math.round(layout.dataListShown * 100) + "%"

                objectName: "history-data-list-divider"
                visible: layout.dataListWorkspace && !layout.dataListFullWidth
                anchors { left: inspector.right; top: toolbar.bottom; topMargin: 3; bottom: wideReplaySlot.top }
                width: visible ? 14 : 0
                activeFocusOnTab: visible
                color: activeFocus ? Qt.rgba(root.VN.accent.r, root.VN.accent.g, root.VN.accent.b, 0.25) : "transparent"
                Accessible.role: Accessible.Slider
                Accessible.name: "Data list width"
                Accessible.description: listDivider.shownText

                Rectangle {
                    anchors.centerIn: parent
                    width: 3
                    height: 42
                    radius: 1.5
                    color: root.VN.muted
                }
                Keys.onPressed: (event) => {
                    const key = event.key === Qt.Key_Left ? "left" : event.key === Qt.Key_Right ? "right"
                        : event.key === Qt.Key_Home ? "home" : ""
                    if (key === "")
                        return
                    root.screen.setDataListShare(layout.dataListShareForKey(key))
                    event.accepted = true
                }
                HoverHandler {
                    id: dividerHover

                    cursorShape: Qt.SplitHCursor
                }
                TapHandler {
                    onTapped: listDivider.forceActiveFocus()
                    onDoubleTapped: root.screen.setDataListShare(layout.dataListShareForKey("home"))
                }
                DragHandler {
                    id: dividerDrag

                    property real lastX: 0

                    target: null
                    xAxis.enabled: true
                    yAxis.enabled: false
                    onActiveChanged: {
                        lastX = 0
                        if (active)
                            listDivider.forceActiveFocus()
                    }
                    onTranslationChanged: {
                        const dx = translation.x - lastX
                        lastX = translation.x
                        root.screen.setDataListShare(layout.dataListShareDragged(dx))
                    }
                }
                HistoryToolTip {
                    visible: dividerHover.hovered && !dividerDrag.active
                    text: "Resize data list · Arrow keys adjust · Home resets"
                }
            }
            Item {
                id: wideMapSlot

                objectName: "history-desktop-map"
                visible: !layout.dataListFullWidth && !layout.usageDock
                anchors { left: layout.dataListWorkspace ? listDivider.right : divider.right; right: parent.right; top: toolbar.bottom; topMargin: 3; bottom: wideReplaySlot.top }
            }
            Item {
                id: wideReplaySlot

                anchors {
                    left: layout.dataListWorkspace ? railLoader.right : divider.right
                    right: parent.right; bottom: parent.bottom
                }
                height: replaySlot.implicitHeight
            }

            // The usage graph's workspace: the selector, then the dock with the replay controls
            // below it, scrolling once the space is lower than the dock needs.
            Item {
                objectName: "history-usage-workspace"
                visible: layout.usageDock
                anchors { left: railLoader.right; right: parent.right; top: toolbar.bottom; topMargin: 3; bottom: parent.bottom }

                Loader {
                    id: usageSelector

                    active: layout.wide && !layout.rail && layout.usageDock
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: active ? 8 : 0 }
                    height: active ? 40 : 0
                    sourceComponent: viewSelector
                }
                // The usage graph has no inspector column: its event filters sit over the dock.
                Loader {
                    id: usageEvents

                    active: layout.wide && layout.usageDock && eventControls.shown
                    anchors { left: parent.left; right: parent.right; top: usageSelector.bottom; margins: active ? 8 : 0 }
                    height: active ? implicitHeight : 0
                    sourceComponent: HistoryEventPanel {
                        controls: eventControls
                    }
                }
                Flickable {
                    id: usageScroll

                    objectName: "history-map-workspace-scroll"
                    anchors { left: parent.left; right: parent.right; top: usageEvents.bottom; bottom: parent.bottom }
                    contentWidth: width
                    contentHeight: Math.max(height, layout.usageWorkspaceMinHeight)
                    interactive: contentHeight > height
                    boundsBehavior: Flickable.StopAtBounds
                    flickableDirection: Flickable.VerticalFlick
                    clip: true
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

                    Item {
                        id: wideDockSlot

                        width: usageScroll.width
                        height: usageScroll.contentHeight - usageReplaySlot.height
                    }
                    Item {
                        id: usageReplaySlot

                        y: wideDockSlot.height
                        width: usageScroll.width
                        height: replaySlot.implicitHeight
                    }
                }
            }
        }

        // The narrow layout: the header fixed over the content when roomy, else everything,
        // header included, scrolling as one column with the map and the view's area in boxes.
        Flickable {
            id: narrow

            objectName: "history-narrow"
            visible: !layout.wide && !root.screen.graphExpanded
            anchors.fill: parent
            contentWidth: width
            contentHeight: layout.narrowScrolls
                ? header.height + narrowStrip.anchors.topMargin + narrowStrip.height + 680 + narrowReplaySlot.height
                : height
            interactive: layout.narrowScrolls
            onInteractiveChanged: if (!interactive) contentY = 0
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.VerticalFlick
            clip: true

            Column {
                id: header

                anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 12; rightMargin: 12 }
                spacing: 6

                Text {
                    objectName: "history-asset-heading"
                    width: parent.width
                    text: root.screen.assetLabel
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: root.VN.heading.pixelSize
                    font.weight: root.VN.heading.weight
                }
                Loader {
                    active: !layout.wide
                    width: parent.width
                    sourceComponent: HistoryDateControls {
                        controls: root.screen.dateControls
                    }
                }
                // Each action row scrolls sideways once it is wider than the screen.
                Loader {
                    active: !layout.wide
                    width: parent.width
                    sourceComponent: HistoryActionRow {
                        objectName: "history-actions"

                        HistoryRangePill {
                            controls: root.screen.dateControls
                        }
                        HistoryExportButton {
                            exports: exportMenu
                        }
                        HistoryMarkersChip {
                            anchors.verticalCenter: parent.verticalCenter
                            screen: root.screen
                        }
                    }
                }
                Loader {
                    active: !layout.wide
                    width: parent.width
                    sourceComponent: HistoryActionRow {
                        objectName: "history-investigation-actions"

                        HistoryEventsToggle {
                            anchors.verticalCenter: parent.verticalCenter
                            controls: eventControls
                        }
                        HistoryBookmarksButton {
                            flow: bookmarkFlow
                        }
                        HistoryCompareButton {
                            flow: compareFlow
                        }
                    }
                }
                Loader {
                    active: !layout.wide && eventControls.shown
                    width: parent.width
                    sourceComponent: HistoryEventPanel {
                        controls: eventControls
                    }
                }
                Loader {
                    active: !layout.wide
                    width: parent.width
                    height: active ? 40 : 0
                    sourceComponent: HistoryViewTabs {
                        views: layout.views
                        current: root.screen.panelName
                        onChosen: (name) => root.screen.selectPanelNamed(name)
                    }
                }
            }
            ProgressBar {
                id: narrowStrip

                anchors { left: parent.left; right: parent.right; top: header.bottom; topMargin: 4 }
                height: 3
                indeterminate: true
                // The load, then the views' own work over the history.
                visible: root.screen.loading || root.screen.progressText !== ""
            }
            Item {
                id: narrowContent

                readonly property bool landscape: width > height && !layout.narrowScrolls

                anchors { left: parent.left; right: parent.right; top: narrowStrip.bottom; bottom: narrowReplaySlot.top }

                Item {
                    id: narrowMapSlot

                    visible: !layout.dataListFullWidth && !layout.usageDock
                    x: 0
                    y: 0
                    width: narrowContent.landscape ? narrowContent.width * 6 / 11 : narrowContent.width
                    height: layout.narrowScrolls ? 260
                        : narrowContent.landscape ? narrowContent.height : narrowContent.height * 6 / 11
                }
                Item {
                    id: narrowPanelSlot

                    x: layout.dataListFullWidth || !narrowContent.landscape ? 0 : narrowMapSlot.width
                    y: layout.dataListFullWidth || narrowContent.landscape ? 0 : narrowMapSlot.height
                    width: narrowContent.width - x
                    height: narrowContent.height - y
                }
                Item {
                    id: narrowDockSlot

                    anchors.fill: parent
                }
            }
            Item {
                id: narrowReplaySlot

                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: replaySlot.implicitHeight
            }
        }
    }

    // ---- the parts that move between the slots ---------------------------------------------------
    // The usage graph view: the map over the view's area, split by a divider; the graph's share
    // lives on the screen, so it outlasts relayouts and reloads.
    HistoryGraphDock {
        id: usageDock

        parent: layout.wide ? wideDockSlot : narrowDockSlot
        anchors.fill: parent
        visible: layout.usageDock
        fraction: root.screen.graphShare
        minMapHeight: layout.dockMinMapHeight
        minGraphHeight: layout.dockMinGraphHeight
        onFractionReported: (value) => root.screen.setGraphShare(value)
    }
    Item {
        id: mapArea

        parent: layout.usageDock ? usageDock.mapArea : layout.wide ? wideMapSlot : narrowMapSlot
        anchors.fill: parent
        clip: true
        // Hidden behind the graph or the data list, the map keeps its camera and takes no input.
        enabled: !layout.mapHidden

        MapView {
            id: map

            objectName: "history-map"
            anchors.fill: parent
            backgroundColor: "#2B3138"
            Component.onCompleted: {
                const camera = root.screen.initialCamera
                moveTo(camera.latitude, camera.longitude, camera.zoom)
            }
        }
        MapBasemap {
            map: map
            tileToken: root.screen.tileToken
            platformOrigin: root.screen.platformOrigin
            darkTheme: root.screen.darkMap
            satellite: root.screen.satellite
            mapboxStyle: root.screen.mapboxStyle
        }
        HistoryMapLink {
            id: mapLink

            screen: root.screen
            map: map
            replay: replayLink
        }
        HistoryMapMarks {
            map: map
            marks: marksState
        }
        HistoryMapMarksState {
            id: marksState

            objectName: "history-map-marks-state"
            mapLink: mapLink
        }
        HistoryRouteInspector {
            id: inspectorState

            screen: root.screen
            mapLink: mapLink
        }
        HistoryRouteRecordCard {
            inspector: inspectorState
            bookmarks: bookmarkFlow
        }
        Rectangle {
            objectName: "history-tile-failure"
            visible: root.screen.tileFailureShown
            anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 8; topMargin: 8; rightMargin: 72 }
            height: tileText.implicitHeight + 20
            radius: 12
            color: "#E620262D"

            Text {
                id: tileText

                anchors { fill: parent; margins: 10 }
                text: "Map tiles could not load. Locations are still available in the list."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "white"
                font.pixelSize: 13
            }
        }
        HistoryMapAttribution {
            marks: marksState
        }
        Item {
            id: mapOverlaySlot

            anchors.fill: parent
        }
    }

    HistoryPanelArea {
        id: panelArea

        parent: root.screen.graphExpanded ? graphBody : layout.usageDock ? usageDock.graphArea
            : layout.wide ? widePanelSlot : narrowPanelSlot
        anchors.fill: parent
        screen: root.screen
        label: layout.panelLabel
        link: replayLink
        prestart: prestartAnswers
    }

    HistoryPrestartAnswers {
        id: prestartAnswers

        screen: root.screen
        host: root
    }
    HistoryRangeDialog {
        controls: root.screen.dateControls
    }
    HistoryGoToTimeDialog {
        link: replayLink
    }
    HistoryTimePickerPopup {
        controls: root.screen.dateControls
    }
    HistoryDayPickerPopup {
        picker: root.screen.dateControls.dayPicker
    }
    HistoryBookmarksDialog {
        flow: bookmarkFlow
    }
    HistoryExportEmailDialog {
        exports: exportMenu
    }
    HistoryMessageBar {
        messages: root.screen.messageBar
    }
    HistoryCompareOverlay {
        anchors.fill: parent
        z: 10
        flow: compareFlow
    }

    Item {
        id: replaySlot

        objectName: "history-replay-slot"
        parent: !layout.wide ? narrowReplaySlot : layout.usageDock ? usageReplaySlot : wideReplaySlot
        anchors.fill: parent
        implicitHeight: childrenRect.height

        HistoryReplayLink {
            id: replayLink

            screen: root.screen
            mapLink: mapLink
            compactAsked: layout.replayCompactAsked
        }
        HistoryEventControls {
            id: eventControls

            link: replayLink
        }
        HistoryBookmarkFlow {
            id: bookmarkFlow

            link: replayLink
        }
        HistoryCompareFlow {
            id: compareFlow

            link: replayLink
        }
        HistoryExportMenu {
            id: exportMenu

            link: replayLink
            tripsStops: panelArea.tripsStops
        }
        // The full bar, or the compact toolbar where the layout asks for it and under the graph.
        Loader {
            width: parent.width
            active: replayLink.toolbar !== null && replayLink.barShown
            sourceComponent: replayLink.compact ? compactBar : fullBar
        }
        Component {
            id: fullBar

            HistoryReplayBar {
                link: replayLink
                textScale: root.textScale
            }
        }
        Component {
            id: compactBar

            HistoryReplayToolbar {
                toolbar: replayLink.toolbar
                eventStrip: replayLink.eventStrip
                textScale: root.textScale
                previousEventEnabled: replayLink.previousEventEnabled
                nextEventEnabled: replayLink.nextEventEnabled
                fullHistoryEnabled: replayLink.fullHistoryEnabled
                onPreviousEventRequested: replayLink.previousEvent()
                onNextEventRequested: replayLink.nextEvent()
                onFullHistoryRequested: replayLink.showFullHistory()
                onGoToTimeRequested: replayLink.openGoToTime()
            }
        }
    }
}
