import QtQuick
import Vantorel.Theme
import Vantorel.NativeHub

// One event of the statistics timeline: its asset, times and body, its map and history buttons.
Column {
    id: row

    required property NativeStatisticsScreenState screen
    required property string itemId
    required property string assetName
    required property string occurredLine
    required property string recordedLine
    required property string acceptedLine
    required property string body
    required property var buttons
    required property int generation

    objectName: "stats-timeline-" + itemId
    spacing: 4

    StatisticsText {
        width: row.width
        text: row.assetName
        font.weight: Font.DemiBold
    }
    StatisticsText { width: row.width; small: true; text: row.occurredLine }
    StatisticsText { width: row.width; small: true; text: row.recordedLine }
    StatisticsText { width: row.width; small: true; text: row.acceptedLine }
    StatisticsText { objectName: row.objectName + "-body"; width: row.width; text: row.body }
    Flow {
        width: row.width
        spacing: 6
        visible: row.buttons.length > 0
        Repeater {
            model: row.buttons
            delegate: VNTextButton {
                required property var modelData
                objectName: row.objectName + "-" + modelData.kind
                text: modelData.label
                iconName: modelData.icon
                enabled: row.screen.active
                ink: row.VN.theme === VNTheme.VNTheme.light ? row.VN.accent : "white"
                onClicked: row.screen.openTimelineAction(row.itemId, modelData.index, row.generation)
            }
        }
    }
    Rectangle { width: row.width; height: 1; color: row.VN.border }
}
