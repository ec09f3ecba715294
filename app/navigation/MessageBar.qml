import QtQuick
import Vantorel.Navigation

// The message bar of a MessageBarHost, at the bottom of whatever it is placed over.
Item {
    id: bar

    required property MessageBarHost host

    Rectangle {
        id: surface
        objectName: "messageBarSurface"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: Math.min(bar.width - 32, 560)
        height: label.implicitHeight + 28
        radius: 8
        color: "#323232"
        visible: bar.host.shown
        opacity: bar.host.shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150 } }

        Text {
            id: label
            objectName: "messageBarText"
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 14
            // Messages carry platform text: never markup.
            textFormat: Text.PlainText
            text: bar.host.text
        }
        TapHandler { onTapped: bar.host.hide() }
    }
}
