import QtQuick
import QtQuick.Layouts
import Vantorel.Theme

// One pre-start of an asset's history: its result, the operator, the time and its notes.
VNCard {
    id: tile

    required property var entry
    readonly property bool light: tile.VN.theme === VNTheme.VNTheme.light
    // The outcome colours, lightened on dark cards so the small lines still read.
    readonly property color resultColour: tile.light ? tile.entry.colour
        : (tile.entry.label === "Failed" ? "#F1948A" : tile.entry.label === "Issues reported" ? "#FFD591" : "#7DCEA0")

    tappable: true
    Accessible.name: tile.entry.operatorName + ", " + tile.entry.summary

    RowLayout {
        width: parent.width
        spacing: 12
        VNIcon {
            objectName: "asset-history-tile-icon"
            name: tile.entry.warning ? "warning" : "fact_check"
            size: 26
            color: tile.resultColour
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "asset-history-tile-operator"
                Layout.fillWidth: true
                text: tile.entry.operatorName
                textFormat: Text.PlainText
                color: tile.VN.ink
                font.pixelSize: tile.VN.body.pixelSize
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "asset-history-tile-summary"
                Layout.fillWidth: true
                text: tile.entry.summary
                textFormat: Text.PlainText
                color: tile.resultColour
                font.pixelSize: tile.VN.small.pixelSize
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            Repeater {
                model: tile.entry.notes
                delegate: Text {
                    required property string modelData
                    Layout.fillWidth: true
                    text: modelData
                    textFormat: Text.PlainText
                    color: tile.VN.mutedOnCard
                    font.pixelSize: tile.VN.small.pixelSize
                    wrapMode: Text.Wrap
                }
            }
        }
        VNIcon {
            name: "chevron_right"
            size: 22
            color: tile.VN.mutedOnCard
        }
    }
}
