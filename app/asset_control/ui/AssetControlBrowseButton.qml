import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The face of a browse menu: an icon, what is chosen, and a drop-down mark; tinted while the
// choice narrows the list.
AbstractButton {
    id: button

    property string iconName: ""
    property bool active: false
    property string tip: ""
    readonly property color link: button.VN.glass ? button.VN.ink : button.VN.linkOnPaper

    implicitWidth: Math.min(220, face.implicitWidth + 24)
    implicitHeight: Math.max(40, face.implicitHeight + 16)
    hoverEnabled: true
    Accessible.name: button.text
    ToolTip.visible: button.hovered && button.tip !== ""
    ToolTip.delay: 700
    ToolTip.text: button.tip

    background: Rectangle {
        radius: 10
        color: button.active ? Qt.alpha(button.VN.brand, 0.1) : button.VN.field
        border.width: 1
        border.color: button.active ? Qt.alpha(button.VN.brand, 0.45) : button.VN.border
    }
    contentItem: Item {
        RowLayout {
            id: face
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 6
            VNIcon {
                name: button.iconName
                size: 16
                color: button.active || button.VN.glass ? button.link : button.VN.muted
            }
            Text {
                Layout.fillWidth: true
                text: button.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: button.active ? button.link : button.VN.ink
                font.pixelSize: 13
            }
            VNIcon {
                name: "expand_more"
                size: 16
                color: button.VN.glass ? button.VN.ink : button.VN.muted
            }
        }
    }
}
