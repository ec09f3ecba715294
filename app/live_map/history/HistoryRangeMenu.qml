import QtQuick
import QtQuick.Controls

// The menu of a date-range button: its items, dividers and the disabled note as the controls
// list them; a pick reports its value.
Menu {
    id: menu

    required property var items
    signal chosen(string value)

    Instantiator {
        model: menu.items
        delegate: MenuItem {
            id: entry
            required property var modelData

            objectName: "history-range-" + modelData.value
            visible: modelData.value !== "-"
            height: visible ? implicitHeight : 0
            text: modelData.label
            enabled: modelData.enabled
            // Drawn as plain text: the item's own label would take the "&" of "Custom date & time…"
            // for a shortcut mark.
            contentItem: Text {
                objectName: "history-range-label-" + entry.modelData.value
                verticalAlignment: Text.AlignVCenter
                text: entry.modelData.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: entry.palette.windowText
                opacity: entry.enabled ? 1 : 0.5
            }
            onTriggered: {
                menu.close()
                menu.chosen(modelData.value)
            }
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
