import QtQuick
import Vantorel.Theme
import Vantorel.LiveMapHistory

// A round icon button of the history screen's dark frame, with its tooltip.
Rectangle {
    id: button

    required property string icon
    required property string tip
    property bool enabled_: true
    signal clicked()

    implicitWidth: 36
    implicitHeight: 36
    radius: 18
    color: hover.hovered && enabled_ ? "#303A43" : "transparent"
    opacity: enabled_ ? 1 : 0.4
    Accessible.role: Accessible.Button
    Accessible.name: tip
    Accessible.onPressAction: if (button.enabled_) button.clicked()

    VNIcon {
        anchors.centerIn: parent
        name: button.icon
        size: 22
        color: "white"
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
    HistoryToolTip {
        visible: hover.hovered
        text: button.tip
    }
}
