import QtQuick
import Vantorel.Theme

// A grid of labelled figures: four columns from 900 wide, two from 500, else one, 12 apart.
Flow {
    id: grid

    // [{"label", "value"}]
    property var metrics: []
    property color labelColour: VN.muted
    readonly property int columns: width >= 900 ? 4 : width >= 500 ? 2 : 1
    readonly property real tileWidth: (width - (columns - 1) * spacing) / columns

    spacing: 12

    Repeater {
        model: grid.metrics
        delegate: Column {
            required property var modelData
            required property int index
            objectName: grid.objectName !== "" ? grid.objectName + "-" + index : ""
            width: grid.tileWidth
            spacing: 2
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.label + ": " + modelData.value
            Text {
                width: parent.width
                text: modelData.label
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: grid.labelColour
                font.pixelSize: 13
                lineHeight: 1.3
            }
            Text {
                objectName: grid.objectName !== "" ? grid.objectName + "-" + index + "-value" : ""
                width: parent.width
                text: modelData.value
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: grid.VN.ink
                font.pixelSize: 24
                font.weight: Font.Normal
            }
        }
    }
}
