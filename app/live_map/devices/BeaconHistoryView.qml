import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapDevices
import Vantorel.LiveMapActivity

// The recent sightings of one tag under its readers.
ColumnLayout {
    id: view

    required property BeaconHistoryState history
    property bool open: false

    spacing: 6
    Component.onCompleted: view.history.start()

    ProgressBar {
        visible: view.history.loading
        indeterminate: true
        Layout.fillWidth: true
    }
    Text {
        objectName: "beacon-history-failed"
        visible: view.history.failed
        text: "Could not load sighting history"
        textFormat: Text.PlainText
        font.pixelSize: view.VN.small.pixelSize
        color: view.VN.muted
    }
    RowLayout {
        visible: view.history.expectedText !== ""
        spacing: 8
        VNIcon { name: "local_shipping"; size: 18; color: view.VN.muted }
        Text {
            Layout.fillWidth: true
            text: "Expected on " + view.history.expectedText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: view.VN.small.pixelSize
            color: view.VN.ink
        }
    }
    Button {
        objectName: "beacon-sightings-show-all"
        visible: view.history.showAllVisible
        enabled: view.history.showAllEnabled
        text: view.history.showAllLabel
        onClicked: view.history.toggleAll()
    }
    ItemDelegate {
        objectName: "beacon-recent-sightings-tile"
        visible: !view.history.loading && !view.history.failed
        Layout.fillWidth: true
        text: view.history.sectionTitle
        onClicked: view.open = !view.open
    }
    ColumnLayout {
        visible: view.open && !view.history.loading && !view.history.failed
        Layout.fillWidth: true
        spacing: 4
        Text {
            visible: view.history.rows.length === 0
            text: "No recent sightings"
            textFormat: Text.PlainText
            font.pixelSize: view.VN.small.pixelSize
            color: view.VN.muted
        }
        RowLayout {
            visible: view.history.chipsVisible
            spacing: 6
            Button {
                objectName: "beacon-sightings-grouped"
                checkable: true
                checked: view.history.grouped
                text: view.history.visitsChip
                onClicked: view.history.setGrouped(true)
            }
            Button {
                objectName: "beacon-sightings-raw"
                checkable: true
                checked: !view.history.grouped
                text: view.history.scansChip
                onClicked: view.history.setGrouped(false)
            }
        }
        Repeater {
            model: view.history.rows
            Rectangle {
                id: row
                required property var modelData
                objectName: row.modelData.controlId
                Layout.fillWidth: true
                implicitHeight: rowColumn.implicitHeight + 12
                radius: 8
                color: row.modelData.selected ? Qt.rgba(view.VN.accent.r, view.VN.accent.g, view.VN.accent.b, 0.12)
                                              : Qt.rgba(view.VN.ink.r, view.VN.ink.g, view.VN.ink.b, 0.04)
                border.color: row.modelData.selected ? view.VN.accent : "transparent"
                MouseArea {
                    anchors.fill: parent
                    enabled: row.modelData.tappable
                    onClicked: view.history.selectRow(row.modelData.id)
                }
                ColumnLayout {
                    id: rowColumn
                    x: 8
                    y: 6
                    width: parent.width - 16
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Rectangle {
                            visible: row.modelData.number > 0
                            width: 22
                            height: 22
                            radius: 11
                            color: row.modelData.selected ? "#FBBF24" : row.modelData.number === 1 ? "#22D3EE" : "#94A3B8"
                            Text {
                                anchors.centerIn: parent
                                text: row.modelData.number
                                textFormat: Text.PlainText
                                font.pixelSize: 11
                                color: row.modelData.selected ? "#1F2937" : "white"
                            }
                        }
                        VNIcon {
                            visible: row.modelData.number === 0
                            name: "location_off"
                            size: 18
                            color: view.VN.muted
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            RowLayout {
                                spacing: 6
                                Text {
                                    text: row.modelData.readerName
                                    textFormat: Text.PlainText
                                    font.pixelSize: view.VN.body.pixelSize
                                    font.weight: Font.DemiBold
                                    color: view.VN.ink
                                }
                                Text {
                                    visible: text !== ""
                                    text: row.modelData.scansBadge
                                    textFormat: Text.PlainText
                                    font.pixelSize: view.VN.small.pixelSize
                                    color: view.VN.muted
                                }
                            }
                            Text {
                                Layout.fillWidth: true
                                text: row.modelData.timeText
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: view.VN.small.pixelSize
                                color: view.VN.muted
                            }
                        }
                        ColumnLayout {
                            spacing: 0
                            RowLayout {
                                spacing: 4
                                BeaconSignal {
                                    bars: row.modelData.bars
                                    activeColour: row.modelData.colour
                                    label: row.modelData.label
                                }
                                Text {
                                    text: row.modelData.rssiText
                                    textFormat: Text.PlainText
                                    font.pixelSize: view.VN.small.pixelSize
                                    color: view.VN.ink
                                }
                            }
                            Text {
                                text: row.modelData.qualityText
                                textFormat: Text.PlainText
                                font.pixelSize: view.VN.small.pixelSize
                                color: view.VN.muted
                            }
                        }
                    }
                    ColumnLayout {
                        objectName: "beacon-sighting-location-" + row.modelData.id
                        visible: row.modelData.place !== ""
                        Layout.fillWidth: true
                        spacing: 4
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            VNIcon { name: "location_on"; size: 16; color: view.VN.muted }
                            Text {
                                objectName: "beacon-sighting-place-" + row.modelData.id
                                visible: !view.history.placeAddress
                                Layout.fillWidth: true
                                text: row.modelData.place
                                textFormat: Text.PlainText
                                font.pixelSize: view.VN.small.pixelSize
                                color: view.VN.ink
                            }
                            Loader {
                                objectName: "beacon-sighting-address-" + row.modelData.id
                                active: !!view.history.placeAddress
                                visible: active
                                Layout.fillWidth: true
                                sourceComponent: AssetAddress { address: view.history.placeAddress }
                            }
                        }
                        RowLayout {
                            spacing: 6
                            Button {
                                objectName: "beacon-sighting-directions-" + row.modelData.id
                                visible: row.modelData.showDirections
                                text: "Directions"
                                onClicked: view.history.directions(row.modelData.id)
                            }
                            Button {
                                objectName: "beacon-sighting-history-" + row.modelData.id
                                visible: row.modelData.showViewHistory
                                text: "View in history"
                                onClicked: view.history.viewHistory(row.modelData.id)
                            }
                            Button {
                                visible: row.modelData.expandLabel !== ""
                                text: row.modelData.expandLabel
                                onClicked: view.history.toggleExpanded(row.modelData.id)
                            }
                        }
                        Repeater {
                            model: row.modelData.scanLines
                            Text {
                                required property var modelData
                                text: modelData.time + "   " + modelData.rssi
                                textFormat: Text.PlainText
                                font.pixelSize: view.VN.small.pixelSize
                                color: view.VN.muted
                            }
                        }
                    }
                }
            }
        }
    }
}
