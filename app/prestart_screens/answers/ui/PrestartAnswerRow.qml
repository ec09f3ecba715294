import QtQuick
import Vantorel.Theme

// One label and value of a pre-start record: the label in a fixed column, the value filling
// the rest, both from the top.
Item {
    id: row

    property string label
    property string value
    property color valueColour: row.VN.ink
    property real labelWidth: 112

    implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight)
    implicitWidth: 320

    Text {
        id: labelText
        objectName: "answer-row-label"
        width: row.labelWidth
        anchors.top: parent.top
        text: row.label
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: row.VN.mutedOnCard
        font.pixelSize: row.VN.small.pixelSize
        font.weight: row.VN.small.weight
    }
    Text {
        id: valueText
        objectName: "answer-row-value"
        anchors { left: labelText.right; leftMargin: 12; right: parent.right; top: parent.top }
        text: row.value
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: row.valueColour
        font.pixelSize: row.VN.body.pixelSize
    }
}
