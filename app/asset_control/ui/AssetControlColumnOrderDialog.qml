import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// Arranges the table's visible columns; nothing changes until Apply.
Popup {
    id: dialog

    required property AssetControlFleetTableState table

    objectName: "asset-fleet-column-order-dialog"
    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(520, (parent ? parent.width : 520) - 32)
    height: Math.min(560, (parent ? parent.height : 560) - 32)
    padding: 0
    // The table stays in view behind: dimmed, and under glass the card is nearly opaque, as
    // the glass card's own tint would let the table's text show through the dialog's.
    Overlay.modal: Rectangle {
        color: dialog.VN.glass ? Qt.rgba(0.03, 0.06, 0.14, 0.6) : Qt.rgba(0, 0, 0, 0.3)
    }
    background: Rectangle {
        radius: 16
        color: dialog.VN.glass ? Qt.rgba(0.1, 0.16, 0.28, 0.97) : dialog.VN.cardColour
        border.width: 1
        border.color: dialog.VN.border
    }

    contentItem: ColumnLayout {
        spacing: 0

        ListView {
            id: list
            objectName: "asset-fleet-column-order-list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            clip: true
            model: dialog.table.draftColumns
            ScrollBar.vertical: ScrollBar {
                id: orderBar
                policy: ScrollBar.AlwaysOn
            }
            header: ColumnLayout {
                width: list.width
                spacing: 0
                Text {
                    Layout.topMargin: 24
                    Layout.fillWidth: true
                    text: "Arrange columns"
                    textFormat: Text.PlainText
                    color: dialog.VN.ink
                    font.pixelSize: 22
                }
                Text {
                    Layout.topMargin: 10
                    Layout.fillWidth: true
                    Layout.bottomMargin: 12
                    text: "Reference and name stay first. Drag columns or use the arrow buttons."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: dialog.VN.mutedOnCard
                    font.pixelSize: dialog.VN.small.pixelSize
                }
                Text {
                    objectName: "asset-fleet-column-order-empty"
                    visible: list.count === 0
                    Layout.topMargin: 24
                    Layout.fillWidth: true
                    text: "Only reference and name are visible."
                    textFormat: Text.PlainText
                    color: dialog.VN.mutedOnCard
                    font.pixelSize: dialog.VN.small.pixelSize
                }
            }
            delegate: Rectangle {
                id: orderRow
                required property var modelData
                required property int index
                objectName: "asset-fleet-order-row-" + modelData.name
                width: list.width
                height: 48
                color: dialog.VN.cardColour
                RowLayout {
                    anchors.fill: parent
                    anchors.topMargin: 4
                    anchors.bottomMargin: 4
                    // Clear of the scroll bar, which lies over the list's edge and would take
                    // the press meant for the drag handle.
                    anchors.rightMargin: orderBar.width + 4
                    spacing: 4
                    Text {
                        Layout.fillWidth: true
                        text: orderRow.modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: dialog.VN.ink
                        font.pixelSize: 14
                    }
                    Button {
                        objectName: "asset-fleet-order-up-" + orderRow.modelData.name
                        flat: true
                        enabled: orderRow.index > 0
                        ToolTip.visible: hovered
                        ToolTip.text: "Move " + orderRow.modelData.label + " left"
                        Accessible.name: ToolTip.text
                        contentItem: VNIcon { name: "arrow_upward"; size: 18; color: dialog.VN.ink; opacity: parent.enabled ? 1 : 0.4 }
                        background: Item {}
                        onClicked: dialog.table.moveDraft(orderRow.index, orderRow.index - 1)
                    }
                    Button {
                        objectName: "asset-fleet-order-down-" + orderRow.modelData.name
                        flat: true
                        enabled: orderRow.index < list.count - 1
                        ToolTip.visible: hovered
                        ToolTip.text: "Move " + orderRow.modelData.label + " right"
                        Accessible.name: ToolTip.text
                        contentItem: VNIcon { name: "arrow_downward"; size: 18; color: dialog.VN.ink; opacity: parent.enabled ? 1 : 0.4 }
                        background: Item {}
                        onClicked: dialog.table.moveDraft(orderRow.index, orderRow.index + 1)
                    }
                    VNIcon {
                        objectName: "asset-fleet-order-drag-" + orderRow.modelData.name
                        name: "drag_indicator"
                        size: 20
                        color: dialog.VN.muted
                        Accessible.name: "Drag " + orderRow.modelData.label
                        MouseArea {
                            // A mouse area rather than a drag handler: it keeps the press from
                            // the list, which would take the drag for a scroll.
                            property real pressedY: 0
                            anchors.fill: parent
                            anchors.topMargin: -8
                            anchors.bottomMargin: -8
                            preventStealing: true
                            cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                            onPressed: mouse => pressedY = mouse.y
                            onReleased: mouse => {
                                const to = Math.max(0, Math.min(list.count - 1,
                                    orderRow.index + Math.round((mouse.y - pressedY) / orderRow.height)))
                                if (to !== orderRow.index)
                                    dialog.table.moveDraft(orderRow.index, to)
                            }
                        }
                    }
                }
            }
        }

        Flow {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.topMargin: 12
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            layoutDirection: Qt.RightToLeft
            spacing: 8
            Button {
                objectName: "asset-fleet-column-order-apply"
                text: "Apply"
                highlighted: true
                onClicked: {
                    dialog.table.applyDraft()
                    dialog.close()
                }
            }
            Button {
                objectName: "asset-fleet-column-order-cancel"
                text: "Cancel"
                flat: true
                onClicked: dialog.close()
            }
            Button {
                objectName: "asset-fleet-column-order-reset"
                text: "Reset defaults"
                flat: true
                onClicked: dialog.table.resetDraft()
            }
        }
    }
}
