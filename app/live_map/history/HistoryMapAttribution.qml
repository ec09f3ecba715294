import QtQuick
import Vantorel.Theme
import Vantorel.LiveMapHistory

// The Mapbox wordmark and the attribution button along the map's bottom, and the sheet the
// button opens. The entries and where they lead are the state's.
Item {
    id: root

    required property HistoryMapMarksState marks

    anchors.fill: parent

    Item {
        objectName: "history-map-attribution-row"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 8; rightMargin: 8; bottomMargin: 4 }
        height: 36

        Text {
            objectName: "history-map-mapbox-logo"
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            width: 80
            text: "mapbox"
            textFormat: Text.PlainText
            color: "white"
            style: Text.Outline
            styleColor: "#80000000"
            font.pixelSize: 17
            font.weight: Font.Bold
        }
        Rectangle {
            id: infoButton

            objectName: "history-map-attribution"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            width: 32
            height: 32
            radius: 12
            color: infoArea.containsMouse ? "#F0303A43" : "#E620262D"
            Accessible.role: Accessible.Button
            Accessible.name: "Map attribution"
            Accessible.onPressAction: root.marks.showAttribution()

            VNIcon {
                anchors.centerIn: parent
                name: "info_outline"
                size: 18
                color: "white"
            }
            MouseArea {
                id: infoArea

                anchors.fill: parent
                hoverEnabled: true
                onClicked: root.marks.showAttribution()
            }
            HistoryToolTip {
                visible: infoArea.containsMouse
                text: "Map attribution"
            }
        }
    }

    // Over the map while open; a tap outside the sheet closes it.
    MouseArea {
        objectName: "history-map-attribution-scrim"
        anchors.fill: parent
        visible: root.marks.attributionOpen
        onClicked: root.marks.closeAttribution()
    }
    Rectangle {
        objectName: "history-map-attribution-sheet"
        visible: root.marks.attributionOpen
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: sheetColumn.implicitHeight + 32
        radius: 16
        color: "#F020262D"
        border.color: "#33FFFFFF"

        // Taps on the sheet stay on it.
        MouseArea {
            anchors.fill: parent
        }
        Column {
            id: sheetColumn

            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
            spacing: 8

            Text {
                width: parent.width
                text: "Map attribution"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: root.VN.heading.pixelSize
                font.weight: root.VN.heading.weight
            }
            Repeater {
                model: root.marks.attributionLinks
                delegate: HistoryTextButton {
                    required property var modelData
                    required property int index

                    objectName: "history-map-attribution-link-" + index
                    label: modelData.label
                    onClicked: root.marks.openAttribution(index)
                }
            }
        }
    }
}
