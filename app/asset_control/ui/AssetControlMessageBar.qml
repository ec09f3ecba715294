import QtQuick
import Vantorel.Theme
import Vantorel.AssetControl

// The passing message of the tab, one sentence at the foot for four seconds.
Rectangle {
    id: bar

    required property AssetControlShellState shell

    objectName: "asset-control-message-bar"
    visible: bar.shell.message !== ""
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    height: label.implicitHeight + 24
    radius: 8
    color: "#323a43"

    Text {
        id: label
        objectName: "asset-control-message-bar-text"
        anchors.fill: parent
        anchors.margins: 12
        text: bar.shell.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "white"
        font.pixelSize: bar.VN.body.pixelSize
    }
    Timer {
        id: hide
        interval: 4000
        onTriggered: bar.shell.dismissMessage()
    }
    Connections {
        target: bar.shell
        function onMessageChanged() {
            if (bar.shell.message !== "")
                hide.restart()
        }
    }
}
