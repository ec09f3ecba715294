import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapControls

// The map's one drop-down menu, opened beneath the Map options button. Every entry closes the
// menu and hands its action to the screen; a tap outside closes it without reaching the map.
Popup {
    id: menu
    objectName: "map-options-menu"

    required property MapControlsState controls
    // The window's size and what the header and safe areas take of it.
    property real screenWidth: parent ? parent.width : 0
    property real screenHeight: parent ? parent.height : 0
    property real verticalSafeArea: 0
    property real headerBottom: 80
    readonly property var size: controls.menuSize(screenWidth, screenHeight, verticalSafeArea, headerBottom)

    visible: controls.menuOpen
    // Modal without a dim, closed on the release: the whole tap outside reaches nothing under it,
    // so a tap on the options button closes the menu instead of opening it again.
    modal: true
    dim: false
    padding: 0
    width: size.width
    height: Math.min(list.contentHeight, size.maxHeight)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnReleaseOutside
    onClosed: menu.controls.closeMenu()

    background: Rectangle {
        radius: 16
        color: "#2C2C2C"
    }

    contentItem: ListView {
        id: list
        objectName: "map-options-list"
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: menu.controls.menuRows
        ScrollBar.vertical: ScrollBar { policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

        delegate: Item {
            id: row
            required property string kind
            required property string label
            required property string entryKey
            required property string icon
            required property bool usable
            required property bool checked
            required property string action
            required property string value
            readonly property bool heading: kind === "heading"
            readonly property bool separator: kind === "separator"
            objectName: entryKey
            width: ListView.view.width
            height: separator ? 16 : (heading ? headingText.implicitHeight + 16 : Math.max(menu.size.entryHeight, 36))
            Accessible.role: heading ? Accessible.Heading : (separator ? Accessible.Separator : Accessible.MenuItem)
            Accessible.name: label

            Rectangle {
                visible: row.separator
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 1
                color: Qt.rgba(1, 1, 1, 0.12)
            }
            Text {
                id: headingText
                visible: row.heading
                anchors { left: parent.left; right: parent.right; top: parent.top
                          leftMargin: 16; rightMargin: 16; topMargin: 12 }
                text: row.heading ? row.label : ""
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.6)
                font.pixelSize: VN.small.pixelSize
                elide: Text.ElideRight
            }
            Item {
                visible: !row.heading && !row.separator
                anchors.fill: parent
                // An entry this host cannot use is shown faded and is inactive, for assistive
                // technology too.
                enabled: row.usable
                opacity: row.usable ? 1 : 0.38

                Rectangle {
                    anchors.fill: parent
                    color: "white"
                    opacity: entryHover.hovered && row.usable ? 0.08 : 0
                }
                Row {
                    anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
                    spacing: 12
                    VNIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24
                        name: row.icon !== "" ? row.icon
                              : (row.action === "provider" ? "map" : "")
                        size: 24
                        color: "white"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 24 - 12 - (row.kind === "choice" ? 20 + 12 : 0)
                        text: row.label
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 14
                        elide: Text.ElideRight
                    }
                    VNIcon {
                        objectName: "map-option-check"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: row.kind === "choice"
                        width: 20
                        name: row.checked ? "check" : ""
                        size: 20
                        color: VN.accent
                    }
                }
                HoverHandler { id: entryHover }
                TapHandler {
                    enabled: row.usable
                    onTapped: menu.controls.activate(row.action, row.value)
                }
            }
        }
    }
}
