import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistory
import Vantorel.LiveMapHistoryReplay

// "History bookmarks": the asset's bookmarks, oldest first, each opened by a tap and edited or
// deleted in place; the editor opens over the list. Bookmark titles and notes are plain text.
Item {
    id: root

    required property HistoryBookmarkFlow flow

    Popup {
        id: dialog

        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 20
        visible: root.flow.listOpen
        closePolicy: Popup.CloseOnEscape
        onClosed: if (root.flow.listOpen) root.flow.closeList()
        background: Rectangle {
            color: "#242930"
            radius: 16
        }

        contentItem: Column {
            objectName: "history-bookmarks-dialog"
            spacing: 12

            Text {
                text: "History bookmarks"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
            Item {
                width: Math.min(480, (dialog.parent ? dialog.parent.width : 520) - 80)
                height: Math.min(360, (dialog.parent ? dialog.parent.height : 560) - 200)

                Text {
                    id: line

                    width: parent.width
                    text: "Saved on this device for your account and this client."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#C9D1D9"
                    font.pixelSize: 13
                }
                Text {
                    objectName: "history-bookmarks-empty"
                    visible: root.flow.entries.length === 0
                    anchors.centerIn: parent
                    text: "No bookmarks for this asset yet."
                    textFormat: Text.PlainText
                    color: "#C9D1D9"
                    font.pixelSize: 14
                }
                ListView {
                    objectName: "history-bookmarks-list"
                    visible: root.flow.entries.length > 0
                    anchors { left: parent.left; right: parent.right; top: line.bottom; bottom: parent.bottom; topMargin: 8 }
                    clip: true
                    spacing: 4
                    model: root.flow.entries
                    delegate: Rectangle {
                        id: entry

                        required property var modelData

                        objectName: "history-bookmark-" + entry.modelData.id
                        width: ListView.view.width
                        height: Math.max(52, texts.implicitHeight + 16)
                        radius: 8
                        color: entryHover.hovered ? "#303A43" : "#1AFFFFFF"

                        HoverHandler {
                            id: entryHover
                        }
                        TapHandler {
                            onTapped: root.flow.openBookmark(entry.modelData.id)
                        }
                        Column {
                            id: texts

                            anchors { left: parent.left; right: actions.left; verticalCenter: parent.verticalCenter; leftMargin: 12; rightMargin: 8 }
                            spacing: 2

                            Text {
                                objectName: "history-bookmark-title"
                                width: parent.width
                                text: entry.modelData.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: "white"
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                            }
                            Text {
                                objectName: "history-bookmark-subtitle"
                                width: parent.width
                                text: entry.modelData.subtitle
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 3
                                elide: Text.ElideRight
                                color: "#C9D1D9"
                                font.pixelSize: 12
                            }
                        }
                        Row {
                            id: actions

                            anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }

                            HistoryIconButton {
                                objectName: "history-bookmark-edit"
                                icon: "edit"
                                tip: "Edit bookmark"
                                onClicked: root.flow.editBookmark(entry.modelData.id)
                            }
                            HistoryIconButton {
                                objectName: "history-bookmark-delete"
                                icon: "delete"
                                tip: "Delete bookmark"
                                onClicked: root.flow.deleteBookmark(entry.modelData.id)
                            }
                        }
                    }
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 8

                HistoryTextButton {
                    objectName: "history-bookmarks-close"
                    label: "Close"
                    onClicked: root.flow.closeList()
                }
                HistoryTextButton {
                    objectName: "history-bookmarks-add"
                    label: "Bookmark current time"
                    icon: "bookmark_add"
                    filled: true
                    enabled_: root.flow.addEnabled
                    onClicked: root.flow.bookmarkCurrentTime()
                }
            }
        }
    }

    // The editor, for a new bookmark or one of the list's, over everything else.
    Popup {
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        modal: true
        padding: 0
        visible: root.flow.editor !== null
        closePolicy: Popup.CloseOnEscape
        onClosed: if (root.flow.editor) root.flow.editor.cancel()
        background: Item {}

        contentItem: Loader {
            active: root.flow.editor !== null
            sourceComponent: HistoryBookmarkEditor {
                editor: root.flow.editor
            }
        }
    }
}
