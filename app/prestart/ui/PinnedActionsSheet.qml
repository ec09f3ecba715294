import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// A sheet body: the content scrolls in the space it needs, up to `availableHeight` less the
// actions; the actions (when given) stay pinned below, with a line above them while the content
// overflows.
Item {
    id: sheet

    property Component contentComponent
    property Component actionsComponent
    property real availableHeight: Infinity
    readonly property bool overflowing: state.overflowing

    implicitHeight: Math.min(contentLoader.height, Math.max(0, availableHeight - actions.implicitHeight))
                    + actions.implicitHeight

    PinnedActionsSheetState {
        id: state
        context: sheet.VN.context
        contentExtent: flick.contentHeight
        viewportExtent: flick.height
    }

    Flickable {
        id: flick
        objectName: "vn-sheet-scroll"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: Math.max(0, sheet.height - actions.height)
        contentWidth: width
        contentHeight: contentLoader.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Loader {
            id: contentLoader
            width: flick.width
            height: item ? item.implicitHeight : 0
            sourceComponent: sheet.contentComponent
        }
    }

    Item {
        id: actions
        objectName: "vn-sheet-actions"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        // A sheet without actions has no footer.
        visible: sheet.actionsComponent !== null
        implicitHeight: visible ? actionsLoader.implicitHeight + 14 + 20 : 0
        height: implicitHeight

        Rectangle {
            objectName: "vn-sheet-actions-border"
            anchors.top: parent.top
            width: parent.width
            height: 1
            color: state.borderColour
        }
        Loader {
            id: actionsLoader
            x: 22
            y: 14
            width: parent.width - 44
            sourceComponent: sheet.actionsComponent
        }
    }
}
