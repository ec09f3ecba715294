import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapCanvas

// One square icon button of the map's toolbars, with an optional count badge and a small
// drop-down arrow over its lower right corner.
Item {
    id: button

    property string icon: ""
    property string tooltip: ""
    property bool enabled_: true
    property int size: 48
    property int iconSize: 24
    property color foreground: VN.ink
    property color disabledForeground: Qt.rgba(foreground.r, foreground.g, foreground.b, 0.38)
    property int badge: 0
    property color badgeInk: "white"
    property bool dropArrow: false
    property bool selected: false

    signal activated()

    implicitWidth: size
    implicitHeight: size
    activeFocusOnTab: enabled_
    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Accessible.onPressAction: if (button.enabled_) button.activated()
    Keys.onSpacePressed: if (button.enabled_) button.activated()
    Keys.onReturnPressed: if (button.enabled_) button.activated()

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: button.foreground
        opacity: button.selected ? 0.18 : (hover.hovered && button.enabled_ ? 0.1 : 0)
    }
    VNIcon {
        anchors.centerIn: parent
        name: button.icon
        size: button.iconSize
        color: button.enabled_ ? button.foreground : button.disabledForeground
    }
    VNIcon {
        objectName: "map-toolbar-drop-arrow"
        visible: button.dropArrow
        anchors { right: parent.right; bottom: parent.bottom; rightMargin: 2; bottomMargin: 2 }
        name: "arrow_drop_down"
        size: 14
        color: button.enabled_ ? button.foreground : button.disabledForeground
    }
    Rectangle {
        objectName: "map-toolbar-badge"
        visible: button.badge > 0
        anchors { right: parent.right; top: parent.top; rightMargin: 2; topMargin: 2 }
        height: 16
        width: Math.max(16, badgeText.implicitWidth + 8)
        radius: 8
        color: button.foreground
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: String(button.badge)
            textFormat: Text.PlainText
            color: button.badgeInk
            font.pixelSize: 10
            font.weight: Font.DemiBold
        }
    }
    HoverHandler { id: hover }
    TapHandler {
        enabled: button.enabled_
        onTapped: button.activated()
    }
    // A tooltip of its own (not the shared attached one), so it goes with a rebuilt delegate.
    MapPlainToolTip {
        objectName: "map-toolbar-button-tooltip"
        shown: hover.hovered
        text: button.tooltip
        delay: 500
    }
}
