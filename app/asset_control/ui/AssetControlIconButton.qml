import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.AssetControl

// A compact icon button of the hierarchy and the filter bands, its tooltip saying what it does.
AbstractButton {
    id: button

    property string iconName
    property real iconSize: 18
    property color iconColour: VN.ink
    property real iconRotation: 0
    property string tip
    // Turns the icon round and round, as a refresh that is under way.
    property bool spinning: false

    implicitWidth: 28
    implicitHeight: 28
    hoverEnabled: true
    padding: 0
    Accessible.name: tip
    ToolTip.text: tip
    ToolTip.visible: hovered && tip !== ""
    ToolTip.delay: 500
    background: Rectangle {
        radius: width / 2
        color: button.down ? Qt.alpha(button.iconColour, 0.16)
             : button.hovered && button.enabled ? Qt.alpha(button.iconColour, 0.08) : "transparent"
    }
    contentItem: Item {
        implicitWidth: icon.implicitWidth
        implicitHeight: icon.implicitHeight
        VNIcon {
            id: icon
            anchors.centerIn: parent
            name: button.iconName
            size: button.iconSize
            color: button.iconColour
            rotation: button.iconRotation
            Behavior on rotation { NumberAnimation { duration: AssetControlMotion.ms(180); easing.type: Easing.OutCubic } }
        }
        RotationAnimator on rotation {
            running: button.spinning && !AssetControlMotion.reduced
            loops: Animation.Infinite
            from: 0
            to: 360
            duration: 900
        }
    }
}
