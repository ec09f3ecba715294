import QtQuick
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapControls

// The sheets the map's controls open over the whole map on a dark veil: customer sites or
// delivery routes (at most 85 % of the height), and the saved map views (at most 88 %). A tap on
// the veil closes the sheet. The saved views content reads `heldViews`, the last sheet set, so
// that it never sees null while it goes.
Item {
    id: root

    required property MapScreenControls controls
    property var heldViews: null
    readonly property var savedViews: root.controls.savedViews

    onSavedViewsChanged: if (savedViews !== null) heldViews = savedViews

    Rectangle {
        objectName: "liveMapClientSheet"
        visible: root.controls.clientSheet !== ""
        anchors.fill: parent
        color: "#66000000"
        MouseArea {
            anchors.fill: parent
            onClicked: root.controls.closeClientSheet()
        }
        MapGlassTheme {
            anchors.centerIn: parent
            width: Math.min(480, parent.width - 24)
            height: Math.min(clientLoader.item ? clientLoader.item.implicitHeight : 0, parent.height * 0.85)
            MapGlassSurface {
                anchors.fill: parent
                radius: 16
                MouseArea { anchors.fill: parent }
                Flickable {
                    anchors.fill: parent
                    clip: true
                    contentHeight: clientLoader.height
                    Loader {
                        id: clientLoader
                        width: parent.width
                        sourceComponent: root.controls.clientSheet === "sites" ? sitesSheet
                                       : root.controls.clientSheet === "deliveries" ? deliveriesSheet : null
                    }
                }
            }
        }
    }
    Component {
        id: sitesSheet
        MapSitesSheet { sheets: root.controls.clientSheets }
    }
    Component {
        id: deliveriesSheet
        MapDeliveriesSheet { sheets: root.controls.clientSheets }
    }

    Rectangle {
        objectName: "liveMapSavedViewsSheet"
        visible: root.savedViews !== null
        anchors.fill: parent
        color: "#66000000"
        MouseArea {
            anchors.fill: parent
            onClicked: root.controls.closeSavedViews()
        }
        MapGlassTheme {
            anchors.centerIn: parent
            width: Math.min(520, parent.width - 24)
            height: Math.min(viewsLoader.item ? viewsLoader.item.implicitHeight : 0, parent.height * 0.88)
            MapGlassSurface {
                anchors.fill: parent
                radius: 16
                MouseArea { anchors.fill: parent }
                Flickable {
                    anchors.fill: parent
                    clip: true
                    contentHeight: viewsLoader.height
                    Loader {
                        id: viewsLoader
                        width: parent.width
                        // Once `heldViews` has caught up, so that the content starts with its sheet.
                        active: root.savedViews !== null && root.heldViews === root.savedViews
                        sourceComponent: MapSavedViewsSheet {
                            sheet: root.heldViews
                            onCloseRequested: root.controls.closeSavedViews()
                        }
                    }
                }
            }
        }
    }
}
