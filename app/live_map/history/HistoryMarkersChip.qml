import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistory

// "All icons": every located record as a point on the map while selected, else the key points.
Button {
    id: chip

    required property var screen

    objectName: "history-all-icons"
    text: "All icons"
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: chip.screen.allMarkers
    onClicked: chip.screen.setAllMarkers(!chip.screen.allMarkers)
    contentItem: Row {
        spacing: 6

        VNIcon {
            visible: chip.screen.allMarkers
            anchors.verticalCenter: parent.verticalCenter
            name: "check"
            size: 16
            color: "white"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: chip.VN.small.pixelSize
        }
    }
    background: Rectangle {
        implicitHeight: 32
        radius: 16
        color: chip.screen.allMarkers ? "#4D2F81B7" : "#1AFFFFFF"
        border.color: chip.screen.allMarkers ? "#2F81B7" : "#33FFFFFF"
    }
}
