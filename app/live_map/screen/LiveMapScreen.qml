import QtQuick
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapFleetPanel

// One live map tab: the canvas, with the map's scope and its notices over it. Platform text is
// shown as plain text.
Item {
    id: root

    required property var workspace
    readonly property var screen: workspace.screen
    readonly property bool shown: visible && width > 0 && height > 0

    onShownChanged: root.screen.setTickerEnabled(root.shown)
    Component.onCompleted: root.screen.setTickerEnabled(root.shown)

    LiveMapCanvas {
        id: canvas
        anchors.fill: parent
        platformOrigin: root.workspace.platformOrigin
        onMapReadied: root.screen.mapLaidOut()
        contextMenuFor: (latitude, longitude) => root.screen.mapContextMenu(latitude, longitude)
        onContextMenuClosed: (menu, value) => root.screen.mapContextMenuClosed(menu, value)
    }
    Connections {
        target: canvas.map
        function onTapped(latitude, longitude) { root.screen.mapTapped(latitude, longitude) }
    }

    Rectangle {
        id: header
        objectName: "liveMapHeader"
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        height: 48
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

    // The fleet panel stands in the sidebar of a wide window.
    FleetPanel {
        objectName: "liveMapFleetPanel"
        visible: root.width >= 720
        screen: root.screen
        anchors { left: parent.left; top: header.bottom; bottom: parent.bottom; margins: 12 }
        width: 360
        radius: 12
    }

    Rectangle {
        objectName: "liveMapTileFailure"
        visible: root.screen.tileFailureShown
        anchors { left: parent.left; right: parent.right; top: header.bottom; margins: 12 }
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
