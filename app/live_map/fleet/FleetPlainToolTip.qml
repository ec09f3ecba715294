import QtQuick
import QtQuick.Controls

// A tooltip whose text is shown as plain text: the style's own reads markup.
ToolTip {
    id: tip

    property string plainText

    delay: 600
    contentItem: Text {
        text: tip.plainText
        textFormat: Text.PlainText
        color: "white"
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        color: "#303030"
        radius: 4
    }
}
