import QtQuick
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapControls
import Vantorel.LiveMapFleetPanel
import Vantorel.LiveMapScreen
import Vantorel.LiveMapTools
import Vantorel.Navigation
import Vantorel.Theme

// One live map tab: the canvas, with the map's scope and its notices over it. Platform text is
// shown as plain text.
//
// The screen's parts sit in named slots over the canvas: the toolbar, the fleet panel, the asset
// details and the controls bar. A part is put inside its slot and fills it (or anchors inside
// it); where each slot is and how big it is follows the screen's layout, never the part.
Item {
    id: root

    required property var workspace
    readonly property var screen: workspace.screen
    readonly property bool shown: visible && width > 0 && height > 0
    // For the parts in the slots: the canvas they draw on or move, and the slots themselves.
    readonly property alias canvas: canvas
    readonly property alias toolbarSlot: toolbarSlot
    readonly property alias fleetPanelSlot: fleetPanelSlot
    readonly property alias detailsSlot: detailsSlot
    readonly property alias controlsBarSlot: controlsBarSlot
    readonly property alias overlaySlot: overlaySlot
    // The screen's short messages, one at a time, each for the bar's display time.
    readonly property alias messages: messages
    // Set by the tab while its workspace docks the map toolbar in the tab strip: the toolbar
    // (dockedToolbar) and the scope label are drawn there, and the map keeps no header of its own.
    property bool toolbarDocked: false
    readonly property alias dockedToolbar: dockedToolbar

    onShownChanged: root.screen.setTickerEnabled(root.shown)
    Component.onCompleted: root.screen.setTickerEnabled(root.shown)

    LiveMapCanvas {
        id: canvas
        anchors.fill: parent
        platformOrigin: root.workspace.platformOrigin
        fleetSheetMode: root.screen.fleetSheetMode
        circlePlacing: root.screen.circleSelection.placing
        onMapReadied: root.screen.mapLaidOut()
        provider: mapControls.basemapProvider
        tileToken: mapControls.tileToken
        googleApiKey: mapControls.googleApiKey
        satellite: mapControls.basemapSatellite
        mapboxStyle: mapControls.basemapStyle
        onGoogleReadied: mapControls.googleReady()
        onGoogleFailedToLoad: mapControls.googleFailed()
        contextMenuFor: (latitude, longitude) => root.screen.mapContextMenu(latitude, longitude)
        onContextMenuClosed: (menu, value) => root.screen.mapContextMenuClosed(menu, value)
    }
    Connections {
        target: canvas.map
        function onTapped(latitude, longitude) { root.screen.mapTapped(latitude, longitude) }
        function onMarkerTapped(assetIds, cluster, latitude, longitude) { root.screen.markerTapped(assetIds, cluster, latitude, longitude) }
    }
    // The map's keys, under the screen's conditions.
    Binding { target: canvas.shortcuts; property: "active"; value: root.screen.scopePart.active }
    Binding { target: canvas.shortcuts; property: "assetsLoading"; value: root.screen.assetsLoading }
    Binding { target: canvas.shortcuts; property: "clientSwitching"; value: root.screen.clientSwitching }
    Binding { target: canvas.shortcuts; property: "selectedAssetExists"; value: root.screen.selectedAssetExists }
    Connections {
        target: canvas.shortcuts
        function onToggleMeasurement() { root.screen.toggleMeasurement() }
        function onToggleLayers() { root.screen.toggleLayersPanel() }
        function onOpenSearch() { root.screen.openSearch(true) }
        function onAdjacentAsset(offset) { root.screen.adjacentAsset(offset) }
        function onFitAll() { root.screen.fitVisibleAssets() }
        function onRefresh() { mapControls.state.activate("refresh") }
        function onBack() { root.screen.localBack() }
        function onShowShortcuts() { shortcutsDialog.open() }
    }

    // The measurement and the selection circle, above the markers and under the panels.
    MapDrawingTools {
        id: drawingTools
        anchors.fill: canvas
        map: canvas.map
        measurement: root.screen.measurement
        circleSelection: root.screen.circleSelection
    }

    MapScreenControls {
        id: mapControls
        screen: root.screen
        dialogContext: root
        onShortcutsRequested: shortcutsDialog.open()
        onTilesRefreshRequested: canvas.basemap.refresh()
        onScreenAction: (action, value) => root.screen.runToolAction(action)
    }

    // The place found with the place search; a tap on its pin forgets it.
    Binding { target: canvas; property: "place"; value: mapControls.place === undefined ? null : mapControls.place }
    Connections {
        target: canvas
        function onPlaceTapped() { mapControls.state.activate("removePin") }
    }
    // The tool service's overlays on the map.
    Binding { target: canvas.overlays; property: "geofences"; value: mapControls.overlayGeofences }
    Binding { target: canvas.overlays; property: "deliveryGroups"; value: mapControls.overlayDeliveries }
    Binding { target: canvas.overlays; property: "sites"; value: mapControls.overlaySites }
    Binding { target: canvas.overlays; property: "showGeofences"; value: mapControls.showGeofences }
    Binding { target: canvas.overlays; property: "showSites"; value: mapControls.showSites }
    Binding { target: canvas.overlays; property: "showDeliveries"; value: mapControls.showDeliveries }
    Binding { target: canvas.overlays; property: "allClients"; value: mapControls.overlaysForAllClients }
    Binding { target: canvas.overlays; property: "placementPoint"; value: mapControls.overlayPlacementPoint }
    Binding { target: canvas.overlays; property: "trail"; value: mapControls.overlayTrail }
    Binding { target: canvas.overlays; property: "trailMinutes"; value: mapControls.overlayTrailMinutes }
    Binding { target: canvas.overlays; property: "myLocation"; value: mapControls.overlayMyLocation }
    Binding { target: canvas.overlays; property: "hidden"; value: mapControls.overlaysHidden }
    Connections {
        target: canvas.overlays
        function onGeofencePressed(geofenceId) { mapControls.geofencePressed(geofenceId) }
        function onFitPointRequested(latitude, longitude) { mapControls.fitPoint(latitude, longitude) }
    }

    LiveMapCanvasLink {
        id: link
        screen: root.screen
        map: canvas.map
    }
    LiveMapTagMarkersLink {
        screen: root.screen
        markers: canvas.tagMarkers
    }

    MapToolbar {
        id: dockedToolbar
        objectName: "map-toolbar-docked"
        visible: false
        docked: true
        dark: false
        controls: mapControls.state
    }

    Rectangle {
        id: header
        objectName: "liveMapHeader"
        visible: !root.toolbarDocked
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        // Not bound to the screen's state: the header's bottom feeds the screen again.
        height: root.toolbarDocked ? 0 : 48
        radius: 12
        color: "#E620262D"

        Text {
            objectName: "liveMapScopeLabel"
            anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
            verticalAlignment: Text.AlignVCenter
            text: root.screen.mapScopeLabel
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 16
        }
    }


    // ---- slots ------------------------------------------------------------------------------

    // The map toolbar: search, the options menu and the basemap and layer choices. Hidden while
    // the narrow layout's fleet list covers the map.
    Item {
        id: toolbarSlot
        objectName: "liveMapToolbarSlot"
        visible: !root.screen.fleetSheetMode && !root.toolbarDocked
        anchors { left: parent.left; right: parent.right; top: header.bottom; margins: 12 }
        height: root.toolbarDocked ? 0 : childrenRect.height

        Rectangle {
            anchors.right: parent.right
            width: toolbar.width + 8
            height: toolbar.height
            radius: 12
            color: "#E620262D"
            MapToolbar {
                id: toolbar
                anchors.centerIn: parent
                controls: mapControls.state
                ink: "white"
            }
        }
    }

    // The toolbar's bottom edge, where the panels start.
    readonly property real headerBottom: root.toolbarDocked ? 0
                                         : toolbarSlot.height > 0 ? toolbarSlot.y + toolbarSlot.height
                                         : header.y + header.height
    onHeaderBottomChanged: root.screen.setHeaderBottom(root.headerBottom)

    // The frames of the wide layouts: the fleet panel's, the details' and the controls bar.
    LiveMapScreenPanels {
        id: panels
        objectName: "liveMapScreenPanels"
        screen: root.screen
        pinShown: mapControls.place !== undefined && mapControls.place !== null
    }

    // The panels' layer: from 720 px the fleet panel and the details sit in floating frames the
    // person moves, resizes, collapses and locks, stacked as the person last raised them, with
    // the controls bar above them; below 720 px they are plain boxes.
    Item {
        id: panelLayer
        objectName: "liveMapPanelLayer"
        anchors.fill: parent
        readonly property bool floating: root.screen.usesSidebar

        MapFloatingPanel {
            id: fleetFrame
            frame: panels.fleet
            visible: panelLayer.floating && root.screen.fleetPanelShown && frame !== null && !frame.hidden
            z: frame ? frame.stackIndex : 0
        }
        MapFloatingPanel {
            id: detailsFrame
            frame: panels.details
            accessory: Component {
                MapAssetNavigationBar { navigation: panels.navigation }
            }
            visible: panelLayer.floating && root.screen.detailsShown && frame !== null && !frame.hidden
            z: frame ? frame.stackIndex : 0
        }

        // The tool panels' frames; the panels themselves sit in the slots below.
        MapFloatingPanel {
            id: measurementFrame
            frame: panels.measurementFrame
            visible: panelLayer.floating && root.screen.measurement.visible && !root.screen.clientSwitching
                     && frame !== null && !frame.hidden
            z: frame ? frame.stackIndex : 0
        }
        MapFloatingPanel {
            id: layersFrame
            frame: panels.layersFrame
            visible: panelLayer.floating && root.screen.layersPanelShown && frame !== null && !frame.hidden
            z: frame ? frame.stackIndex : 0
        }
        MapFloatingPanel {
            id: legendFrame
            frame: panels.legendFrame
            visible: panelLayer.floating && root.screen.legendPanelShown && frame !== null && !frame.hidden
            z: frame ? frame.stackIndex : 0
        }

        // The fleet panel: in its frame in the wide layouts, the whole screen in the narrow one.
        Item {
            id: fleetPanelSlot
            objectName: "liveMapFleetPanelSlot"
            parent: panelLayer.floating ? fleetFrame.bodyItem : panelLayer
            visible: panelLayer.floating || root.screen.fleetPanelShown
            x: panelLayer.floating ? 0 : root.screen.fleetPanelRect.x
            y: panelLayer.floating ? 0 : root.screen.fleetPanelRect.y
            width: panelLayer.floating ? parent.width : root.screen.fleetPanelRect.width
            height: panelLayer.floating ? parent.height : root.screen.fleetPanelRect.height

            FleetPanel {
                objectName: "liveMapFleetPanel"
                anchors.fill: parent
                screen: root.screen
                radius: panelLayer.floating ? 0 : 12
            }
        }

        // The selected asset's details and inspector: in their frame, or a bottom sheet when narrow.
        Item {
            id: detailsSlot
            objectName: "liveMapDetailsSlot"
            parent: panelLayer.floating ? detailsFrame.bodyItem : panelLayer
            visible: panelLayer.floating || root.screen.detailsShown
            // The narrow layout's sheet rises over the controls bar.
            z: panelLayer.floating ? 0 : 200
            x: panelLayer.floating ? 0 : root.screen.detailsPanelRect.x
            y: panelLayer.floating ? 0 : root.screen.detailsPanelRect.y
            width: panelLayer.floating ? parent.width : root.screen.detailsPanelRect.width
            height: panelLayer.floating ? parent.height : root.screen.detailsPanelRect.height

            // Loaded by address, so the screen names no details type.
            Loader {
                objectName: "liveMapAssetDetails"
                anchors.fill: parent
                source: "qrc:/Vantorel/LiveMapDetails/AssetDetailsPanel.qml"
                onLoaded: {
                    item.workspace = root.workspace
                    // The details pin a camera capture point and draw their Bluetooth sightings.
                    item.details.placePinned.connect(mapControls.pinPlace)
                    item.details.refreshRequested.connect(() => mapControls.state.activate("refresh"))
                    canvas.sightings.sightings = Qt.binding(() => item.details.sightings)
                    canvas.sightings.chosenId = Qt.binding(() => item.details.chosenSightingId)
                    canvas.sightings.showAll = Qt.binding(() => item.details.showAllSightings)
                    canvas.sightings.selected.connect((id, latitude, longitude) => item.details.chooseSighting(id))
                }
            }
        }

        // Brings the hidden sidebar back, where the fleet panel would start.
        Rectangle {
            objectName: "map-show-sidebar"
            visible: panelLayer.floating && root.screen.showSidebarButtonShown
            x: root.screen.showSidebarButtonRect.x
            y: root.screen.showSidebarButtonRect.y
            width: root.screen.showSidebarButtonRect.width
            height: root.screen.showSidebarButtonRect.height
            radius: 12
            color: "#E620262D"
            Accessible.role: Accessible.Button
            Accessible.name: "Show asset sidebar"
            VNIcon { anchors.centerIn: parent; name: "view_sidebar"; size: 22; color: "white" }
            HoverHandler { id: showSidebarHover }
            TapHandler { onTapped: root.screen.showAssetSidebar() }
            MapPlainToolTip { shown: showSidebarHover.hovered; text: "Show asset sidebar" }
        }

        // The tool panels: in their frames in the wide layouts, plain boxes over the map in the
        // narrow one, at the places the screen gives them.
        Item {
            id: measurementSlot
            objectName: "liveMapMeasurementPanel"
            parent: panelLayer.floating ? measurementFrame.bodyItem : panelLayer
            visible: panelLayer.floating || !root.screen.clientSwitching
            z: panelLayer.floating ? 0 : 50
            x: panelLayer.floating ? 0 : root.screen.measurementPanelRect.x
            y: panelLayer.floating ? 0 : root.screen.measurementPanelRect.y
            width: panelLayer.floating ? parent.width : Math.min(measurementPanel.implicitWidth, root.screen.measurementPanelRect.width)
            height: panelLayer.floating ? parent.height : measurementPanel.implicitHeight
            MapMeasurementPanel {
                id: measurementPanel
                anchors.fill: parent
                framed: panelLayer.floating
                measurement: root.screen.measurement
            }
        }
        Item {
            id: layersSlot
            objectName: "liveMapLayersPanel"
            parent: panelLayer.floating ? layersFrame.bodyItem : panelLayer
            visible: panelLayer.floating || root.screen.layersPanelShown
            z: panelLayer.floating ? 0 : 50
            x: panelLayer.floating ? 0 : root.screen.layersPanelRect.x
            y: panelLayer.floating ? 0 : root.screen.layersPanelRect.y
            width: panelLayer.floating ? parent.width : Math.min(layersPanel.implicitWidth, root.screen.layersPanelRect.width)
            height: panelLayer.floating ? parent.height : Math.min(layersPanel.implicitHeight, root.screen.layersPanelRect.height)
            MapLayersPanel {
                id: layersPanel
                anchors.fill: parent
                framed: panelLayer.floating
                controls: mapControls.state
            }
        }
        Item {
            id: legendSlot
            objectName: "map-colour-legend"
            parent: panelLayer.floating ? legendFrame.bodyItem : panelLayer
            visible: panelLayer.floating || root.screen.legendPanelShown
            z: panelLayer.floating ? 0 : 50
            readonly property real boxHeight: Math.min(root.screen.legendPanelRect.height, legendColumn.implicitHeight + 16)
            x: panelLayer.floating ? 0 : root.screen.legendPanelRect.x
            y: panelLayer.floating ? 0 : root.screen.legendPanelRect.y + root.screen.legendPanelRect.height - boxHeight
            width: panelLayer.floating ? parent.width : root.screen.legendPanelRect.width
            height: panelLayer.floating ? parent.height : boxHeight
            MapGlassTheme {
                anchors.fill: parent
                MapGlassSurface {
                    anchors.fill: parent
                    radius: 16
                    dark: true
                    plain: panelLayer.floating
                    Flickable {
                        x: 12
                        y: 8
                        width: legendSlot.width - 24
                        height: legendSlot.height - 16
                        contentHeight: legendColumn.implicitHeight
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        MapLegend {
                            id: legendColumn
                            width: parent.width
                            controls: mapControls.state
                            closeButton: !panelLayer.floating
                            onCloseRequested: root.screen.hideLegend()
                        }
                    }
                }
            }
        }

        // The controls bar: zoom, locate, fit and the legend. Floating above the panels in the
        // wide layouts; in the narrow one fixed beside the map header, a column when the window
        // stands upright, and under the details sheet, which covers the map as it rises.
        MapFloatingToolbar {
            id: floatingControls
            controller: panels.controls
            visible: panelLayer.floating && controller !== null && controller.shown
            z: 100
        }
        Rectangle {
            id: controlsBarPlate
            // The fleet list covers the map, and its furniture gives way.
            visible: !panelLayer.floating && !root.screen.fleetSheetMode
            // Above the slots, which join the layer's children last when they move back into it.
            z: 100
            anchors { right: parent.right; top: parent.top; rightMargin: 14; topMargin: root.headerBottom + 8 }
            width: controlsBar.implicitWidth + 8
            height: controlsBar.implicitHeight + 8
            radius: 16
            color: "#E620262D"
        }
        Item {
            id: controlsBarSlot
            objectName: "liveMapControlsBarSlot"
            parent: panelLayer.floating ? floatingControls.content : controlsBarPlate
            x: panelLayer.floating ? 0 : 4
            y: panelLayer.floating ? 0 : 4
            width: controlsBar.implicitWidth
            height: controlsBar.implicitHeight
            MapControlsBar {
                id: controlsBar
                anchors.fill: parent
                vertical: !panelLayer.floating && root.height > root.width
                controls: mapControls.state
                ink: "white"
            }
        }
    }

    // Why the map shows no assets, and failed tiles: over the map, clear of the toolbar and, in
    // the wide layout, of the fleet and details panels and the controls bar above them.
    Column {
        id: notices
        objectName: "liveMapNotices"
        readonly property bool wide: root.screen.usesSidebar
        readonly property real leftEdge: wide && root.screen.fleetPanelShown
                                         ? root.screen.fleetPanelRect.x + root.screen.fleetPanelRect.width + 16 : 12
        readonly property real rightEdge: wide && root.screen.detailsShown
                                          ? root.screen.detailsPanelRect.x - 16 : root.width - (wide ? 12 : 80)
        visible: !root.screen.selectionPart.fleetOpen
        x: leftEdge
        y: root.headerBottom + (wide ? 72 : 8)
        width: Math.max(0, rightEdge - leftEdge)
        spacing: 8

        Rectangle {
            objectName: "liveMapAssetsError"
            visible: root.screen.assetsError !== ""
            width: parent.width
            height: errorColumn.implicitHeight + 24
            radius: 12
            color: "#E620262D"
            // The map under the notice takes no taps through it.
            MouseArea { anchors.fill: parent }
            Column {
                id: errorColumn
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 8
                Text {
                    objectName: "liveMapAssetsErrorText"
                    width: parent.width
                    text: root.screen.assetsError
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "white"
                }
                Text {
                    visible: root.screen.assetsKnown
                    width: parent.width
                    text: "Positions may be out of date."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Qt.rgba(1, 1, 1, 0.78)
                    font.pixelSize: 13
                }
                MapGlassTheme {
                    width: retry.implicitWidth
                    height: retry.implicitHeight
                    VNButton {
                        id: retry
                        objectName: "liveMapAssetsRetry"
                        text: "Retry"
                        enabled: !root.screen.assetsLoading
                        onClicked: mapControls.state.activate("refresh")
                    }
                }
            }
        }
        Rectangle {
            id: tileFailure
            objectName: "liveMapTileFailure"
            visible: root.screen.viewPart.tileFailureShown
            width: parent.width
            height: failureText.implicitHeight + 24
            radius: 12
            color: "#E620262D"

            Text {
                id: failureText
                anchors { fill: parent; margins: 12 }
                text: "Map tiles could not load. Check your connection and try Refresh."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "white"
            }
        }
    }

    // Sheets and menus over the whole screen.
    Item {
        id: overlaySlot
        objectName: "liveMapOverlaySlot"
        anchors.fill: parent

        MapOptionsMenu {
            controls: mapControls.state
            readonly property Item anchorButton: root.toolbarDocked ? dockedToolbar.optionsAnchor
                                                                    : toolbar.optionsAnchor
            x: Math.max(0, Math.min(root.width - width - 16, anchorButton
                                    ? anchorButton.mapToItem(root, 0, 0).x : 0))
            y: root.headerBottom + 4
            headerBottom: root.headerBottom
        }
        MapShortcutsDialog {
            id: shortcutsDialog
            controls: mapControls.state
        }
        MapCircleSelectionBar {
            objectName: "liveMapCircleSelectionBar"
            anchors.horizontalCenter: parent.horizontalCenter
            y: root.headerBottom + 12
            width: implicitWidth
            height: implicitHeight
            circleSelection: root.screen.circleSelection
            hint: root.screen.circleSelectionHint
            onDrawAnother: root.screen.startCircleSelection()
        }
        // Go to a place and the geofence and alert dialogs, over the map while they are open.
        MapToolDialogs {
            anchors.fill: parent
            sheetTop: root.headerBottom + 12
            placeSearch: mapControls.placeSearch
            zones: mapControls.zones
            geofenceEditor: mapControls.geofenceEditor
            alerts: mapControls.alerts
            alertEditor: mapControls.alertEditor
        }
        // The client layers' sheets and the saved views the controls open.
        MapControlSheets {
            anchors.fill: parent
            controls: mapControls
        }
    }

    MessageBarHost { id: messages }
    Connections {
        target: root.screen
        function onMapMessage(text) { messages.show(text) }
    }
    // Above the sheets, so that what a sheet's action says is seen.
    MessageBar {
        objectName: "liveMapMessageBar"
        anchors.fill: parent
        host: messages
    }
}
