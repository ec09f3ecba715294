import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.AssetControl

// The device log's table: a heading row that scrolls sideways with the rows, and the rows of
// cells that each draw their own text, so thousands of records by a hundred columns scroll
// without making a text item per cell.
Item {
    id: grid

    property var tableModel: null
    property var headings: []
    readonly property int rows: table.rows

    clip: true
    readonly property real textHeight: grid.VN.body.pixelSize * 1.3
    readonly property real rowHeight: Math.max(42, Math.min(textHeight * 4.2 + 24, textHeight * 3 + 16))
    readonly property real headingHeight: textHeight * 3 + 24
    function columnWidth(column) { return column === 0 ? 190 : 200 }

    Row {
        id: headingRow
        x: -table.contentX
        height: grid.headingHeight
        Repeater {
            model: grid.headings
            delegate: Item {
                id: heading
                required property var modelData
                required property int index
                width: grid.columnWidth(index)
                height: headingRow.height
                Text {
                    anchors.fill: parent
                    anchors.rightMargin: 24
                    verticalAlignment: Text.AlignBottom
                    bottomPadding: 8
                    text: heading.modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font.weight: Font.DemiBold
                    font.pixelSize: grid.VN.small.pixelSize
                    color: grid.VN.ink
                }
                HoverHandler { id: headingHover }
                // The tip names the platform's label and key: plain text, not the default markup.
                ToolTip {
                    id: headingTip
                    visible: headingHover.hovered
                    text: heading.modelData.tip
                    contentItem: Text {
                        text: headingTip.text
                        textFormat: Text.PlainText
                        color: grid.VN.ink
                    }
                }
            }
        }
    }
    Rectangle {
        y: grid.headingHeight
        width: parent.width
        height: 1
        color: grid.VN.border
    }
    TableView {
        id: table
        objectName: "asset-control-device-rows"
        anchors.fill: parent
        anchors.topMargin: grid.headingHeight + 1
        model: grid.tableModel
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        columnWidthProvider: column => grid.columnWidth(column)
        rowHeightProvider: () => grid.rowHeight
        ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AlwaysOn }
        ScrollBar.vertical: ScrollBar {}
        delegate: AssetControlDeviceLogCell {
            required row
            required column
            objectName: cellKey
            tableModel: TableView.view.model
            textColour: grid.VN.ink
            font.pixelSize: grid.VN.body.pixelSize
            rightInset: 24
            Accessible.role: Accessible.Cell
            Accessible.name: text
        }
    }
}
