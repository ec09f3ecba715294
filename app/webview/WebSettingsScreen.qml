import QtQuick
import Vantorel.Theme

// The asset settings page over the whole app: a title bar with a close button over the page.
Rectangle {
    id: root

    property QtObject screen: null
    color: "#111418"

    Rectangle {
        id: appBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        color: "#1c2128"

        Text {
            objectName: "web-settings-title"
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            text: root.screen ? root.screen.title : ""
            color: "white"
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }

        Rectangle {
            objectName: "web-settings-close"
            readonly property string tooltip: "Close asset settings"
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            width: 40
            height: 40
            radius: 20
            color: closeTap.pressed ? "#2d3440" : "transparent"
            VNIcon {
                anchors.centerIn: parent
                name: "close"
                color: "white"
                size: 20
            }
            TapHandler { id: closeTap; onTapped: root.screen.close() }
        }
    }

    Item {
        id: body
        objectName: "web-settings-body"
        anchors { left: parent.left; right: parent.right; top: appBar.bottom; bottom: parent.bottom }

        readonly property var page: root.screen ? root.screen.pageView : null
        onPageChanged: {
            if (page) {
                page.parent = body;
                page.anchors.fill = body;
            }
        }
    }
}
