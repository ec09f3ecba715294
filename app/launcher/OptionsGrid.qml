import QtQuick
import QtQuick.Layouts

// A grid of option cards: two per row when the width allows at the current text scale, one
// otherwise; an odd last card takes the whole row.
GridLayout {
    id: grid

    required property var options
    required property int columnCount
    signal activated(string key)

    columns: columnCount
    columnSpacing: 12
    rowSpacing: 12

    Repeater {
        model: grid.options
        OptionCard {
            required property var modelData
            required property int index
            option: modelData
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.columnSpan: grid.columnCount === 2 && index === grid.options.length - 1
                               && grid.options.length % 2 === 1 ? 2 : 1
            Layout.preferredWidth: 1
            onActivated: grid.activated(modelData.key)
        }
    }
}
