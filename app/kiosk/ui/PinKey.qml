import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// One key of the PIN keypad: a digit, a word or an icon, muted while the keypad is shut.
AbstractButton {
    id: key

    property string iconName: ""
    property string spoken: text

    implicitWidth: 88
    implicitHeight: 64
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.4
    Accessible.role: Accessible.Button
    Accessible.name: key.spoken

    background: Rectangle {
        radius: 14
        color: key.down ? Qt.alpha(key.VN.ink, 0.16) : Qt.alpha(key.VN.ink, 0.06)
        border.width: key.activeFocus ? 2 : 1
        border.color: key.activeFocus ? key.VN.focusRing : Qt.alpha(key.VN.ink, 0.18)
    }
    contentItem: Item {
        VNIcon {
            anchors.centerIn: parent
            visible: key.iconName !== ""
            name: key.iconName
            size: 26
            color: key.VN.ink
        }
        Text {
            anchors.fill: parent
            visible: key.iconName === ""
            text: key.text
            textFormat: Text.PlainText
            color: key.VN.ink
            font.pixelSize: key.text.length > 1 ? 17 : 26
            font.weight: key.text.length > 1 ? Font.Medium : Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
