import QtQuick
import Vantorel.Theme

// Label and value rows in a card; values are selectable plain text.
Rectangle {
    id: card

    required property var rows

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: "#242930"

    Column {
        id: column

        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }

        Repeater {
            // By count: the next record's rows reuse these (a replay changes the record each
            // tick) and only their texts change.
            model: card.rows.length

            Item {
                id: row

                required property int index
                readonly property var modelData: card.rows[index] ?? ({ "label": "", "value": "" })

                width: column.width
                height: Math.max(label.implicitHeight, value.implicitHeight) + 10

                Text {
                    id: label

                    y: 5
                    width: (row.width - 12) * 0.4
                    text: row.modelData.label
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#99FFFFFF"
                    font.pixelSize: 12
                }
                TextEdit {
                    id: value

                    x: label.width + 12
                    y: 5
                    width: (row.width - 12) * 0.6
                    text: row.modelData.value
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
