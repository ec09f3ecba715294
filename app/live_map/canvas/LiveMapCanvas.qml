import QtQuick
import QtQuick.Controls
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
    Repeater {
        model: tagMarkers.markers
        delegate: Rectangle {
            id: tag
            required property var modelData
            required property int index
            readonly property point at: map.cameraRevision < 0
                ? Qt.point(0, 0) : map.project(modelData.latitude, modelData.longitude)
            objectName: "tagMarker-" + modelData.assetIds[0]
            x: at.x - width / 2
            y: at.y - height / 2
            width: modelData.selected ? 34 : 28
            height: width
            radius: width / 2
            color: "white"
            border.color: "#1565C0"
            border.width: modelData.selected ? 3 : 2
            Accessible.role: Accessible.Button
            Accessible.name: modelData.assetIds.length > 1 ? modelData.assetIds.length + " tagged assets" : modelData.label
            Accessible.onPressAction: tagMarkers.tap(tag.index)
            VNIcon {
                anchors.centerIn: parent
                name: "bluetooth"
                size: 18
                color: "#1565C0"
            }
            Rectangle {
                visible: tag.modelData.assetIds.length > 1
                anchors { right: parent.right; top: parent.top; margins: -4 }
                width: 16
                height: 16
                radius: 8
                color: "#1565C0"
                Text {
                    anchors.centerIn: parent
                    text: tag.modelData.assetIds.length
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 10
                    font.bold: true
                }
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: tagMarkers.tap(tag.index) }
        }
    }
    BluetoothSightingsMapLayer {
        id: sightings
    }
    Repeater {
        model: sightings.shown
        delegate: Rectangle {
            id: sighting
            required property var modelData
            readonly property point at: map.cameraRevision < 0
                ? Qt.point(0, 0) : map.project(modelData.latitude, modelData.longitude)
            objectName: "sighting-" + modelData.id
            x: at.x - width / 2
            y: at.y - height / 2
            width: modelData.chosen ? 18 : 12
            height: width
            radius: width / 2
            color: "#7E57C2"
            border.color: "white"
            border.width: 2
            Accessible.role: Accessible.Button
            Accessible.name: "Sighting"
            Accessible.onPressAction: sightings.choose(sighting.modelData.id)
            TapHandler { onTapped: sightings.choose(sighting.modelData.id) }
        }
    }
}
