import QtQuick
import QtQuick.Layouts
import Vantorel.Theme

// A titled card of the asset's sections; its content stretches to the card's width.
Rectangle {
    id: block

    property string title
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 28
    radius: 12
    color: VN.cardColour
    border.width: 1
    border.color: VN.border

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: block.width - 28
        spacing: 10
        Text {
            Layout.fillWidth: true
            visible: block.title !== ""
            text: block.title.toUpperCase()
            textFormat: Text.PlainText
            color: block.VN.glass ? block.VN.ink : block.VN.theme === VNTheme.VNTheme.light ? Qt.darker(block.VN.muted, 1.25) : block.VN.muted
            font.pixelSize: 12
            font.letterSpacing: 0.6
            font.weight: Font.DemiBold
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 0
        }
    }
}
