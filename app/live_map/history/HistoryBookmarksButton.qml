import QtQuick
import Vantorel.LiveMapHistory

// "Bookmarks": the history's bookmarks list; off while a bookmark flow runs.
HistoryTextButton {
    id: button

    required property HistoryBookmarkFlow flow

    objectName: "history-bookmarks"
    label: "Bookmarks"
    icon: "bookmarks"
    visible: button.flow.available
    enabled_: !button.flow.busy
    onClicked: button.flow.showBookmarks()
}
