import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// The map's context menu at the pointer, over the whole window. `menu` is what the screen made
// for the point ({text, items, ...}); the menu closes with the chosen value, or "" when dismissed.
Popup {
    id: popup

    property var menu: ({})
    property bool darkTheme: false
    property string chosenValue: ""
    // Where the pointer was, in global coordinates.
    property point globalPosition

    signal chosen(var menu, string value)

    // Shows `menu` at a global point; an empty menu (the screen refused it) shows nothing.
    function show(menu, at) { popup.menu = menu; popup.globalPosition = at; if (menu.items) popup.open() }

    parent: Overlay.overlay
    x: parent ? parent.mapFromGlobal(globalPosition.x, globalPosition.y).x : 0
    y: parent ? parent.mapFromGlobal(globalPosition.x, globalPosition.y).y : 0
    padding: 0
    modal: false
    // Takes the keys while open, so Esc dismisses it.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        color: popup.darkTheme ? "#242930" : "white"
        radius: 4
        border.color: Qt.rgba(0, 0, 0, 0.12)
    }
    onAboutToShow: popup.chosenValue = ""
    onClosed: popup.chosen(popup.menu, popup.chosenValue)

    contentItem: Column {
        Repeater {
            model: popup.menu.items ?? []
            delegate: ItemDelegate {
                required property var modelData
                objectName: "mapContextMenu-" + (modelData.value === "" ? "coordinates" : modelData.value)
                width: 240
                height: 48
                enabled: modelData.enabled
                Accessible.name: modelData.text
                onClicked: { popup.chosenValue = modelData.value; popup.close() }
                contentItem: Row {
                    spacing: 12
                    VNIcon {
                        visible: modelData.icon !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        name: modelData.icon
                        size: 20
                        color: popup.darkTheme ? "white" : "#1B2430"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.text
                        textFormat: Text.PlainText
                        color: popup.darkTheme ? "white" : "#1B2430"
                        opacity: modelData.enabled ? 1 : 0.6
                        font.pixelSize: 14
                    }
                }
            }
        }
    }
}
