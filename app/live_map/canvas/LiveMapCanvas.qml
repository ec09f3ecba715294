import QtQuick
import Vantorel.LiveMapCanvas
import Vantorel.Theme

// The map with the labels of the markers that show one: the only items per marker.
Item {
    id: canvas

    property alias map: map
    property color labelInk: "white"
    // The place chosen by the place search ({latitude, longitude, label}), or null.
    property var place: null

    signal placeTapped()

    MapView {
        id: map
        objectName: "mapView"
        anchors.fill: parent
        focus: true
    }

    Repeater {
        model: map.labels
        delegate: Rectangle {
            required property var modelData
            x: modelData.x - width / 2
            y: modelData.y - 33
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
                text: modelData.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: canvas.labelInk
            }
        }
    }

    // The place pin, whose tip (22, 40.3 in its box) is on the place.
    Item {
        id: placePin
        objectName: "placePin"
        visible: canvas.place !== null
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
        TapHandler {
            onTapped: canvas.placeTapped()
        }
    }
}
