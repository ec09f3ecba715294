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
    RowLayout {
        id: row
        x: 15
        y: 5
        width: loaded.width - 27
        spacing: 8
        CheckBox {
            objectName: "asset-control-loaded-tick"
            text: "Select loaded assets only"
            checked: toolbar.loadedTicked
            enabled: toolbar.loadedTickEnabled
            font.pixelSize: 13
            onToggled: toolbar.tickLoaded(checked)
        }
        Text {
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
