import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapFleet
import Vantorel.LiveMapFleetPanel

// The status-type filters in force as chips, each with its delete, and "Clear filters" where
// the chips offer it; one row that wraps.
Flow {
    id: row

    required property FleetStatusFilterChips chips
    // Each chip's key is this, "-" and the chip's own key; its delete adds "-clear". The reset
    // is this and "-reset".
    required property string key

    spacing: 6

    Repeater {
        model: row.chips.chips
        delegate: Rectangle {
            id: filterChip
            required property var modelData
            objectName: row.key + "-" + modelData.key
            width: Math.min(chipContent.implicitWidth + 16, row.width)
            height: 32
            radius: 16
            color: "transparent"
            border.color: row.VN.border
            Row {
                id: chipContent
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Rectangle {
                    visible: filterChip.modelData.colour !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    width: 12
                    height: 12
                    radius: 6
                    color: visible ? filterChip.modelData.colour : "transparent"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, row.width - 70)
                    text: filterChip.modelData.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: row.VN.ink
                }
                ToolButton {
                    id: removeButton
                    objectName: filterChip.objectName + "-clear"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28
                    height: 28
                    Accessible.name: filterChip.modelData.removeTip
                    onClicked: row.chips.remove(filterChip.modelData.key)
                    VNIcon { anchors.centerIn: parent; name: "close"; size: 16; color: row.VN.muted }
                    FleetPlainToolTip { visible: removeButton.hovered; plainText: filterChip.modelData.removeTip }
                }
            }
        }
    }

    Button {
        objectName: row.key + "-reset"
        visible: row.chips.resetShown
        height: 32
        flat: true
        text: "Clear filters"
        onClicked: row.chips.reset()
    }
}
