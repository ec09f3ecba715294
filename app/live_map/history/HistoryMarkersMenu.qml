import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistory

// The wide toolbar's map markers: the key points only, or every located record as a point.
Rectangle {
    id: button

    required property var screen
    readonly property string label: button.screen.allMarkers ? "Markers: All" : "Markers: Key points"

    objectName: "history-markers"
    implicitWidth: content.implicitWidth + 24
    implicitHeight: 36
    width: implicitWidth
    height: implicitHeight
    radius: 8
    color: hover.hovered ? "#303A43" : "transparent"
    border.color: "#4DFFFFFF"
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: button.label
    Accessible.description: "Map markers"
    Accessible.onPressAction: menu.open()

    Row {
        id: content

        anchors.centerIn: parent
        spacing: 6

        VNIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "place"
            size: 18
            color: "white"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        VNIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow_drop_down"
            size: 18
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
        text: "Map markers"
    }

    Menu {
        id: menu

        objectName: "history-markers-menu"
        y: button.height

        Repeater {
            model: [
                { key: "key", label: "Key points only", all: false },
                { key: "all", label: "All locations", all: true }
            ]
            delegate: MenuItem {
                id: item

                required property var modelData

                objectName: "history-markers-" + modelData.key
                height: 48
                checkable: true
                checked: button.screen.allMarkers === modelData.all
                contentItem: Row {
                    spacing: 8

                    VNIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "check"
                        size: 18
                        color: "white"
                        opacity: item.checked ? 1 : 0
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: item.modelData.label
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 14
                    }
                }
                indicator: null
                background: Rectangle {
                    color: item.highlighted ? "#303A43" : "transparent"
                }
                onTriggered: button.screen.setAllMarkers(item.modelData.all)
            }
        }
        background: Rectangle {
            implicitWidth: 220
            color: "#242930"
            radius: 8
        }
    }
}
