import QtQuick
import Vantorel.Theme

// The asset settings page over the whole app: a title bar with a close button over the page.
Rectangle {
    id: root

    property QtObject screen: null
    readonly property color foreground: VN.onColour(appBar.color)
    color: VN.surface

    Rectangle {
        id: appBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        color: VN.headerColour

        Text {
            objectName: "web-settings-title"
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            text: root.screen ? root.screen.title : ""
            color: root.foreground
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
            color: closeTap.pressed ? Qt.rgba(root.foreground.r, root.foreground.g, root.foreground.b, 0.12)
                                    : "transparent"
            VNIcon {
                anchors.centerIn: parent
                name: "close"
                color: root.foreground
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
