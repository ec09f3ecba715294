import QtQuick
import QtQuick.Controls

// A tooltip whose text is always plain text: platform names and messages never render as
// markup (the style's own tooltip guesses the format). Shown after a short delay while `shown`.
ToolTip {
    id: tip

    property bool shown: false

    visible: shown && text !== ""
    delay: 350
    // Qt 6.4 gives wrapped text with line breaks the width of all its lines end to end: the
    // tip takes its widest line's, and still wraps a line longer than the room it is given.
    readonly property Text widestLine: Text {
        visible: false
        text: tip.text
        textFormat: Text.PlainText
        font: tip.contentItem.font
    }
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            widestLine.implicitWidth + leftPadding + rightPadding)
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
