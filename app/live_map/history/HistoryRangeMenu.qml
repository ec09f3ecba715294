import QtQuick
import QtQuick.Controls

// The menu of a date-range button: its items, dividers and the disabled note as the controls
// list them; a pick reports its value.
Menu {
    id: menu

    required property var items
    signal chosen(string value)

    // As wide as its longest line, so that the note at its foot is not cut.
    property real widest: 0
    width: Math.max(implicitWidth, widest)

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
                // The note is read, not chosen: it stays legible where a disabled choice fades.
                opacity: entry.enabled ? 1 : entry.modelData.value === "note" ? 0.75 : 0.5
            }
            // Before it is added the item does not see the menu yet: onObjectAdded takes it then.
            onImplicitWidthChanged: if (menu) menu.widest = Math.max(menu.widest, implicitWidth)
            onTriggered: {
                menu.close()
                menu.chosen(modelData.value)
            }
        }
        onObjectAdded: (index, object) => {
            menu.insertItem(index, object)
            menu.widest = Math.max(menu.widest, object.implicitWidth)
        }
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
