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
            required property var modelData

            objectName: "history-range-" + modelData.value
            visible: modelData.value !== "-"
            height: visible ? implicitHeight : 0
            text: modelData.label
            enabled: modelData.enabled
            onTriggered: {
                menu.close()
                menu.chosen(modelData.value)
            }
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
