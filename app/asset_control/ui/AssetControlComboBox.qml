import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// A drop-down in the theme's field colours: the style's own button fill is the dark primary,
// under which the ink does not read. Its entries are texts, or maps named by `textRole`.
ComboBox {
    id: box

    implicitHeight: 36
    indicator: VNIcon {
        x: box.width - width - 8
        y: (box.height - height) / 2
        name: "arrow_drop_down"
        size: 20
        color: box.enabled ? box.VN.ink : box.VN.mutedOnCard
    }
    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 36
        radius: 8
        color: box.VN.field
        border.width: box.activeFocus ? 2 : 1
        border.color: box.activeFocus ? box.VN.brand : box.VN.border
    }
    contentItem: Text {
        leftPadding: 10
        rightPadding: 30
        text: box.displayText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: box.enabled ? box.VN.ink : box.VN.mutedOnCard
        font.pixelSize: 14
    }
    delegate: ItemDelegate {
        id: entry
        required property var modelData
        required property int index
        width: box.width
        highlighted: box.highlightedIndex === entry.index
        contentItem: Text {
            text: box.textRole && typeof entry.modelData === "object" ? entry.modelData[box.textRole] : entry.modelData
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: box.VN.ink
            font.pixelSize: 14
            font.weight: entry.index === box.currentIndex ? Font.DemiBold : Font.Normal
        }
        background: Rectangle {
            color: entry.highlighted ? box.VN.field : "transparent"
        }
    }
    popup.background: Rectangle {
        radius: 8
        color: box.VN.cardColour
        border.color: box.VN.border
    }
}
