import QtQuick
import Vantorel.Theme

// One icon of the theme's icon font, by the font's own name ("home", "map", "logout"…).
Text {
    id: icon

    required property string name
    property real size: 24

    text: icon.name === "" ? "" : VNIcons.glyph(icon.name)
    textFormat: Text.PlainText
    font.family: VNIcons.family
    font.pixelSize: icon.size
    color: icon.VN.ink
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
