import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapGauges

// The draft's pins in order: a drag handle to move a pin, its label, its size and unpin. A pin
// dropped lands at the row under its middle.
ColumnLayout {
    id: list

    required property QtObject editor
    // The dialog numbers its rows and unpins with a close icon.
    property bool numbered: false
    readonly property real rowHeight: 48

    spacing: 6

    Repeater {
        id: rows
        model: list.editor.pins
        delegate: Rectangle {
            id: pin
            required property var modelData
            required property int index
            objectName: modelData.key
            Layout.fillWidth: true
            implicitHeight: list.rowHeight
            // The row follows the pointer while its handle is dragged, above the others.
            z: drag.pressed ? 1 : 0
            transform: Translate { y: drag.pressed ? drag.moved : 0 }
            radius: 10
            color: list.VN.field
            border.color: list.VN.border
            RowLayout {
                anchors { fill: parent; leftMargin: 6; rightMargin: 6 }
                spacing: 6
                VNIcon {
                    objectName: "gauge-pin-handle-" + pin.modelData.key
                    name: "drag_indicator"
                    size: 20
                    color: list.editor.busy ? list.VN.muted : list.VN.ink
                    // The list sits in a flickable, which would take a vertical drag for a
                    // scroll: the handle keeps its press, so a drag begun on it is a reorder.
                    // Wider and taller than the glyph, so a press beside it still grabs the row.
                    MouseArea {
                        id: drag
                        property real pressedAt: 0
                        property real moved: 0
                        anchors.centerIn: parent
                        width: 36
                        height: list.rowHeight
                        enabled: !list.editor.busy
                        preventStealing: true
                        cursorShape: Qt.ClosedHandCursor
                        // Where the pointer is in the list (the row's own following cancels out).
                        function at(mouse) { return mapToItem(list, mouse.x, mouse.y).y }
                        onPressed: (mouse) => { pressedAt = at(mouse); moved = 0 }
                        onPositionChanged: (mouse) => moved = at(mouse) - pressedAt
                        onCanceled: moved = 0
                        onReleased: (mouse) => {
                            const moved = at(mouse) - pressedAt
                            drag.moved = 0
                            const to = Math.round(pin.index + moved / (list.rowHeight + list.spacing))
                            list.editor.movePin(pin.index, Math.max(0, Math.min(rows.count - 1, to)))
                        }
                    }
                }
                Text {
                    visible: list.numbered
                    text: (pin.index + 1) + "."
                    textFormat: Text.PlainText
                    color: list.VN.ink
                }
                Text {
                    Layout.fillWidth: true
                    text: pin.modelData.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: list.VN.ink
                }
                ComboBox {
                    objectName: "gauge-pin-size-" + pin.modelData.key
                    implicitWidth: 110
                    enabled: !list.editor.busy
                    model: [{"value": "sm", "text": "Small"}, {"value": "md", "text": "Medium"}, {"value": "lg", "text": "Large"}]
                    textRole: "text"
                    valueRole: "value"
                    currentIndex: pin.modelData.size === "lg" ? 2 : pin.modelData.size === "md" ? 1 : 0
                    onActivated: (index) => list.editor.setPinSize(pin.modelData.key, model[index].value)
                    indicator: VNIcon {
                        x: parent.width - width - 6
                        y: (parent.height - height) / 2
                        name: "arrow_drop_down"
                        size: 20
                        color: list.VN.ink
                    }
                    background: Rectangle { implicitWidth: 110; implicitHeight: 36; radius: 8; color: list.VN.cardColour; border.color: list.VN.border }
                    contentItem: Text {
                        leftPadding: 10
                        text: parent.displayText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                        color: list.VN.ink
                    }
                }
                ToolButton {
                    id: unpin
                    objectName: "gauge-pin-unpin-" + pin.modelData.key
                    enabled: !list.editor.busy
                    Accessible.name: "Unpin (automatic order)"
                    contentItem: VNIcon { name: list.numbered ? "close" : "push_pin"; size: 18; color: list.VN.muted }
                    onClicked: list.editor.togglePin(pin.modelData.key)
                    MapPlainToolTip { shown: unpin.hovered; text: "Unpin (automatic order)" }
                }
            }
        }
    }
}
