import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapGauges

// Meters and the tracker's own values as small cells on one card, one or two to a line; a tap
// opens the reading's live details.
VNCard {
    id: card

    required property QtObject panel
    // Lines kept across redraws: a message updates a cell's texts, it does not rebuild the card.
    readonly property QtObject lines: panel.compactLines
    readonly property real space: width - leftPadding - rightPadding
    readonly property color warningColour: "#B9770E"

    objectName: "compact-gauges"
    visible: lines.count > 0
    padding: 0

    onSpaceChanged: panel.setCompactWidth(space, 1)
    Component.onCompleted: panel.setCompactWidth(space, 1)

    function openDetails(key) {
        if (!card.panel.compactDetails.open(key))
            return
        const route = MapGlass.showSheet(card, card.detailsComponent, null, 0.85)
        GaugeViews.finishWith(route, card.panel.compactDetails, "close")
    }

    Component.onDestruction: panel.compactDetails.pause()

    readonly property Component detailsComponent: Component {
        GaugeDetailsView { sheet: card.panel.compactDetails; warningColour: card.warningColour }
    }

    component Cell: Item {
        id: cell
        required property GaugeReading reading
        readonly property color valueColour: reading.warning ? card.warningColour
            : reading.muted ? card.VN.muted : card.VN.ink
        objectName: "compact-gauge-" + reading.key
        implicitHeight: Math.max(66, content.implicitHeight + 16)
        Accessible.role: Accessible.Button
        Accessible.name: reading.description
        TapHandler { onTapped: card.openDetails(cell.reading.key) }
        ColumnLayout {
            id: content
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 5
                VNIcon { name: cell.reading.icon; size: 16; color: cell.valueColour }
                Text {
                    Layout.fillWidth: true
                    text: cell.reading.shortLabel
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: card.VN.muted
                }
                VNIcon {
                    objectName: "compact-gauge-warning-" + cell.reading.key
                    visible: cell.reading.warning
                    Layout.leftMargin: 4
                    name: "warning"
                    size: 12
                    color: card.warningColour
                    HoverHandler { id: warningHover }
                    GaugeToolTip { shown: warningHover.hovered; text: "Warning reading. Tap for details." }
                }
                VNIcon {
                    objectName: "compact-gauge-state-" + cell.reading.key
                    visible: cell.reading.clockTooltip !== ""
                    Layout.leftMargin: 4
                    name: "schedule"
                    size: 12
                    color: card.VN.muted
                    HoverHandler { id: clockHover }
                    GaugeToolTip { shown: clockHover.hovered; text: cell.reading.clockTooltip }
                }
            }
            Item {
                Layout.fillWidth: true
                implicitHeight: line.height
                Row {
                    id: line
                    spacing: 4
                    transformOrigin: Item.Left
                    scale: width > 0 ? Math.min(1, parent.width / width) : 1
                    Text {
                        id: value
                        objectName: "compact-gauge-value-" + cell.reading.key
                        text: cell.reading.usable ? cell.reading.display : "No reading"
                        textFormat: Text.PlainText
                        font.pixelSize: cell.reading.usable ? 19 : 15
                        font.weight: cell.reading.usable ? Font.DemiBold : Font.Normal
                        color: cell.reading.usable ? cell.valueColour : card.VN.muted
                    }
                    Text {
                        visible: cell.reading.usable && cell.reading.unit !== ""
                        anchors.baseline: value.baseline
                        text: cell.reading.unit
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: card.VN.muted
                    }
                }
            }
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 0
        Repeater {
            model: card.lines
            delegate: ColumnLayout {
                id: line
                required property GaugeReading first
                required property GaugeReading second
                required property bool full
                required property int index
                Layout.fillWidth: true
                spacing: 0
                Rectangle {
                    visible: line.index > 0
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    implicitHeight: 1
                    color: card.VN.border
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Cell {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.fillHeight: true
                        reading: line.first
                    }
                    Rectangle {
                        visible: !line.full
                        Layout.fillHeight: true
                        Layout.topMargin: 12
                        Layout.bottomMargin: 12
                        implicitWidth: 1
                        color: line.second ? card.VN.border : "transparent"
                    }
                    Loader {
                        visible: !line.full
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.fillHeight: true
                        active: line.second !== null
                        sourceComponent: Cell { reading: line.second }
                    }
                }
            }
        }
    }
}
