import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapGauges

// The main readings as tiles of one size in a wrapping grid; tinted tiles draw dial gauges as
// dials. A tap opens the reading's live details.
Item {
    id: tiles

    required property QtObject panel
    // Rows kept across redraws: a live message updates a tile's texts, it does not rebuild it.
    readonly property QtObject rows: panel.tileRows
    readonly property var grid: GaugeViews.tileGrid(width, panel.maxColumns, panel.compactTiles, panel.tinted, 1)
    readonly property bool compact: panel.compactTiles
    readonly property bool tinted: panel.tinted
    readonly property bool light: VN.theme === VNTheme.VNTheme.light
    readonly property color warningColour: GaugeViews.warningColour(light, VN.glass)

    objectName: "equal-gauges"
    visible: rows.count > 0
    implicitWidth: 700
    implicitHeight: rows.count === 0 ? 0
        : Math.ceil(rows.count / grid.columns) * (grid.tileHeight + 10) - 10

    function openDetails(key) {
        if (!tiles.panel.tileDetails.open(key))
            return
        const route = MapGlass.showSheet(tiles, detailsComponent, null, 0.85)
        GaugeViews.finishWith(route, tiles.panel.tileDetails, "close")
    }

    Component.onDestruction: panel.tileDetails.pause()

    Component {
        id: detailsComponent
        GaugeDetailsView { sheet: tiles.panel.tileDetails; warningColour: tiles.warningColour }
    }

    // A stream's first message can bring dozens of new readings: their tiles are made a few a
    // frame.
    GaugeTileMaker {
        id: maker
        window: tiles.Window.window
    }

    Flow {
        anchors.fill: parent
        spacing: 10
        Repeater {
            model: tiles.rows
            // Only what the grid and a tap need is made with the row; the rest, background
            // included, comes in the tile's turn.
            delegate: Item {
                id: tile
                required property GaugeReading reading
                readonly property color tint: GaugeViews.tint(reading.key, tiles.VN.brand, tiles.light)
                readonly property real inset: tiles.compact ? 10 : 12

                objectName: "gauge-card-" + reading.key
                width: tiles.grid.tileWidth
                height: tiles.grid.tileHeight
                Accessible.role: Accessible.Button
                Accessible.name: reading.tileDescription

                TapHandler {
                    objectName: "gauge-semantics-" + tile.reading.key
                    onTapped: tiles.openDetails(tile.reading.key)
                }

                Loader {
                    id: contentLoader
                    anchors.fill: parent
                    active: false
                    sourceComponent: tileContent
                    Component.onCompleted: maker.add(contentLoader)
                }

                Component {
                    id: tileContent
                    Rectangle {
                        radius: 11
                        color: tiles.tinted ? GaugeViews.alpha(tile.tint, tile.reading.muted ? 0.04 : 0.08) : GaugeViews.alpha(tiles.VN.ink, 0.035)
                        border.color: tiles.tinted ? GaugeViews.alpha(tile.tint, 0.28) : GaugeViews.alpha(tiles.VN.border, 0.6)
                        ColumnLayout {
                            id: content
                            anchors.fill: parent
                            anchors.margins: tile.inset
                            readonly property color valueColour: tile.reading.warning ? tiles.warningColour
                                : tile.reading.muted ? tiles.VN.muted : tiles.tinted ? tile.tint : tiles.VN.ink
                            readonly property bool showDial: tiles.tinted && tile.reading.dial

                            spacing: 0

                            RowLayout {
                                Layout.fillWidth: true
                                Layout.preferredHeight: tiles.compact ? 26 : 32
                                spacing: 6
                                Rectangle {
                                    visible: tiles.tinted
                                    implicitWidth: 24
                                    implicitHeight: 24
                                    radius: 12
                                    color: GaugeViews.alpha(tile.tint, 0.16)
                                    VNIcon { anchors.centerIn: parent; name: tile.reading.icon; size: 14; color: content.valueColour }
                                }
                                VNIcon {
                                    visible: !tiles.tinted
                                    name: tile.reading.icon
                                    size: 16
                                    color: content.valueColour
                                }
                                Text {
                                    id: label
                                    Layout.fillWidth: true
                                    text: tile.reading.label
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    font.pixelSize: 12
                                    font.weight: Font.Medium
                                    color: tiles.VN.muted
                                    HoverHandler { id: labelHover }
                                    GaugeToolTip { shown: labelHover.hovered; text: tile.reading.label }
                                }
                                VNIcon {
                                    objectName: "gauge-state-" + tile.reading.key
                                    visible: tile.reading.statesTooltip !== ""
                                    Layout.leftMargin: 4
                                    name: tile.reading.warning ? "warning" : "schedule"
                                    size: 14
                                    color: content.valueColour
                                    HoverHandler { id: stateHover }
                                    GaugeToolTip { shown: stateHover.hovered; text: tile.reading.statesTooltip }
                                }
                            }
                            // Only the form shown is made: a hidden reading's texts would still
                            // be laid out again on every message.
                            Loader {
                                active: content.showDial
                                visible: active
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                sourceComponent: Item {
                                    GaugeDial {
                                        objectName: "gauge-dial-" + tile.reading.key
                                        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: dialReading.top }
                                        fraction: tile.reading.fraction
                                        valueColour: content.valueColour
                                        trackColour: GaugeViews.alpha(tile.tint, 0.18)
                                        needleColour: tiles.VN.ink
                                    }
                                    GaugeReadingText {
                                        id: dialReading
                                        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                                        height: tiles.compact ? 24 : 30
                                        reading: tile.reading
                                        colour: content.valueColour
                                        compact: tiles.compact
                                        centred: true
                                    }
                                }
                            }
                            Loader {
                                active: !content.showDial
                                visible: active
                                Layout.topMargin: tiles.compact ? 2 : 6
                                Layout.fillWidth: true
                                Layout.preferredHeight: tiles.compact ? 32 : 40
                                sourceComponent: GaugeReadingText {
                                    reading: tile.reading
                                    colour: content.valueColour
                                    compact: tiles.compact
                                }
                            }
                            Item { visible: !content.showDial; Layout.fillHeight: true }
                            Item {
                                visible: !content.showDial
                                Layout.fillWidth: true
                                Layout.preferredHeight: 6
                                Rectangle {
                                    objectName: "gauge-range-" + tile.reading.key
                                    visible: tile.reading.dial
                                    width: parent.width
                                    height: 5
                                    radius: 3
                                    color: GaugeViews.alpha(tiles.VN.border, 0.35)
                                    Rectangle {
                                        width: parent.width * tile.reading.fraction
                                        height: parent.height
                                        radius: 3
                                        color: tile.reading.warning ? tiles.warningColour : tiles.VN.brand
                                    }
                                }
                            }
                            Text {
                                objectName: "gauge-footer-" + tile.reading.key
                                Layout.topMargin: tiles.compact ? 4 : 8
                                Layout.fillWidth: true
                                Layout.preferredHeight: 16
                                text: tile.reading.footer
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: 11
                                color: tiles.VN.muted
                                HoverHandler { id: footerHover }
                                GaugeToolTip { shown: footerHover.hovered; text: tile.reading.footer }
                            }
                        }
                    }
                }
            }
        }
    }
}
