import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapDevices
import Vantorel.Theme

// The map canvas: the basemap by provider (Mapbox tiles on the map, or the Google page under
// it), the map with its layers, the labels of the markers that show one (the only items per
// marker) and the place pin. The screen binds the inputs and answers the signals.
Item {
    id: canvas

    property alias map: map
    property alias basemap: basemap
    property alias shortcuts: shortcuts
    property alias overlays: overlays
    property alias tagMarkers: tagMarkers
    property alias sightings: sightings
    // The overlays take no pointer input while a circle selection is being placed.
    property bool circlePlacing: false
    // Makes the context menu for a point, (latitude, longitude) => menu; the screen's.
    property var contextMenuFor: null
    property alias contextMenu: contextMenu
    property color labelInk: "white"
    // The place chosen by the place search ({latitude, longitude, label}), or null.
    property var place: null

    // The bootstrap's map token and Google browser key, and the platform origin.
    property string tileToken: ""
    property string googleApiKey: ""
    property url platformOrigin
    property bool darkTheme: false
    property bool satellite: false
    property string mapboxStyle: ""
    // The provider the screen chose ("mapbox", "google").
    property string provider: "mapbox"
    // The height the details sheet covers at the bottom (0 without one).
    property real bottomInset: 0
    // The fleet list covers the map, the client is being switched or a saved view applied.
    property bool fleetSheetMode: false
    property bool inputBlocked: false

    signal placeTapped()
    // The context menu closed with the value of its row ("" when dismissed).
    signal contextMenuClosed(var menu, string value)
    // The person moved the camera (a gesture or a zoom key): following stops, the view changed.
    signal movedByPerson()
    // The first layout of the map.
    signal mapReadied()
    // The Google basemap loaded its first tiles, or failed.
    signal googleReadied()
    signal googleFailedToLoad()
    onProviderChanged: basemap.selectProvider(canvas.provider)
    onGoogleApiKeyChanged: basemap.selectProvider(canvas.provider)

    MapBasemap {
        id: basemap
        map: canvas.map
        tileToken: canvas.tileToken
        googleApiKey: canvas.googleApiKey
        platformOrigin: canvas.platformOrigin
        darkTheme: canvas.darkTheme
        satellite: canvas.satellite
        mapboxStyle: canvas.mapboxStyle
    }

    MapShortcuts {
        id: shortcuts
        scope: canvas
        onZoomBy: (delta) => {
            if (!map.mapReady)
                return
            map.zoomBy(delta)
            canvas.movedByPerson()
        }
    }
    Keys.onPressed: (event) => { event.accepted = shortcuts.handle(event.key, event.modifiers) }

    Loader {
        objectName: "googleBasemap"
        anchors.fill: parent
        active: basemap.googleShown
        sourceComponent: GoogleMapLayer {
            map: canvas.map
            apiKey: canvas.googleApiKey
            origin: canvas.platformOrigin
            satellite: canvas.satellite
            darkMode: canvas.darkTheme
            bottomInset: canvas.bottomInset
            onReady: { basemap.googleReady(); canvas.googleReadied() }
            onFailed: { basemap.googleFailed(); canvas.googleFailedToLoad() }
        }
    }

    MapView {
        id: map
        objectName: "mapView"
        anchors.fill: parent
        focus: true
        enabled: !canvas.fleetSheetMode && !canvas.inputBlocked
        Accessible.ignored: canvas.fleetSheetMode
        // Over the Google page the map draws its layers only.
        backgroundColor: basemap.googleShown ? "transparent" : (canvas.darkTheme ? "#232323" : "#E8EDF0")
        Component.onCompleted: moveTo(-25, 134, 4)
        onPositionChanged: (hasGesture) => { if (hasGesture) canvas.movedByPerson() }
        onMapReadyChanged: if (mapReady) canvas.mapReadied()
    }

    // Rows that stay while their markers move: a pan moves the label items, it makes none.
    Repeater {
        model: map.labelModel
        delegate: Rectangle {
            required property string labelKey
            required property string labelText
            required property real labelX
            required property real labelY
            objectName: "map-label-" + labelKey
            x: labelX - width / 2
            y: labelY - 33
            width: Math.min(96, label.implicitWidth + 10)
            height: 22
            radius: 5
            color: "#B31B2430"
            border.color: Qt.rgba(1, 1, 1, 0.24)
            border.width: 1
            Text {
                id: label
                anchors.fill: parent
                anchors.leftMargin: 5
                anchors.rightMargin: 5
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignHCenter
                text: labelText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: canvas.labelInk
            }
        }
    }

    // A secondary tap or a long press opens the context menu at the pointer.
    Connections {
        target: map
        function onSecondaryTapped(latitude, longitude, globalPosition) { contextMenu.show(canvas.contextMenuFor ? canvas.contextMenuFor(latitude, longitude) : ({}), globalPosition) }
        function onLongPressed(latitude, longitude, globalPosition) { contextMenu.show(canvas.contextMenuFor ? canvas.contextMenuFor(latitude, longitude) : ({}), globalPosition) }
    }
    MapContextMenu {
        id: contextMenu
        darkTheme: canvas.darkTheme
        onChosen: (menu, value) => canvas.contextMenuClosed(menu, value)
    }

    MapOverlays {
        id: overlays
        map: map
        accent: canvas.VN.glass ? "white" : canvas.VN.accent
    }

    // The place pin and the point markers lie in the map, under the asset markers it draws
    // above its children; where a marker covers them, a press is the marker's.
    Item {
        objectName: "underMarkers"
        parent: map
        anchors.fill: parent

        // The place pin, whose tip (22, 40.3 in its box) is on the place.
        Item {
            id: placePin
            objectName: "placePin"
            visible: canvas.place !== null && !overlays.hidden
            width: 44
            height: 44
            readonly property point at: canvas.place === null || map.cameraRevision < 0
                ? Qt.point(0, 0) : map.project(canvas.place.latitude, canvas.place.longitude)
            x: at.x - 22
            y: at.y - 40.3046875
            VNIcon {
                anchors.fill: parent
                name: "location_on"
                size: 44
                color: "#FFCF56"
            }
            containmentMask: MapUncoveredMask { map: canvas.map; item: placePin }
            HoverHandler { id: placeHover }
            TapHandler {
                onTapped: canvas.placeTapped()
            }
            MapPlainToolTip {
                text: canvas.place === null ? "" : canvas.place.label
                shown: placeHover.hovered && canvas.place !== null
            }
        }

        // The point markers: few, and buttons, so one item each.
        Repeater {
            model: overlays.pointMarkers
            delegate: Item {
                id: point
                required property var modelData
                readonly property point at: map.cameraRevision < 0
                    ? Qt.point(0, 0) : map.project(modelData.latitude, modelData.longitude)
                readonly property string kind: modelData.kind
                objectName: "pointMarker-" + kind
                x: at.x - width / 2
                y: at.y - height / 2
                width: modelData.size
                height: modelData.size
                enabled: modelData.enabled && !canvas.circlePlacing
                containmentMask: MapUncoveredMask { map: canvas.map; item: point }
                Accessible.role: kind === "myLocation" || kind === "placement" ? Accessible.Graphic : Accessible.Button
                Accessible.name: modelData.tooltip
                Accessible.onPressAction: overlays.press(modelData.index)

                VNBoxShadow {
                    objectName: "pointMarkerShadow"
                    visible: point.kind === "myLocation"
                    anchors.fill: parent
                    // Painted inside its own box: grown by the blur's reach, or the dot hides it.
                    anchors.margins: -spread
                    radius: width / 2
                    color: Qt.rgba(0, 0, 0, 0.26)
                    blurRadius: 6
                }
                Rectangle {
                    visible: point.kind === "myLocation" || point.kind === "deliveryStop"
                    anchors.fill: parent
                    radius: width / 2
                    color: point.modelData.colour
                    border.color: "white"
                    border.width: point.kind === "myLocation" ? 3 : 2
                }
                Text {
                    visible: point.kind === "deliveryStop"
                    anchors.centerIn: parent
                    text: point.modelData.text
                    textFormat: Text.PlainText
                    color: "white"
                    font.bold: true
                    font.pixelSize: 13
                }
                VNIcon {
                    visible: point.kind !== "myLocation" && point.kind !== "deliveryStop"
                    anchors.centerIn: parent
                    name: point.kind === "placement" ? "add_location" : (point.kind === "geofence" ? "radar" : "business")
                    size: point.kind === "placement" ? 40 : 24
                    color: point.modelData.colour
                    opacity: point.enabled ? 1 : 0.5
                }
                HoverHandler {
                    id: pointHover
                    cursorShape: point.kind === "myLocation" || point.kind === "placement" ? Qt.ArrowCursor : Qt.PointingHandCursor
                }
                TapHandler {
                    onTapped: overlays.press(point.modelData.index)
                }
                // Geofence and site names are the platform's: plain text.
                MapPlainToolTip {
                    text: point.modelData.tooltip
                    shown: pointHover.hovered
                }
            }
        }
    }

    // Assets placed by their Bluetooth tags, then the selected asset's sightings.
    BluetoothAssetMarkers {
        id: tagMarkers
    }
    // Only the cards in view that do not cover one another: one item each.
    MapTagCards {
        id: tagCards
        map: canvas.map
        cards: tagMarkers.cards
    }
    Repeater {
        model: tagCards.rows
        // A card on a stem whose dot sits on the place; asset and reader names are plain text.
        delegate: Item {
            id: tag
            required property var tagCard
            readonly property int index: tagCard.index
            readonly property point at: map.cameraRevision < 0
                ? Qt.point(0, 0) : map.project(tagCard.latitude, tagCard.longitude)
            readonly property bool current: tagCard.current
            readonly property bool chosen: tagCard.selected
            // A reader's marker (or its cluster) on the same place: the card stands on its top
            // edge, so the stem does not strike through the marker's count.
            readonly property real standsOn: map.markersRevision < 0 ? 0 : map.markerTopAbove(at)
            objectName: "tagMarker-" + tagCard.assetIds[0]
            width: 210
            height: 88
            x: at.x - width / 2
            y: at.y - height + 3.5 - standsOn
            z: chosen ? 1 : 0
            Accessible.role: Accessible.Button
            Accessible.name: tagCard.title
            Accessible.onPressAction: tagMarkers.tap(tag.index)

            Rectangle {
                // The card's elevation: higher for the selected one.
                anchors.fill: card
                anchors.topMargin: tag.chosen ? 5 : 3
                anchors.bottomMargin: tag.chosen ? -5 : -3
                radius: card.radius
                color: "#40000000"
            }
            Rectangle {
                id: card
                objectName: "tagMarkerCard"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: stem.top
                width: Math.min(parent.width, cardContent.implicitWidth + 16)
                height: cardContent.implicitHeight + 10
                radius: 10
                color: tag.current ? "#0F3D3E" : "#1E293B"
                border.color: tag.chosen ? "#FFCF56" : (tag.current ? "#22D3EE" : Qt.rgba(1, 1, 1, 0.16))
                border.width: tag.chosen ? 1.8 : 1.1
                Behavior on color { ColorAnimation { duration: 200 } }
                Behavior on border.color { ColorAnimation { duration: 200 } }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                    onHoveredChanged: {
                        if (hovered)
                            canvas.hoveredTag = tag
                        else if (canvas.hoveredTag === tag)
                            canvas.hoveredTag = null
                    }
                }
                TapHandler { onTapped: tagMarkers.tap(tag.index) }
                Column {
                    id: cardContent
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, tag.width - 16)
                    spacing: 2
                    Row {
                        spacing: 4
                        VNIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "bluetooth"
                            size: 14
                            color: tag.current ? "#22D3EE" : "#94A3B8"
                        }
                        Text {
                            objectName: "tagMarkerTitle"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, tag.width - 48)
                            text: tag.tagCard.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: "white"
                            font.pixelSize: 12
                            font.bold: true
                        }
                        Rectangle {
                            visible: tag.current
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6
                            height: 6
                            radius: 3
                            color: "#4ADE80"
                        }
                    }
                    Row {
                        visible: tag.tagCard.secondLine !== ""
                        spacing: 6
                        Text {
                            objectName: "tagMarkerSecondLine"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, tag.width - 40)
                            text: tag.tagCard.secondLine
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: "#CBD5E1"
                            font.pixelSize: 11
                        }
                        BeaconSignal {
                            visible: tag.tagCard.hasReader
                            anchors.verticalCenter: parent.verticalCenter
                            bars: tag.tagCard.signalBars ?? 0
                            activeColour: tag.tagCard.signalColour ?? "#CBD5E1"
                            label: tag.tagCard.signalLabel ?? ""
                        }
                    }
                }
            }
            Rectangle {
                id: stem
                // Not anchored: anchors round the centre to a whole pixel, and the dot must sit
                // exactly on the place.
                x: (parent.width - width) / 2
                anchors.bottom: dot.verticalCenter
                width: 1.5
                height: 28
                color: tag.chosen ? "#FFCF56" : (tag.current ? "#22D3EE" : "#9CA3AF")
            }
            Rectangle {
                id: dot
                objectName: "tagMarkerDot"
                x: (parent.width - width) / 2
                anchors.bottom: parent.bottom
                width: 7
                height: 7
                radius: 3.5
                color: tag.current ? "#22D3EE" : "#64748B"
                border.color: "white"
                border.width: 1
            }
        }
    }
    // One tooltip for all tag cards, on the canvas: a card that leaves the view goes under a
    // resting pointer, and a card's own popup could outlive it.
    property Item hoveredTag: null
    MapPlainToolTip {
        objectName: "tagMarkerTooltip"
        parent: canvas
        x: canvas.hoveredTag ? canvas.hoveredTag.x + (canvas.hoveredTag.width - width) / 2 : 0
        y: canvas.hoveredTag ? canvas.hoveredTag.y - height - 4 : 0
        text: canvas.hoveredTag ? canvas.hoveredTag.tagCard.tooltip : ""
        shown: canvas.hoveredTag !== null
    }
    BluetoothSightingsMapLayer {
        id: sightings
    }
    // The sightings joined newest to oldest by a dashed line under the pins.
    Shape {
        id: sightingPath
        objectName: "sightingPath"
        anchors.fill: parent
        visible: sightings.path.length > 1
        ShapePath {
            strokeColor: "#B338BDF8"
            strokeWidth: 2.8
            fillColor: "transparent"
            strokeStyle: ShapePath.DashLine
            dashPattern: [7 / 2.8, 5 / 2.8]
            capStyle: ShapePath.FlatCap
            PathPolyline {
                path: {
                    const revision = map.cameraRevision
                    const points = []
                    for (const point of sightings.path)
                        points.push(map.project(point.latitude, point.longitude))
                    return points
                }
            }
        }
    }
    Repeater {
        model: sightings.shown
        // A numbered pin centred on the sighting; the chosen one larger, amber, with a chip
        // naming its reader above it. Reader names are plain text.
        delegate: Item {
            id: sighting
            required property var modelData
            readonly property point at: map.cameraRevision < 0
                ? Qt.point(0, 0) : map.project(modelData.latitude, modelData.longitude)
            readonly property bool chosen: modelData.chosen
            readonly property real across: chosen ? 32 : 26
            objectName: "sighting-" + modelData.id
            width: circle.width
            height: circle.height
            x: at.x - width / 2
            y: at.y - height / 2
            Accessible.role: Accessible.Button
            Accessible.name: modelData.chip
            Accessible.onPressAction: sightings.choose(sighting.modelData.id)
            Rectangle {
                id: circle
                objectName: "map-beacon-sighting-pin-" + sighting.modelData.id
                width: sighting.across
                height: sighting.across
                radius: width / 2
                color: sighting.modelData.colour
                border.color: "white"
                border.width: sighting.chosen ? 2.5 : 2
                Text {
                    anchors.centerIn: parent
                    text: sighting.modelData.number
                    textFormat: Text.PlainText
                    color: sighting.chosen ? "#1F2937" : "white"
                    font.pixelSize: sighting.chosen ? 14 : 12
                    font.bold: true
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                    onHoveredChanged: {
                        if (hovered)
                            canvas.hoveredSighting = sighting
                        else if (canvas.hoveredSighting === sighting)
                            canvas.hoveredSighting = null
                    }
                }
                TapHandler { onTapped: sightings.choose(sighting.modelData.id) }
            }
            Rectangle {
                objectName: "sightingChip"
                visible: sighting.chosen
                x: (circle.width - width) / 2
                y: -height - 3
                width: Math.min(chipText.implicitWidth + 16, 190)
                height: chipText.implicitHeight + 8
                radius: height / 2
                color: "#1F2937"
                border.color: "#FFCF56"
                border.width: 1
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, 174)
                    text: sighting.modelData.chip
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 11
                }
            }
        }
    }
    // The pins' one tooltip, for the same reason as the cards'.
    property Item hoveredSighting: null
    MapPlainToolTip {
        objectName: "sightingTooltip"
        parent: canvas
        delay: 250
        x: canvas.hoveredSighting ? canvas.hoveredSighting.x + (canvas.hoveredSighting.width - width) / 2 : 0
        y: canvas.hoveredSighting ? canvas.hoveredSighting.y - height - 4 : 0
        text: canvas.hoveredSighting ? canvas.hoveredSighting.modelData.tooltip : ""
        shown: canvas.hoveredSighting !== null
    }
}
