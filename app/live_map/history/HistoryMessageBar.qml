import QtQuick
import QtQuick.Controls

// The screen's short messages, one bar at a time along the bottom edge. Message text is plain
// text: it can carry the platform's own words.
Rectangle {
    id: bar

    required property var messages

    objectName: "history-message-bar"
    visible: bar.messages.shown
    anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 12 }
    height: Math.max(44, messageText.implicitHeight + 20)
    radius: 8
    color: "#F2333A42"
    z: 10

    Text {
        id: messageText

        objectName: "history-message-text"
        anchors { left: parent.left; right: close.left; verticalCenter: parent.verticalCenter; leftMargin: 14; rightMargin: 8 }
        text: bar.messages.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "white"
        font.pixelSize: 14
    }
    ToolButton {
        id: close

        objectName: "history-message-close"
        anchors { right: parent.right; verticalCenter: parent.verticalCenter; rightMargin: 4 }
        text: "\u2715"
        Accessible.name: "Dismiss"
        onClicked: bar.messages.dismiss()
    }
}
