import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapGauges

// Pins a gauge first, or unpins it.
ToolButton {
    id: button

    required property QtObject editor
    required property string key
    property bool pinned: false

    objectName: "gauge-editor-pin-" + key
    enabled: !editor.busy
    Accessible.name: pinned ? "Unpin" : "Pin first"
    contentItem: VNIcon {
        name: "push_pin"
        size: 18
        color: button.pinned ? button.VN.accentText : button.VN.muted
    }
    onClicked: editor.togglePin(key)
    MapPlainToolTip { shown: button.hovered; text: button.pinned ? "Unpin" : "Pin first" }
}
