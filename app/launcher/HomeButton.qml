import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme

// A button of the native home: an icon of the theme's font beside its label, in the theme's
// colours (whatever the controls' own palette says), with a focus ring for the keyboard.
Button {
    id: button

    property string iconName
    property color foreground: button.VN.ink

    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    leftPadding: 12
    rightPadding: 12
    topPadding: 8
    bottomPadding: 8

    contentItem: RowLayout {
        spacing: 8
        VNIcon {
            visible: button.iconName !== ""
            name: button.iconName
            size: 20
            color: button.foreground
        }
        Text {
            Layout.fillWidth: true
            text: button.text
            textFormat: Text.PlainText
            color: button.foreground
            font.pixelSize: 15
            font.weight: 500
            elide: Text.ElideRight
        }
    }
    background: Rectangle {
        radius: 8
        color: button.down ? Qt.rgba(button.foreground.r, button.foreground.g, button.foreground.b, 0.16)
             : button.hovered ? Qt.rgba(button.foreground.r, button.foreground.g, button.foreground.b, 0.08)
             : button.flat ? "transparent" : button.VN.field
        border.width: button.visualFocus ? 2 : (button.flat ? 0 : 1)
        border.color: button.visualFocus ? button.VN.focusRing : button.VN.border
    }
}
