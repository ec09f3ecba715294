import QtQuick
import Vantorel.Theme

// One heading of a hub page, in the small title style.
Text {
    property string title

    text: title
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    color: VN.ink
    font.pixelSize: 16
    font.weight: Font.DemiBold
    Accessible.role: Accessible.Heading
    Accessible.name: title
}
