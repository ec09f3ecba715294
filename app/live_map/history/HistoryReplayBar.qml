import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistory
import Vantorel.LiveMapHistoryReplay

// The full replay bar under the map: the selected range, the banded timeline between its two
// clocks, the strip of filtered events, the legend, the transport with its switches, then the
// jumps to a time and between events. Every value is read from the replay's toolbar state.
Rectangle {
    id: bar

    required property HistoryReplayLink link
    property real textScale: 1
    readonly property HistoryReplayToolbarState toolbar: link.toolbar
    readonly property real clockWidth: 66 * textScale

    objectName: "history-replay-bar"
    implicitHeight: content.implicitHeight + 16
    color: "#1B2128"

    component Clock: Text {
        id: clock

        property string tip: ""
        readonly property alias hovered: clockHover.hovered

        width: bar.clockWidth
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        color: "#E5E7EB"
        font.pixelSize: bar.VN.small.pixelSize

        HoverHandler {
            id: clockHover
        }
        HistoryToolTip {
            visible: clock.hovered && clock.tip !== ""
            text: clock.tip
        }
    }

    component Chip: Rectangle {
        id: chip

        required property string label
        property bool selected: false
        signal toggled()

        implicitWidth: chipText.implicitWidth + 28
        implicitHeight: 32
        radius: 16
        color: selected ? "#4D2F81B7" : "#1AFFFFFF"
        border.color: selected ? "#2F81B7" : "#33FFFFFF"
        Accessible.role: Accessible.CheckBox
        Accessible.name: label
        Accessible.checkable: true
        Accessible.checked: selected
        Accessible.onToggleAction: chip.toggled()
        Accessible.onPressAction: chip.toggled()

        Text {
            id: chipText

            anchors.centerIn: parent
            text: chip.label
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: chip.VN.small.pixelSize
        }
        TapHandler {
            onTapped: chip.toggled()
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
            elide: Text.ElideRight
            color: "#CCFFFFFF"
            font.pixelSize: bar.VN.small.pixelSize
        }

        Item {
            width: parent.width
            height: 28

            Clock {
                objectName: "history-replay-start-clock"
                anchors.verticalCenter: parent.verticalCenter
                text: bar.toolbar.startClock
                // Read only while shown: the start clock's tooltip changes on every tick.
                tip: hovered ? bar.toolbar.startTooltip : ""
            }
            Slider {
                id: slider

                objectName: "history-replay-timeline"
                x: bar.clockWidth
                width: parent.width - 2 * bar.clockWidth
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
                background: Rectangle {
                    id: track

                    x: slider.leftPadding
                    y: (slider.height - 8) / 2
                    width: slider.availableWidth
                    height: 8
                    radius: 4
                    color: "#374151"
                    clip: true

                    HistoryReplayTrackBands {
                        anchors.fill: parent
                        toolbar: bar.toolbar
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
            Clock {
                objectName: "history-replay-end-clock"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                text: bar.toolbar.endClock
                tip: bar.toolbar.endTooltip
            }
        }

        // Lined up with the slider: inset by a clock and a gap on both sides.
        Loader {
            active: bar.link.eventStrip !== null
            visible: active
            x: bar.clockWidth + 12
            width: parent.width - 2 * (bar.clockWidth + 12)
            height: active ? 20 : 0
            sourceComponent: HistoryEventStrip {
                events: bar.link.eventStrip
            }
        }

        HistoryReplayLegend {
            width: parent.width
            toolbar: bar.toolbar
        }

        Flickable {
            id: transportScroll

            width: parent.width
            height: transport.height
            contentWidth: transport.width
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentWidth > width
            clip: true

            Row {
                id: transport

                x: Math.max(0, (transportScroll.width - width) / 2)
                spacing: 12

                HistoryIconButton {
                    objectName: "history-replay-restart"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "replay"
                    tip: "Restart replay"
                    onClicked: bar.toolbar.restart()
                }
                HistoryIconButton {
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "skip_previous"
                    tip: "Previous record"
                    onClicked: bar.toolbar.stepBackward()
                }
                HistoryTextButton {
                    objectName: "history-replay-play"
                    anchors.verticalCenter: parent.verticalCenter
                    filled: true
                    icon: bar.toolbar.playing ? "pause" : "play_arrow"
                    label: bar.toolbar.playLabel
                    onClicked: bar.toolbar.togglePlay()
                }
                HistoryIconButton {
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "skip_next"
                    tip: "Next record"
                    onClicked: bar.toolbar.stepForward()
                }
                ComboBox {
                    id: speed

                    objectName: "history-replay-speed"
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 84
                    flat: true
                    model: bar.toolbar.speedLabels
                    currentIndex: bar.toolbar.speedIndex
                    onActivated: (index) => bar.toolbar.chooseSpeed(index)
                    contentItem: Text {
                        leftPadding: 10
                        text: speed.displayText
                        textFormat: Text.PlainText
                        verticalAlignment: Text.AlignVCenter
                        color: "white"
                        font.pixelSize: 14
                    }
                }
                Chip {
                    anchors.verticalCenter: parent.verticalCenter
                    label: "Skip gaps"
                    selected: bar.toolbar.skipGaps
                    onToggled: bar.toolbar.toggleSkipGaps()
                }
                Chip {
                    objectName: "history-replay-loop"
                    anchors.verticalCenter: parent.verticalCenter
                    label: "Loop"
                    selected: bar.toolbar.loop
                    onToggled: bar.toolbar.toggleLoop()
                }
                Chip {
                    anchors.verticalCenter: parent.verticalCenter
                    label: "Follow"
                    selected: bar.toolbar.followMap
                    onToggled: bar.toolbar.toggleFollow()
                }
            }
        }

        Flickable {
            width: parent.width
            height: jumps.height
            contentWidth: jumps.width
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentWidth > width
            clip: true

            Row {
                id: jumps

                spacing: 12

                HistoryTextButton {
                    objectName: "history-replay-go-time"
                    icon: "schedule"
                    label: "Go to time"
                    onClicked: bar.link.openGoToTime()
                }
                HistoryTextButton {
                    objectName: "history-replay-previous-event"
                    icon: "first_page"
                    label: "Previous event"
                    enabled_: bar.link.previousEventEnabled
                    onClicked: bar.link.previousEvent()
                }
                HistoryTextButton {
                    objectName: "history-replay-next-event"
                    icon: "last_page"
                    label: "Next event"
                    enabled_: bar.link.nextEventEnabled
                    onClicked: bar.link.nextEvent()
                }
                HistoryTextButton {
                    objectName: "history-replay-full-history"
                    visible: bar.toolbar.rangeShown
                    icon: "clear"
                    label: "Full history"
                    onClicked: bar.link.showFullHistory()
                }
            }
        }
    }
}
