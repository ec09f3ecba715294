import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistory

// "Events": shows or hides the event filters; while a filter is on it counts the matching records.
Button {
    id: toggle

    required property HistoryEventControls controls

    objectName: "history-events-toggle"
    checkable: true
    checked: toggle.controls.shown
    text: toggle.controls.eventsLabel
    Accessible.name: toggle.controls.eventsLabel
    onClicked: toggle.controls.shown = toggle.checked
    contentItem: Row {
        spacing: 6

        VNIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "filter_list"
            size: 16
            color: "white"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: toggle.text
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: toggle.VN.small.pixelSize
        }
    }
    background: Rectangle {
        implicitHeight: 32
        radius: 16
        color: toggle.checked ? "#4D2F81B7" : "#1AFFFFFF"
        border.color: toggle.checked ? "#2F81B7" : "#33FFFFFF"
    }
}
