import QtQuick
import Vantorel.Theme
import Vantorel.LiveMapHistory

// Label and value rows in a card; values are selectable plain text.
Rectangle {
    id: card

    required property HistoryFieldRowsModel rows

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: "#242930"

    Column {
        id: column

        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }

        Repeater {
            // The model keeps its places and each place's entry tells its own texts: a replay
            // tick keeps these items, hides the places a record does not use and sets only the
            // texts that changed.
            model: card.rows

            Item {
                id: row

                required property HistoryFieldRow entry

                visible: row.entry.shown
                width: column.width
                height: Math.max(labelText.implicitHeight, valueText.implicitHeight) + 10

                Text {
                    id: labelText

                    y: 5
                    width: (row.width - 12) * 0.4
                    text: row.entry.label
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#99FFFFFF"
                    font.pixelSize: 12
                }
                TextEdit {
                    id: valueText

                    x: labelText.width + 12
                    y: 5
                    width: (row.width - 12) * 0.6
                    text: row.entry.value
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    readOnly: true
                    selectByMouse: true
                    color: "white"
                    font.pixelSize: 13
                }
            }
        }
    }
}
