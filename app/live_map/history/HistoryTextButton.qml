import QtQuick
import Vantorel.Theme

// A text button of the history screen's dark frame: outlined, or filled for a main action.
Rectangle {
    id: button

    required property string label
    property bool enabled_: true
    property bool filled: false
    property string icon: ""
    signal clicked()

    implicitWidth: content.implicitWidth + 24
    implicitHeight: 36
    width: implicitWidth
    height: implicitHeight
    radius: 8
    color: filled ? button.VN.accent : (hover.hovered && enabled_ ? "#303A43" : "transparent")
    border.color: filled ? "transparent" : "#4DFFFFFF"
    opacity: enabled_ ? 1 : 0.4
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (button.enabled_) button.clicked()

    Row {
        id: content

        anchors.centerIn: parent
        spacing: 6

        VNIcon {
            visible: button.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: button.icon
            size: 18
            color: "white"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            textFormat: Text.PlainText
            color: button.filled ? button.VN.onColour(button.VN.accent) : "white"
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
    }
    HoverHandler {
        id: hover
    }
    TapHandler {
        // The press is this control's alone: a handler under it (a row beneath a popup, the map
        // beneath a card) would take the same tap otherwise.
        gesturePolicy: TapHandler.ReleaseWithinBounds
        enabled: button.enabled_
        onTapped: button.clicked()
    }
}
