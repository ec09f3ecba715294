import QtQuick
import QtQuick.Controls
import Vantorel.AssetControl

// A menu of text values ({value, label}); the chosen one is marked.
Menu {
    id: menu

    property var entries: []
    property string current: ""
    signal chosen(string value)

    Repeater {
        // Made while the menu shows: its entries change with every keystroke in the search.
        model: menu.visible ? menu.entries : []
        delegate: MenuItem {
            required property var modelData
            objectName: menu.objectName + "-" + modelData.value
            text: modelData.label
            checkable: true
            checked: modelData.value === menu.current
            onTriggered: menu.chosen(modelData.value)
        }
    }
}
