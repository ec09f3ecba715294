import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistoryReplay

// The history screen's replay bar: transport, speed, the banded timeline with its clocks and
// event strip, the selected range and the options menu. Nothing shows while the replay cannot play.
Rectangle {
    id: bar
    objectName: "history-usage-replay"

    required property HistoryReplayToolbarState toolbar
    // The strip of filtered events under the slider; none hides it.
    property HistoryEventStripState eventStrip: null
    property real textScale: 1
    property bool previousEventEnabled: false
    property bool nextEventEnabled: false
    property bool fullHistoryEnabled: false

    signal goToTimeRequested()
    signal previousEventRequested()
    signal nextEventRequested()
    signal fullHistoryRequested()

    readonly property bool singleRow: toolbar.singleRow(width, textScale)
    readonly property real clockWidth: 66 * textScale

    visible: toolbar.shown
    implicitHeight: visible ? content.implicitHeight + 16 : 0
    color: "#111827"
    radius: 10

    component TransportButton: Item {
        id: transport
        property string icon: ""
        property string tooltip: ""
        signal activated()
        implicitWidth: 44
        implicitHeight: 44
        Accessible.role: Accessible.Button
        Accessible.name: tooltip
        Accessible.onPressAction: transport.activated()
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: "white"
            opacity: hover.hovered ? 0.1 : 0
        }
        VNIcon {
            anchors.centerIn: parent
            name: transport.icon
            size: 22
            color: "white"
        }
        HoverHandler { id: hover }
        TapHandler { onTapped: transport.activated() }
        ToolTip.visible: hover.hovered
        ToolTip.text: transport.tooltip
        ToolTip.delay: 500
    }

    component Clock: Text {
        property string tip: ""
        width: bar.clockWidth
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        color: "#E5E7EB"
        font.pixelSize: VN.small.pixelSize
        font.family: "monospace"
        HoverHandler { id: clockHover }
        ToolTip.visible: clockHover.hovered && tip !== ""
        ToolTip.text: tip
        ToolTip.delay: 500
    }

    Row {
        id: transportRow
        parent: controls
        x: bar.singleRow ? 0 : Math.max(0, (controls.width - controls.buttonsWidth) / 2)
        y: bar.singleRow ? (controls.height - height) / 2 : 0
        spacing: 4
        TransportButton {
            objectName: "history-replay-restart"
            icon: "replay"
            tooltip: "Restart replay"
            onActivated: bar.toolbar.restart()
        }
        TransportButton {
            objectName: "history-replay-previous-record"
            icon: "skip_previous"
            tooltip: "Previous record"
            onActivated: bar.toolbar.stepBackward()
        }
        Button {
            objectName: "history-replay-play"
            implicitHeight: 44
            text: bar.toolbar.playLabel
            onClicked: bar.toolbar.togglePlay()
            contentItem: Row {
                spacing: 6
                VNIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: bar.toolbar.playing ? "pause" : "play_arrow"
                    size: 20
                    color: "white"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: bar.toolbar.playLabel
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: VN.body.pixelSize
                }
            }
            background: Rectangle {
                radius: 8
                color: VN.accent
            }
        }
        TransportButton {
            objectName: "history-replay-next-record"
            icon: "skip_next"
            tooltip: "Next record"
            onActivated: bar.toolbar.stepForward()
        }
        ComboBox {
            objectName: "history-replay-speed"
            implicitHeight: 44
            implicitWidth: 84
            model: bar.toolbar.speedLabels
            currentIndex: bar.toolbar.speedIndex
            onActivated: (index) => bar.toolbar.chooseSpeed(index)
            ToolTip.visible: hovered
            ToolTip.text: "Replay speed"
            ToolTip.delay: 500
        }
    }

    Item {
        id: timeline
        parent: controls
        x: bar.singleRow ? transportRow.width + 12 : 0
        y: bar.singleRow ? (controls.height - height) / 2 : transportRow.height + 6
        width: bar.singleRow ? controls.width - transportRow.width - 12 - optionsButton.width : controls.width
        height: implicitHeight
        implicitHeight: wideTimeline ? Math.max(startClock.implicitHeight, 28) + stripSpace
                                     : startClock.implicitHeight + 28 + stripSpace
        readonly property bool wideTimeline: width >= 2 * bar.clockWidth + 100
        readonly property real stripSpace: bar.eventStrip ? 22 : 0

        Clock {
            id: startClock
            objectName: "history-replay-start-clock"
            x: 0
            y: timeline.wideTimeline ? (28 - implicitHeight) / 2 : 0
            horizontalAlignment: timeline.wideTimeline ? Text.AlignHCenter : Text.AlignLeft
            text: bar.toolbar.startClock
            tip: bar.toolbar.startTooltip
        }
        Clock {
            id: endClock
            objectName: "history-replay-end-clock"
            x: timeline.width - width
            y: startClock.y
            horizontalAlignment: timeline.wideTimeline ? Text.AlignHCenter : Text.AlignRight
            text: bar.toolbar.endClock
            tip: bar.toolbar.endTooltip
        }
        Slider {
            id: slider
            objectName: "history-replay-timeline"
            x: timeline.wideTimeline ? bar.clockWidth : 0
            y: timeline.wideTimeline ? 0 : startClock.implicitHeight
            width: timeline.wideTimeline ? timeline.width - 2 * bar.clockWidth : timeline.width
            height: 28
            from: 0
            to: 1
            value: bar.toolbar.progress
            leftPadding: 10
            rightPadding: 10
            live: true
            Accessible.name: bar.toolbar.spokenValue
            onPressedChanged: if (pressed) bar.toolbar.beginDrag()
            onMoved: bar.toolbar.dragTo(value)
            background: Item {
                x: slider.leftPadding
                y: (slider.height - 8) / 2
                width: slider.availableWidth
                height: 8
                Rectangle {
                    id: track
                    anchors.fill: parent
                    radius: 4
                    color: "#374151"
                    clip: true
                    HistoryReplayTrackBands {
                        anchors.fill: parent
                        toolbar: bar.toolbar
                        mirrored: bar.mirrored
                    }
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * slider.availableWidth - width / 2
                y: (slider.height - height) / 2
                width: 14
                height: 14
                radius: 7
                color: "white"
            }
        }
        Loader {
            active: bar.eventStrip !== null
            x: timeline.wideTimeline ? bar.clockWidth + 10 : 10
            y: slider.y + slider.height + 2
            width: timeline.wideTimeline ? timeline.width - 2 * (bar.clockWidth + 10) : timeline.width - 20
            height: 20
            sourceComponent: HistoryEventStrip {
                events: bar.eventStrip
            }
        }
    }

    readonly property bool mirrored: LayoutMirroring.enabled

    TransportButton {
        id: optionsButton
        parent: controls
        x: bar.singleRow ? controls.width - width : transportRow.x + transportRow.width + 4
        y: bar.singleRow ? (controls.height - height) / 2 : 0
        objectName: "history-replay-options"
        icon: "more_vert"
        tooltip: "Replay options and events"
        onActivated: optionsMenu.open()

        Menu {
            id: optionsMenu
            objectName: "history-replay-options-menu"
            y: optionsButton.height
            width: Math.min(340, Math.max(220, implicitWidth))
            MenuItem {
                objectName: "history-replay-skip-gaps"
                text: "Skip gaps"
                checkable: true
                checked: bar.toolbar.skipGaps
                onTriggered: bar.toolbar.toggleSkipGaps()
            }
            MenuItem {
                objectName: "history-replay-loop"
                text: "Loop"
                checkable: true
                checked: bar.toolbar.loop
                onTriggered: bar.toolbar.toggleLoop()
            }
            MenuItem {
                objectName: "history-replay-follow"
                text: "Follow map"
                checkable: true
                checked: bar.toolbar.followMap
                onTriggered: bar.toolbar.toggleFollow()
            }
            MenuSeparator {}
            MenuItem {
                objectName: "history-replay-go-time"
                text: "Go to time…"
                onTriggered: bar.goToTimeRequested()
            }
            MenuItem {
                objectName: "history-replay-previous-event"
                text: "Previous event"
                enabled: bar.previousEventEnabled
                onTriggered: bar.previousEventRequested()
            }
            MenuItem {
                objectName: "history-replay-next-event"
                text: "Next event"
                enabled: bar.nextEventEnabled
                onTriggered: bar.nextEventRequested()
            }
            MenuItem {
                objectName: "history-replay-full-history"
                text: "Full history"
                visible: bar.toolbar.rangeShown
                height: visible ? implicitHeight : 0
                enabled: bar.fullHistoryEnabled
                onTriggered: bar.fullHistoryRequested()
            }
            MenuSeparator {}
            MenuItem {
                objectName: "history-replay-legend"
                text: "Show activity legend"
                checkable: true
                checked: bar.toolbar.legendVisible
                onTriggered: bar.toolbar.toggleLegend()
            }
        }
    }

    Column {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
        spacing: 6

        Text {
            objectName: "history-replay-scope"
            visible: bar.toolbar.rangeShown
            width: parent.width
            text: bar.toolbar.rangeLine
            textFormat: Text.PlainText
            color: "#E5E7EB"
            font.pixelSize: VN.small.pixelSize
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            HoverHandler { id: scopeHover }
            ToolTip.visible: scopeHover.hovered
            ToolTip.text: bar.toolbar.rangeLine
            ToolTip.delay: 500
        }

        // One row when there is room; else the buttons centred over the timeline.
        Item {
            id: controls
            objectName: bar.singleRow ? "history-replay-single-row" : "history-replay-two-lines"
            width: parent.width
            readonly property real buttonsWidth: transportRow.width + 4 + optionsButton.width
            height: bar.singleRow ? Math.max(transportRow.height, timeline.implicitHeight)
                                  : transportRow.height + 6 + timeline.implicitHeight
        }

        HistoryReplayLegend {
            objectName: "history-replay-legend-strip"
            visible: bar.toolbar.legendVisible
            width: parent.width
            toolbar: bar.toolbar
        }
    }
}
