import QtQuick
import QtQuick.Layouts
import Vantorel.Theme

// One pre-start of an asset's history: its result, the operator, the time and its notes.
VNCard {
    id: tile

    required property var entry
    readonly property bool light: tile.VN.theme === VNTheme.VNTheme.light
    // The outcome colours, lightened on dark cards and lighter still on glass, where the
    // wallpaper shows through, so the small lines still read.
    readonly property color resultColour: tile.VN.glass
        ? (tile.entry.label === "Failed" ? "#FFD2CC" : tile.entry.label === "Issues reported" ? "#FDEBD0" : "#D5F5E3")
        : tile.light ? tile.entry.colour
        : (tile.entry.label === "Failed" ? "#F1948A" : tile.entry.label === "Issues reported" ? "#FFD591" : "#7DCEA0")
    // The result line is small text: on white the amber takes a deeper shade to read.
    readonly property color resultTextColour: tile.light && tile.entry.label === "Issues reported" ? "#8A5A0B"
                                                                                                   : tile.resultColour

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
                color: tile.resultTextColour
                font.pixelSize: tile.VN.small.pixelSize
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            Repeater {
                model: tile.entry.notes
                delegate: Text {
                    required property string modelData
                    required property int index
                    objectName: "asset-history-tile-note-" + index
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
