import QtQuick
import QtQuick.Layouts

// A grid of option cards: two per row when the width allows at the current text scale, one
// otherwise; an odd last card takes the whole row. The cards are rows of a keyed model, so a
// changed text never rebuilds the cards around it.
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
            required property var model
            required property int index
            option: model
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.columnSpan: grid.columnCount === 2 && index === grid.options.count - 1
                               && grid.options.count % 2 === 1 ? 2 : 1
            Layout.preferredWidth: 1
            onActivated: grid.activated(option.key)
        }
    }
}
