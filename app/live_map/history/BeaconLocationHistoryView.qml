import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapHistory

// A tag-only asset's sightings over a date range: the list beside the map from 780 px, the map
// above the list below that.
Item {
    id: root

    required property var history
    // The basemap's token and platform origin; without a token the map shows no tiles.
    property string tileToken: ""
    property url platformOrigin
    property bool satellite: root.history.satellite
    property bool darkMap: root.history.darkMap

    readonly property bool wide: root.history.wideLayout(width)

    objectName: "beacon-history"
    Component.onCompleted: root.history.map = map

    Rectangle {
        anchors.fill: parent
        color: root.VN.surface
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // ---- app bar and header --------------------------------------------------------------
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 8

            ToolButton {
                objectName: "beacon-history-back"
                visible: root.history.backShown
                Accessible.name: "Back"
                onClicked: root.history.back()
                contentItem: VNIcon { name: "arrow_back"; size: 22; color: root.VN.ink }
            }
            Text {
                objectName: "beacon-history-title"
                Layout.fillWidth: true
                text: root.history.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: root.VN.heading.pixelSize
                font.weight: Font.DemiBold
                color: root.VN.ink
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            spacing: 8

            Text {
                Layout.fillWidth: true
                text: "Bluetooth location history"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: root.VN.body.pixelSize
                color: root.VN.ink
            }
            Button {
                objectName: "beacon-history-range"
                text: root.history.rangeLabel
                Accessible.name: "Date range " + root.history.rangeLabel
                icon.name: "x-office-calendar"
                onClicked: root.history.pickRange()
            }
        }

        // ---- body ----------------------------------------------------------------------------
        Item {
            id: body

            Layout.fillWidth: true
            Layout.fillHeight: true

            Item {
                id: listSlot

                x: 0
                y: root.wide ? 0 : body.height / 2
                width: root.wide ? 340 : body.width
                height: root.wide ? body.height : body.height - body.height / 2

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 4

                    Text {
                        Layout.leftMargin: 16
                        Layout.topMargin: 8
                        text: "Sightings"
                        textFormat: Text.PlainText
                        font.pixelSize: root.VN.body.pixelSize
                        font.weight: Font.DemiBold
                        color: root.VN.ink
                    }
                    ProgressBar {
                        objectName: "beacon-history-loading"
                        Layout.fillWidth: true
                        visible: root.history.loading
                        indeterminate: true
                    }
                    Button {
                        objectName: "beacon-history-error"
                        Layout.leftMargin: 8
                        Layout.fillWidth: true
                        visible: root.history.error !== ""
                        flat: true
                        icon.name: "view-refresh"
                        text: root.history.error
                        onClicked: root.history.retry()
                    }
                    Text {
                        objectName: "beacon-history-empty"
                        Layout.leftMargin: 16
                        visible: root.history.emptyShown
                        text: "No sightings in this date range"
                        textFormat: Text.PlainText
                        font.pixelSize: root.VN.small.pixelSize
                        color: root.VN.muted
                    }
                    ListView {
                        id: list

                        objectName: "beacon-history-list"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        model: root.history.rows
                        boundsBehavior: Flickable.StopAtBounds
                        delegate: ItemDelegate {
                            id: row

                            required property var modelData

                            objectName: "beacon-history-row-" + modelData.id
                            width: ListView.view.width
                            background: Rectangle {
                                color: row.modelData.selected ? Qt.alpha(root.VN.accent, 0.14)
                                                              : row.hovered ? Qt.alpha(root.VN.ink, 0.05) : "transparent"
                                Rectangle {
                                    visible: row.modelData.selected
                                    width: 3
                                    height: parent.height
                                    color: root.VN.accent
                                }
                            }
                            Accessible.name: modelData.title + ", " + modelData.subtitle + ", " + modelData.signal
                            onClicked: root.history.select(modelData.id)
                            contentItem: RowLayout {
                                spacing: 12

                                VNIcon { name: "bluetooth_searching"; size: 20; color: root.VN.accent }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2

                                    Text {
                                        Layout.fillWidth: true
                                        text: row.modelData.title
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font.pixelSize: root.VN.body.pixelSize
                                        color: root.VN.ink
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: row.modelData.subtitle
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font.pixelSize: root.VN.small.pixelSize
                                        color: root.VN.muted
                                    }
                                }
                                Text {
                                    text: row.modelData.signal
                                    textFormat: Text.PlainText
                                    font.pixelSize: root.VN.small.pixelSize
                                    color: root.VN.muted
                                }
                            }
                        }
                        footer: ItemDelegate {
                            objectName: "beacon-history-more"
                            width: ListView.view.width
                            visible: root.history.loadMoreShown
                            height: visible ? implicitHeight : 0
                            enabled: !root.history.loading
                            text: "Load more sightings"
                            onClicked: root.history.loadMore()
                        }
                    }
                }
            }

            Item {
                id: mapSlot

                x: root.wide ? 340 : 0
                y: 0
                width: root.wide ? body.width - 340 : body.width
                height: root.wide ? body.height : body.height / 2
                clip: true

                MapView {
                    id: map

                    objectName: "beacon-history-map"
                    anchors.fill: parent
                    onTileFailed: root.history.reportTileError()
                }
                MapBasemap {
                    map: map
                    satellite: root.satellite
                    darkTheme: root.darkMap
                    mapboxStyle: root.history.mapboxStyle
                    tileToken: root.tileToken
                    platformOrigin: root.platformOrigin
                }
                Repeater {
                    model: root.history.markers
                    delegate: Item {
                        id: pin

                        required property var modelData
                        readonly property point at: map.cameraRevision < 0
                            ? Qt.point(0, 0) : map.project(modelData.latitude, modelData.longitude)

                        objectName: "beacon-history-pin-" + modelData.id
                        // The pin's tip sits on the place.
                        x: at.x - width / 2
                        y: at.y - height + 2
                        width: 38
                        height: 38
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.tooltip
                        Accessible.onPressAction: root.history.select(pin.modelData.id)

                        VNIcon {
                            anchors.centerIn: parent
                            name: "location_on"
                            size: 39
                            color: "#CCFFFFFF"
                        }
                        VNIcon {
                            anchors.centerIn: parent
                            name: "location_on"
                            size: 35
                            color: pin.modelData.selected ? "#E65100" : "#007B91"
                        }
                        HoverHandler {
                            id: pinHover

                            cursorShape: Qt.PointingHandCursor
                        }
                        ToolTip.visible: pinHover.hovered
                        ToolTip.text: pin.modelData.tooltip
                        ToolTip.delay: 300
                        TapHandler { onTapped: root.history.select(pin.modelData.id) }
                    }
                }
                Rectangle {
                    objectName: "beacon-history-tiles-failed"
                    visible: root.history.tilesFailed
                    anchors { left: parent.left; top: parent.top; margins: 8 }
                    width: tilesText.implicitWidth + 20
                    height: tilesText.implicitHeight + 12
                    radius: 8
                    color: root.VN.cardColour

                    Text {
                        id: tilesText

                        anchors.centerIn: parent
                        text: "Map tiles unavailable"
                        textFormat: Text.PlainText
                        font.pixelSize: root.VN.small.pixelSize
                        color: root.VN.ink
                    }
                }
                Text {
                    anchors { right: parent.right; bottom: parent.bottom; margins: 4 }
                    visible: !root.history.selectionShown
                    text: "© Mapbox © OpenStreetMap" + (root.satellite ? " © Maxar" : "")
                    textFormat: Text.PlainText
                    font.pixelSize: 9
                    color: "#20262D"
                }
                Rectangle {
                    objectName: "beacon-history-selection"
                    visible: root.history.selectionShown
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 8 }
                    height: selectionRow.implicitHeight + 16
                    radius: 12
                    color: root.VN.cardColour

                    RowLayout {
                        id: selectionRow

                        anchors { fill: parent; margins: 8; leftMargin: 12 }
                        spacing: 8

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2

                            Text {
                                objectName: "beacon-history-selection-title"
                                Layout.fillWidth: true
                                text: root.history.selectionTitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: root.VN.body.pixelSize
                                font.weight: Font.DemiBold
                                color: root.VN.ink
                            }
                            Text {
                                objectName: "beacon-history-selection-text"
                                Layout.fillWidth: true
                                text: root.history.selectionText
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: root.VN.small.pixelSize
                                color: root.VN.muted
                            }
                        }
                        ToolButton {
                            objectName: "beacon-history-selection-close"
                            Accessible.name: "Close sighting"
                            ToolTip.visible: hovered
                            ToolTip.text: "Close sighting"
                            onClicked: root.history.clearSelection()
                            contentItem: VNIcon { name: "close"; size: 20; color: root.VN.ink }
                        }
                    }
                }
            }
        }
    }

    HistoryDayPickerPopup {
        picker: root.history.dayPicker
    }
}
