import QtQuick
import Vantorel.Theme

// A row of a statistics list: its title (and a detail under it) at the left, a count at the right.
Item {
    id: row

    property string title: ""
    property string detail: ""
    property string count: ""

    implicitHeight: Math.max(texts.implicitHeight, countText.implicitHeight) + 8
    Accessible.role: Accessible.StaticText
    Accessible.name: row.title + (row.detail !== "" ? ", " + row.detail : "") + ": " + row.count

    Column {
        id: texts
        anchors { left: parent.left; right: countText.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
        Text {
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: row.VN.ink
            font.pixelSize: row.VN.body.pixelSize
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: row.detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: row.VN.muted
            font.pixelSize: row.VN.small.pixelSize
            lineHeight: 1.3
        }
    }
    Text {
        id: countText
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        text: row.count
        textFormat: Text.PlainText
        color: row.VN.ink
        font.pixelSize: row.VN.body.pixelSize
        font.weight: Font.DemiBold
    }
}
