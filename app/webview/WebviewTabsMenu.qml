import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// A menu of the tabs bar: its entries (maps of text, value, icon, enabled; a divider has no
// text) on a card in the bar's menu colours. The popup's own frame draws nothing.
Popup {
    id: menu

    property var entries: []
    property string surfaceName: ""
    // Entries are found by this prefix and their value.
    property string entryPrefix: "menu-entry-"
    // The theme the menu colours follow: 0 light, 1 dark, 2 glass.
    property int theme: 0
    property bool frosted: false
    // A menu that hangs from its button leaves a press on that button to the button.
    property bool toggledByParent: false
    readonly property color ink: theme === 0 ? "#1C2733" : "#F2F5F7"

    signal chosen(string value)

    padding: 0
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | (toggledByParent ? Popup.CloseOnPressOutsideParent : Popup.CloseOnPressOutside)
    background: Item {}

    contentItem: Rectangle {
        id: card
        objectName: menu.surfaceName
        implicitWidth: Math.max(220, column.implicitWidth)
        implicitHeight: column.implicitHeight + 8
        radius: 12
        color: menu.frosted ? "#DD232A31" : (menu.theme === 0 ? "white" : "#343434")
        border.width: 0.75
        border.color: menu.frosted || menu.theme === 2 ? Qt.rgba(1, 1, 1, 0.3) : (menu.theme === 0 ? "#D5DCE2" : "#626567")

        Rectangle {
            z: -1
            anchors.fill: parent
            anchors.topMargin: 6
            anchors.bottomMargin: -6
            radius: 12
            color: "#40000000"
            opacity: 0.35
        }

        Column {
            id: column
            y: 4
            width: parent.width

            Repeater {
                model: menu.entries
                delegate: Item {
                    id: entry
                    required property var modelData
                    readonly property bool divider: modelData.divider
                    objectName: divider ? "" : menu.entryPrefix + modelData.value
                    width: column.width
                    height: divider ? 16 : 48
                    implicitWidth: divider ? 0 : label.implicitWidth + (icon.visible ? 60 : 32)
                    enabled: modelData.enabled

                    Rectangle {
                        visible: entry.divider
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: Qt.alpha(menu.ink, 0.12)
                    }
                    Rectangle {
                        visible: !entry.divider
                        anchors.fill: parent
                        color: Qt.alpha(menu.ink, 0.1)
                        opacity: hover.hovered && entry.enabled ? 1 : 0
                    }
                    VNIcon {
                        id: icon
                        visible: !entry.divider && entry.modelData.icon !== ""
                        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                        name: visible ? entry.modelData.icon : ""
                        size: 18
                        color: Qt.alpha(menu.ink, entry.enabled ? 1 : 0.38)
                    }
                    Text {
                        id: label
                        visible: !entry.divider
                        anchors { left: icon.visible ? icon.right : parent.left; leftMargin: icon.visible ? 12 : 16
                                  verticalCenter: parent.verticalCenter }
                        text: entry.modelData.text
                        textFormat: Text.PlainText
                        color: Qt.alpha(menu.ink, entry.enabled ? 1 : 0.38)
                        font.pixelSize: 14
                    }
                    HoverHandler { id: hover; enabled: !entry.divider }
                    TapHandler {
                        enabled: !entry.divider && entry.enabled
                        onTapped: {
                            const value = entry.modelData.value
                            menu.close()
                            menu.chosen(value)
                        }
                    }
                }
            }
        }
    }
}
