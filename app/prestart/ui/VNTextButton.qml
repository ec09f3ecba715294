import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// A compact button of a toolbar or a form's action row: flat, outlined, or filled for the main
// action, in the theme's ink or the one its host hands it (a screen on a dark frame); checked, it
// is outlined in that ink. An icon alone says what it does in its tooltip.
AbstractButton {
    id: button

    property string iconName: ""
    // After the text: a drop-down arrow of a button that opens a menu.
    property string trailingIconName: ""
    property string tip: ""
    property bool outlined: false
    property bool filled: false
    property color ink: VN.ink
    property color fill: VN.accent
    readonly property color label: filled ? VN.onColour(fill) : ink

    implicitWidth: Math.max(44, content.implicitWidth + (text !== "" ? 24 : 12))
    implicitHeight: 44
    hoverEnabled: true
    opacity: enabled ? 1 : 0.4
    Accessible.name: text !== "" ? text : tip

    background: Rectangle {
        objectName: "vn-text-button-fill"
        y: 4
        width: button.width
        height: button.height - 8
        radius: 8
        // A light shade only: a stronger one in a light ink would pale the ground under the label.
        color: button.filled ? button.fill
             : button.checked || button.down || button.hovered ? Qt.alpha(button.ink, 0.08) : "transparent"
        // Checked, the outline is drawn in the ink itself.
        border.color: button.filled ? "transparent"
                    : button.checked ? button.ink
                    : button.outlined ? Qt.alpha(button.ink, 0.3) : "transparent"
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: button.filled
            color: button.label
            opacity: button.down ? 0.12 : button.hovered ? 0.06 : 0
        }
    }
    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 6
            VNIcon {
                visible: button.iconName !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: button.iconName
                size: 20
                color: button.label
            }
            Text {
                visible: button.text !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                textFormat: Text.PlainText
                color: button.label
                font.pixelSize: 14
                font.weight: button.filled ? Font.DemiBold : Font.Normal
            }
            VNIcon {
                visible: button.trailingIconName !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: button.trailingIconName
                size: 18
                color: button.label
            }
        }
    }
    // A button taken out of the window, or destroyed, while its tooltip waits (a list delegate
    // scrolled away or made anew) would open the tip in no window.
    ToolTip.visible: hovered && tip !== "" && Window.window !== null
    ToolTip.text: tip
    ToolTip.delay: 500
    Component.onDestruction: ToolTip.hide()
}
