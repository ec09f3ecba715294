import QtQuick
import QtQuick.Controls

// A tooltip whose text is always plain text: platform names and messages never render as
// markup (the style's own tooltip guesses the format). Shown after a short delay while `shown`.
ToolTip {
    id: tip

    property bool shown: false

    visible: shown && text !== ""
    delay: 350
    contentItem: Text {
        objectName: "map-plain-tooltip-text"
        text: tip.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "white"
        font.pixelSize: 12
    }
    background: Rectangle {
        color: "#E620262D"
        radius: 6
    }
}
