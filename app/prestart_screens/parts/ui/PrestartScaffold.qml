import QtQuick
import Vantorel.Theme
import Vantorel.Navigation

// The page frame of the pre-start screens: the app bar on top, the body, and the bottom bar.
// The body keeps clear of the left and right edges by the larger of the screen's and the
// view's padding on each side, never of the top and bottom.
Rectangle {
    id: scaffold

    property Item appBar: null
    property Item body: null
    property Item bottomBar: null
    property color backgroundColor: scaffold.VN.surface
    // The screen's safe-area padding and the view's own, per side.
    property real screenPaddingLeft: 0
    property real screenPaddingRight: 0
    property real viewPaddingLeft: 0
    property real viewPaddingRight: 0
    readonly property real leftPadding: Math.max(screenPaddingLeft, viewPaddingLeft)
    readonly property real rightPadding: Math.max(screenPaddingRight, viewPaddingRight)

    objectName: "prestart-scaffold"
    color: scaffold.backgroundColor

    function place(item, slot) {
        if (item)
            item.parent = slot
    }
    onAppBarChanged: place(appBar, barSlot)
    onBodyChanged: place(body, bodySlot)
    onBottomBarChanged: place(bottomBar, bottomSlot)
    Component.onCompleted: {
        place(appBar, barSlot)
        place(body, bodySlot)
        place(bottomBar, bottomSlot)
    }

    ContentSlot {
        id: barSlot
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: scaffold.appBar ? implicitHeight : 0
    }
    ContentSlot {
        id: bodySlot
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: barSlot.bottom
        anchors.bottom: bottomSlot.top
        anchors.leftMargin: scaffold.leftPadding
        anchors.rightMargin: scaffold.rightPadding
    }
    ContentSlot {
        id: bottomSlot
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: scaffold.bottomBar ? implicitHeight : 0
    }
}
