import QtQuick
import Vantorel.Theme
import Vantorel.LiveMapHistory

// The selected record's card at the map's top left.
Rectangle {
    id: card

    required property HistoryRouteInspector inspector
    // The screen's bookmarks; none hides "Bookmark".
    property HistoryBookmarkFlow bookmarks: null

    objectName: "history-route-inspector"
    visible: card.inspector.shown
    x: 12
    y: 12
    // Wide enough for its buttons, whose labels the font decides.
    width: Math.max(245, actions.implicitWidth + 20)
    height: column.implicitHeight + 20
    radius: 12
    color: "#E620262D"
    border.color: "#33FFFFFF"

    Column {
        id: column

        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
        spacing: 6

        Text {
            objectName: "history-route-inspector-time"
            width: parent.width
            text: card.inspector.timeText
            textFormat: Text.PlainText
            color: "#CCFFFFFF"
            font.pixelSize: card.VN.small.pixelSize
        }
        Text {
            objectName: "history-route-inspector-event"
            width: parent.width
            text: card.inspector.eventText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "history-route-inspector-fix"
            visible: text !== ""
            width: parent.width
            text: card.inspector.fixText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFD27F"
            font.pixelSize: 13
        }
        Row {
            id: actions
            spacing: 8

            HistoryTextButton {
                objectName: "history-route-inspector-gauges"
                label: "Gauges"
                icon: "speed"
                onClicked: card.inspector.showGauges()
            }
            // At the replay's time, else the selected record's.
            HistoryTextButton {
                objectName: "history-add-bookmark"
                label: "Bookmark"
                icon: "bookmark_add"
                visible: card.bookmarks !== null && card.bookmarks.available
                enabled_: card.bookmarks !== null && !card.bookmarks.busy
                onClicked: card.bookmarks.saveBookmark()
            }
        }
    }
}
