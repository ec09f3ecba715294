import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistory

// The narrow layout's views: a chip per view in a row that scrolls sideways, then a menu of all
// of them. A tap reports its view, the current one included.
Item {
    id: tabs

    required property var views
    required property string current
    signal chosen(string name)

    implicitHeight: 40

    Flickable {
        id: strip

        anchors { left: parent.left; right: allViews.left; top: parent.top; bottom: parent.bottom; rightMargin: 4 }
        contentWidth: chips.width
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: chips

            spacing: 6
            anchors.verticalCenter: parent.verticalCenter

            Repeater {
                model: tabs.views

                Rectangle {
                    id: chip

                    required property var modelData
                    readonly property bool current: modelData.name === tabs.current

                    objectName: "history-tab-" + modelData.name
                    width: label.implicitWidth + 24
                    height: 32
                    radius: 16
                    color: current ? tabs.VN.accent : "#242930"
                    border.color: current ? "transparent" : "#4DFFFFFF"
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.label
                    Accessible.checkable: true
                    Accessible.checked: current
                    Accessible.onPressAction: tabs.chosen(modelData.name)

                    Text {
                        id: label

                        anchors.centerIn: parent
                        text: chip.modelData.label
                        textFormat: Text.PlainText
                        color: chip.current ? tabs.VN.onColour(tabs.VN.accent) : "white"
                        font.pixelSize: 13
                        font.weight: chip.current ? Font.DemiBold : Font.Normal
                    }
                    TapHandler {
                        onTapped: tabs.chosen(chip.modelData.name)
                    }
                }
            }
        }
    }

    Rectangle {
        id: allViews

        objectName: "history-all-views"
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        width: 36
        height: 36
        radius: 18
        color: allHover.hovered ? "#303A43" : "transparent"
        Accessible.role: Accessible.ButtonMenu
        Accessible.name: "All history views"
        Accessible.onPressAction: menu.open()

        VNIcon {
            anchors.centerIn: parent
            name: "list"
            size: 22
            color: "white"
        }
        HoverHandler {
            id: allHover
        }
        TapHandler {
            onTapped: menu.open()
        }
        HistoryToolTip {
            visible: allHover.hovered && !menu.visible
            text: "All history views"
        }

        Menu {
            id: menu

            objectName: "history-all-views-menu"
            y: allViews.height

            Instantiator {
                model: tabs.views
                delegate: MenuItem {
                    required property var modelData

                    text: modelData.label
                    checkable: true
                    checked: modelData.name === tabs.current
                    onTriggered: tabs.chosen(modelData.name)
                }
                onObjectAdded: (index, object) => menu.insertItem(index, object)
                onObjectRemoved: (index, object) => menu.removeItem(object)
            }
        }
    }
}
