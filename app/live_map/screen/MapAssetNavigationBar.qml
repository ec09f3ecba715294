import QtQuick
import Vantorel.Theme
import Vantorel.LiveMapCanvas

// The compact previous/next control of a panel header: the counter between the two steps when
// there is room for it. The whole control reads its place ("3 of 12 assets") as its tooltip.
Item {
    id: bar

    property QtObject navigation: null
    property color ink: "#eef1f5"
    readonly property real buttonSize: 32
    readonly property bool counterShown: width >= 2 * buttonSize + 16

    implicitHeight: buttonSize
    Accessible.role: Accessible.Grouping
    Accessible.name: navigation ? navigation.label : ""

    HoverHandler { id: hover }
    MapPlainToolTip { shown: hover.hovered; text: bar.navigation ? bar.navigation.label : "" }

    StepButton {
        key: "map-previous-asset"
        icon: "chevron_left"
        tip: "Previous asset in filtered fleet"
        anchors { left: parent.left; verticalCenter: parent.verticalCenter }
        enabled: bar.navigation !== null && bar.navigation.previousEnabled
        onActivated: bar.navigation.previous()
    }
    Text {
        objectName: "map-asset-navigation-counter"
        visible: bar.counterShown
        anchors.centerIn: parent
        width: Math.max(0, bar.width - 2 * bar.buttonSize)
        horizontalAlignment: Text.AlignHCenter
        text: bar.navigation ? bar.navigation.counter : ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: bar.ink
        font.pixelSize: 12
        font.weight: Font.Medium
        Accessible.ignored: true
    }
    StepButton {
        key: "map-next-asset"
        icon: "chevron_right"
        tip: "Next asset in filtered fleet"
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        enabled: bar.navigation !== null && bar.navigation.nextEnabled
        onActivated: bar.navigation.next()
    }

    component StepButton: Item {
        id: button
        property string key: ""
        property string icon: ""
        property string tip: ""
        signal activated()
        objectName: key
        width: bar.buttonSize
        height: bar.buttonSize
        opacity: enabled ? 1 : 0.38
        VNIcon { anchors.centerIn: parent; name: button.icon; size: 20; color: bar.ink }
        HoverHandler { id: stepHover }
        TapHandler { onTapped: button.activated() }
        Accessible.role: Accessible.Button
        Accessible.name: button.tip
        MapPlainToolTip { shown: stepHover.hovered && button.enabled; text: button.tip }
    }
}
