import QtQuick

// The map tools' dialogs over the whole map on a dark veil: the go-to-place sheet (a tap beside
// it closes it), the geofence list with its editor over it, and the alert list with its editor.
// Each state object is set while its dialog is open, else null; it is deleted only after its
// view has gone.
Item {
    id: root

    property var placeSearch: null
    property var zones: null
    property var geofenceEditor: null
    property var alerts: null
    property var alertEditor: null
    // Where the place sheet starts, under the screen's header.
    property real sheetTop: 12

    Rectangle {
        objectName: "liveMapPlaceSearch"
        visible: root.placeSearch !== null
        anchors.fill: parent
        color: "#66000000"
        MouseArea {
            anchors.fill: parent
            onClicked: root.placeSearch.close()
        }
        MapToolDialogFrame {
            id: placeFrame
            anchors.horizontalCenter: parent.horizontalCenter
            y: root.sheetTop
            width: Math.min(480, parent.width - 24)
            maximumHeight: parent.height * 0.8
            target: root.placeSearch
            content: MapPlaceSearchSheet { sheet: placeFrame.held }
        }
    }
    Rectangle {
        objectName: "liveMapGeofenceDialogs"
        visible: root.zones !== null || root.geofenceEditor !== null || root.alerts !== null
                 || root.alertEditor !== null
        anchors.fill: parent
        color: "#66000000"
        MouseArea { anchors.fill: parent }
        MapToolDialogFrame {
            id: zonesFrame
            visible: root.geofenceEditor === null
            anchors.centerIn: parent
            width: Math.min(680, parent.width - 24)
            maximumHeight: parent.height * 0.85
            target: root.zones
            content: MapZonesDialog { zones: zonesFrame.held }
        }
        MapToolDialogFrame {
            id: editorFrame
            anchors.centerIn: parent
            width: Math.min(592, parent.width - 24)
            maximumHeight: parent.height * 0.85
            target: root.geofenceEditor
            content: MapGeofenceEditor { editor: editorFrame.held }
        }
        MapToolDialogFrame {
            id: alertsFrame
            visible: root.alertEditor === null
            anchors.centerIn: parent
            width: Math.min(680, parent.width - 24)
            maximumHeight: parent.height * 0.85
            target: root.alerts
            content: MapAlertsDialog { alerts: alertsFrame.held }
        }
        MapToolDialogFrame {
            id: alertEditorFrame
            anchors.centerIn: parent
            width: Math.min(632, parent.width - 24)
            maximumHeight: parent.height * 0.85
            target: root.alertEditor
            content: MapAlertEditor { editor: alertEditorFrame.held }
        }
    }
}
