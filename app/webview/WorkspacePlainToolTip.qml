import QtQuick
import QtQuick.Controls

// A tooltip of the workspace's bars. Its text can carry a page's title, so it is always plain
// text (the style's own tooltip guesses the format and renders markup).
ToolTip {
    id: tip

    property string textName: ""

    contentItem: Text {
        objectName: tip.textName
        text: tip.text
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 13
    }
    background: Rectangle { color: "#242930"; radius: 4 }
}
