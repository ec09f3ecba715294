import QtQuick
import Vantorel.Theme

// A paragraph of the statistics page: plain text that wraps, in the body style or, muted, the small one.
Text {
    id: line

    property bool small: false
    // The muted colour reads on cards; on the page's own ground a small line takes the ink.
    property color mutedColour: line.VN.muted

    visible: text !== ""
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    color: small ? mutedColour : line.VN.ink
    font.pixelSize: small ? line.VN.small.pixelSize : line.VN.body.pixelSize
    lineHeight: small ? 1.3 : 1
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
