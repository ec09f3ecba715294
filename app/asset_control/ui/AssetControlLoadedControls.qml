import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// Above the list: tick every loaded asset at once, and how many of the matching ones are loaded.
Item {
    id: loaded

    required property AssetControlTabItem tab

    objectName: "asset-control-loaded-controls"
    implicitHeight: row.implicitHeight + 10

    AssetControlToolbarState {
        id: toolbar
        workspace: loaded.tab.workspace
    }
    // The count goes under the tick where the two do not fit side by side (the page's list
    // column); its width is the text's own, so the choice never moves with the layout.
    GridLayout {
        id: row
        x: 15
        y: 5
        width: loaded.width - 27
        columns: tick.implicitWidth + count.implicitWidth + 8 <= row.width ? 2 : 1
        columnSpacing: 8
        rowSpacing: 0
        CheckBox {
            id: tick
            objectName: "asset-control-loaded-tick"
            text: "Select loaded assets only"
            checked: toolbar.loadedTicked
            enabled: toolbar.loadedTickEnabled
            font.pixelSize: 13
            onToggled: toolbar.tickLoaded(checked)
        }
        Text {
            id: count
            objectName: "asset-control-loaded-text"
            Layout.fillWidth: true
            text: toolbar.loadedText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: loaded.VN.muted
            font.pixelSize: 12
        }
    }
}
