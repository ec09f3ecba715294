import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// The utilisation days, newest first, in a table that scrolls sideways when the host is narrow
// and stretches to the host's width otherwise.
Flickable {
    id: scroll

    required property var rows
    required property var columns
    readonly property real textScale: scroll.VN.body.pixelSize / 14
    readonly property real naturalWidth: {
        let sum = 0
        for (let i = 0; i < columns.length; ++i)
            sum += columns[i].width * textScale
        return sum + 20 * Math.max(0, columns.length - 1)
    }

    objectName: "asset-utilisation-table-scroll"
    implicitHeight: table.height + 12
    contentWidth: Math.max(width, naturalWidth)
    contentHeight: implicitHeight
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.horizontal: ScrollBar {
        objectName: "asset-utilisation-table-scrollbar"
        policy: ScrollBar.AlwaysOn
    }

    Column {
        id: table
        objectName: "asset-utilisation-table"
        width: scroll.contentWidth

        Rectangle {
            width: table.width
            height: 56 * scroll.textScale
            color: scroll.VN.field
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 20
                Repeater {
                    model: scroll.columns
                    Text {
                        required property var modelData
                        width: modelData.width * scroll.textScale
                        text: modelData.header
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: modelData.numeric ? Text.AlignRight : Text.AlignLeft
                        font.pixelSize: scroll.VN.body.pixelSize
                        font.weight: Font.Medium
                        color: scroll.VN.ink
                    }
                }
            }
        }
        Repeater {
            model: scroll.rows
            Item {
                id: row
                required property var modelData
                objectName: modelData.key
                width: table.width
                height: Math.max(56 * scroll.textScale, cells.implicitHeight + 20)
                Row {
                    id: cells
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 20
                    Repeater {
                        model: row.modelData.cells
                        Text {
                            required property string modelData
                            required property int index
                            width: scroll.columns[index].width * scroll.textScale
                            text: modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            horizontalAlignment: scroll.columns[index].numeric ? Text.AlignRight : Text.AlignLeft
                            font.pixelSize: scroll.VN.small.pixelSize
                            color: scroll.VN.ink
                        }
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: scroll.VN.border
                }
            }
        }
    }
}
