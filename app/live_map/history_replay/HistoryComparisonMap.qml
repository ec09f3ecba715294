import QtQuick
import QtQuick.Controls
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapHistoryReplay

// One side's map: the track lines and the position at the cursor, a fit button, the notes for a
// side without positions and for tiles that failed, and the attribution.
Item {
    id: root

    required property HistoryComparisonMapState mapState

    clip: true

    function attach() {
        if (root.mapState)
            root.mapState.map = map
    }

    MapView {
        id: map

        anchors.fill: parent
        // Handed over after the load that made this map: the state's change would otherwise
        // re-run the bindings that are creating it.
        Component.onCompleted: Qt.callLater(root.attach)
    }

    Rectangle {
        objectName: "history-comparison-position-" + root.mapState.keySuffix
        readonly property point at: {
            map.cameraRevision
            return map.project(root.mapState.markerLatitude, root.mapState.markerLongitude)
        }
        visible: root.mapState.markerShown
        x: at.x - width / 2
        y: at.y - height / 2
        width: 22
        height: 22
        radius: 11
        color: root.mapState.colour
        border { color: "white"; width: 3 }
        Accessible.role: Accessible.Graphic
        Accessible.name: root.mapState.markerName
    }

    MapGlassSurface {
        anchors { top: parent.top; right: parent.right; margins: 8 }
        width: fitButton.implicitWidth + 8
        height: fitButton.implicitHeight + 8
        radius: 16

        ToolButton {
            id: fitButton

            objectName: "history-comparison-fit-" + root.mapState.keySuffix
            anchors.centerIn: parent
            enabled: root.mapState.fitEnabled
            icon.name: "zoom-fit-best"
            text: "Fit"
            Accessible.name: root.mapState.fitToolTip
            onClicked: root.mapState.fit()
            ToolTip.visible: hovered
            ToolTip.text: root.mapState.fitToolTip
            ToolTip.delay: 500
        }
    }

    Column {
        anchors { top: parent.top; left: parent.left; margins: 8; right: parent.right; rightMargin: 60 }
        spacing: 6

        Text {
            objectName: "history-comparison-no-positions-" + root.mapState.keySuffix
            visible: !root.mapState.fitEnabled
            width: parent.width
            text: "No GPS locations in this interval."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#20262D"
            style: Text.Outline
            styleColor: "white"
        }
        Text {
            objectName: "history-comparison-tiles-" + root.mapState.keySuffix
            visible: root.mapState.tilesFailed
            width: parent.width
            text: "Map tiles could not load. Recorded readings are still available."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#20262D"
            style: Text.Outline
            styleColor: "white"
        }
    }

    Text {
        anchors { right: parent.right; bottom: parent.bottom; margins: 4 }
        horizontalAlignment: Text.AlignRight
        text: root.mapState.attribution
        textFormat: Text.PlainText
        font.pixelSize: 9
        color: "#20262D"
    }
}
