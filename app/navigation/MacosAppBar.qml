import QtQuick
import Vantorel.Navigation
import Vantorel.Theme

// The app bar of native screens. The window chrome is off on this host, so it is always the
// standard bar: the leading element (or a back button when the route can go back), the title
// and the actions, 56 high unless the screen sets its own toolbar height.
Rectangle {
    id: bar

    property Item leading: null
    property string title: ""
    property list<Item> actions
    property color backgroundColor: VN.headerColour
    property color foregroundColor: VN.onColour(backgroundColor)
    property bool centerTitle: false
    property real toolbarHeight: 56
    property bool canGoBack: false
    readonly property macosChromeMetrics metrics: MacosChrome.metrics

    signal backRequested()

    implicitHeight: toolbarHeight
    implicitWidth: 360
    color: backgroundColor

    Item {
        id: leadingBox
        objectName: "macos-app-bar-leading"
        anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
        width: bar.leading || bar.canGoBack ? 48 : 0
        height: 48
        Component.onCompleted: if (bar.leading) bar.leading.parent = leadingBox
        VNIcon {
            objectName: "macos-app-bar-back"
            visible: !bar.leading && bar.canGoBack
            anchors.centerIn: parent
            name: "arrow_back"
            size: 24
            color: bar.foregroundColor
            TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: bar.backRequested() }
        }
    }

    Text {
        objectName: "macos-app-bar-title"
        anchors {
            left: leadingBox.right; leftMargin: bar.centerTitle ? 0 : 16
            right: actionRow.left; rightMargin: bar.centerTitle ? 0 : 16
            verticalCenter: parent.verticalCenter
        }
        horizontalAlignment: bar.centerTitle ? Text.AlignHCenter : Text.AlignLeft
        text: bar.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        color: bar.foregroundColor
        font.pixelSize: 20
        font.weight: Font.Medium
    }

    Row {
        id: actionRow
        objectName: "macos-app-bar-actions"
        anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
        children: bar.actions
    }
}
