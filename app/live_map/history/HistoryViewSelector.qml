import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistory

// The compact chooser of a workspace without the rail: the current view on its face and every
// view in its menu, the current one ticked. A pick reports its view, the current one included.
Rectangle {
    id: selector

    required property var views
    required property string current
    required property string currentLabel
    required property string currentIcon
    signal chosen(string name)

    objectName: "history-view-selector"
    implicitHeight: 40
    radius: 8
    color: hover.hovered ? "#303A43" : "#242930"
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: "Choose history view"
    Accessible.onPressAction: menu.open()

    Row {
        anchors { fill: parent; leftMargin: 10; rightMargin: 6 }
        spacing: 8

        VNIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: selector.currentIcon
            size: 20
            color: "white"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 64
            text: selector.currentLabel
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        VNIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "expand_more"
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
        text: "Choose history view"
    }

    Menu {
        id: menu

        objectName: "history-view-selector-menu"
        y: selector.height

        Instantiator {
            model: selector.views
            delegate: MenuItem {
                required property var modelData

                objectName: "history-view-" + modelData.name
                text: modelData.label
                checkable: true
                checked: modelData.name === selector.current
                onTriggered: selector.chosen(modelData.name)
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
