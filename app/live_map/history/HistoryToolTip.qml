import QtQuick
import QtQuick.Controls

// A tooltip that shows its text as plain text, for texts that come from the platform.
ToolTip {
    id: tip

    delay: 500
    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        color: "#242930"
        radius: 4
    }
}
