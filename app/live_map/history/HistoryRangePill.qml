import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistory

// The narrow layout's preset menu: an outlined "Date & time" pill.
Rectangle {
    id: pill

    required property var controls

    objectName: "history-range"
    implicitWidth: content.implicitWidth + 24
    implicitHeight: 36
    radius: 20
    color: hover.hovered ? "#303A43" : "transparent"
    border.color: "#8AFFFFFF"
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: "Choose history date range"
    Accessible.onPressAction: menu.open()

    Row {
        id: content

        anchors.centerIn: parent
        spacing: 6

        VNIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "date_range"
            size: 18
            color: "white"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Date & time"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 14
        }
        VNIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow_drop_down"
            size: 20
            color: "white"
        }
    }
    HoverHandler {
        id: hover
    }
    TapHandler {
        onTapped: menu.open()
    }
    HistoryToolTip {
        visible: hover.hovered && !menu.visible
        text: "Choose history date range"
    }
    HistoryRangeMenu {
        id: menu

        objectName: "history-range-menu"
        y: pill.height
        items: pill.controls.narrowMenu
        onChosen: (value) => pill.controls.choosePreset(value)
    }
}
