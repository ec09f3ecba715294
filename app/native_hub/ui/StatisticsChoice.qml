import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// One control of "Explore this alert": an outlined drop-down with its label on the outline.
// Picking an entry, the current one too, hands its value on.
Item {
    id: choice

    // {"key", "label", "value", "entries": [{"value", "text"}]}
    required property var spec
    signal picked(string value)

    implicitHeight: box.height + 8

    ComboBox {
        id: box
        objectName: choice.spec.key
        y: 8
        width: choice.width
        height: 44
        model: choice.spec.entries
        textRole: "text"
        valueRole: "value"
        currentIndex: {
            const entries = choice.spec.entries
            for (let i = 0; i < entries.length; ++i)
                if (entries[i].value === choice.spec.value)
                    return i
            return -1
        }
        Accessible.name: choice.spec.label
        onActivated: function (index) { choice.picked(choice.spec.entries[index].value) }

        indicator: VNIcon {
            x: box.width - width - 8
            y: (box.height - height) / 2
            name: "arrow_drop_down"
            size: 24
            color: choice.VN.ink
        }
        background: Rectangle {
            radius: 6
            color: "transparent"
            border.width: box.activeFocus ? 2 : 1
            border.color: box.activeFocus ? choice.VN.focusRing : Qt.alpha(choice.VN.ink, 0.38)
        }
        contentItem: Text {
            leftPadding: 12
            rightPadding: 36
            text: box.displayText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            color: choice.VN.ink
            font.pixelSize: choice.VN.body.pixelSize
        }
        delegate: ItemDelegate {
            required property var modelData
            required property int index
            width: box.width
            highlighted: box.highlightedIndex === index
            contentItem: Text {
                text: modelData.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: choice.VN.ink
                font.pixelSize: choice.VN.body.pixelSize
            }
            background: Rectangle { color: highlighted ? Qt.alpha(choice.VN.ink, 0.08) : choice.VN.cardColour }
        }
        popup.background: Rectangle {
            color: choice.VN.cardColour
            border.color: choice.VN.border
            radius: 6
        }
    }
    // The floating label, on a patch of the card's colour that cuts the outline.
    Rectangle {
        x: 8
        y: 0
        width: floating.implicitWidth + 8
        height: floating.implicitHeight
        color: choice.VN.cardColour
        opacity: box.enabled ? 1 : 0.6
        Text {
            id: floating
            x: 4
            text: choice.spec.label
            textFormat: Text.PlainText
            color: box.activeFocus || choice.VN.glass ? choice.VN.ink : choice.VN.muted
            font.pixelSize: 12
        }
    }
}
