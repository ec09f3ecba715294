import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// One button of the workspace's bars: an icon of the theme's icon font in the bar's foreground colour, its tooltip on
// hover, a tinted background while highlighted and an optional badge in the theme's error colours.
Item {
    id: button

    property string iconName: ""
    property string tooltip: ""
    property color foreground: "white"
    property bool highlighted: false
    property string badge: ""
    property int iconSize: 18

    signal activated()

    implicitWidth: 40
    implicitHeight: 40
    opacity: enabled ? 1 : 0.4

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: button.foreground
        opacity: button.highlighted ? 0.16 : (hover.hovered ? 0.12 : 0)
    }
    VNIcon {
        anchors.centerIn: parent
        name: button.iconName
        size: button.iconSize
        color: button.foreground
    }
    Rectangle {
        objectName: button.objectName + "-badge"
        visible: button.badge !== ""
        anchors { right: parent.right; top: parent.top; rightMargin: 3; topMargin: 3 }
        height: 16
        width: Math.max(16, badgeText.implicitWidth + 8)
        radius: 8
        color: button.VN.materialTheme.error
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: button.badge
            textFormat: Text.PlainText
            color: button.VN.materialTheme.onError
            font.pixelSize: 10
            font.weight: Font.DemiBold
        }
    }

    HoverHandler { id: hover }
    TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: button.activated() }
    // Tooltips can carry a page's title: shown as plain text.
    WorkspacePlainToolTip {
        visible: hover.hovered && button.tooltip !== ""
        text: button.tooltip
        delay: 500
    }
}
