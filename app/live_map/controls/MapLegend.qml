import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapControls

// The colour legend: the statuses of the assets in view with their colours, then a line for
// each overlay that is switched on.
Column {
    id: legend
    objectName: "map-legend"

    required property MapControlsState controls
    property bool closeButton: false
    property color ink: "white"

    signal closeRequested()

    Item {
        width: parent.width
        height: Math.max(titleText.implicitHeight, 28)
        Text {
            id: titleText
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            text: "Colour legend"
            textFormat: Text.PlainText
            color: legend.ink
            font.pixelSize: VN.small.pixelSize
            font.weight: Font.DemiBold
        }
        MapToolbarButton {
            objectName: "map-legend-close"
            visible: legend.closeButton
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            size: 28
            icon: "close"
            iconSize: 18
            tooltip: "Hide colour legend"
            foreground: legend.ink
            onActivated: legend.closeRequested()
        }
    }
    Repeater {
        model: legend.controls.legendRows
        delegate: Item {
            id: row
            required property var modelData
            readonly property bool hasIcon: modelData.kind === "status" || modelData.kind === "overlay"
            width: legend.width
            height: rowText.implicitHeight + 8

            Item {
                id: iconBox
                visible: row.hasIcon
                width: row.hasIcon ? 28 : 0
                height: parent.height
                Rectangle {
                    visible: row.modelData.kind === "status"
                    anchors.centerIn: parent
                    width: 14
                    height: 14
                    radius: 7
                    color: row.modelData.kind === "status" ? row.modelData.colour : "transparent"
                    border.color: Qt.rgba(1, 1, 1, 0.8)
                    border.width: 1
                }
                VNIcon {
                    objectName: "map-legend-icon-" + (row.modelData.overlay ?? "")
                    visible: row.modelData.kind === "overlay"
                    anchors.centerIn: parent
                    name: row.modelData.kind === "overlay" ? row.modelData.icon : ""
                    size: 18
                    color: row.modelData.overlay === "geofences" ? VN.accent
                          : (row.modelData.overlay === "sites" ? "#673AB7" : legend.ink)
                }
            }
            Text {
                id: rowText
                anchors { left: iconBox.right; leftMargin: row.hasIcon ? 8 : 0; right: parent.right
                          verticalCenter: parent.verticalCenter }
                text: row.modelData.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: legend.ink
                font.pixelSize: VN.small.pixelSize
            }
        }
    }
}
