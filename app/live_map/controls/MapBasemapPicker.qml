import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapControls

// The basemap picker at the top of the layers panel: a row of providers, then a row of views.
// A chip applies its choice even when it is already selected.
Column {
    id: picker
    objectName: "map-layers-basemap-picker"

    required property MapControlsState controls
    property color ink: "white"

    spacing: 8

    component Chips: Flow {
        id: flow
        property var chips: []
        width: picker.width
        spacing: 6
        Repeater {
            model: flow.chips
            delegate: Rectangle {
                id: chip
                required property var modelData
                objectName: modelData.key
                width: chipText.implicitWidth + 24
                height: 32
                radius: 8
                color: modelData.selected ? Qt.rgba(VN.accent.r, VN.accent.g, VN.accent.b, 0.3) : "transparent"
                border.color: modelData.selected ? VN.accent : Qt.rgba(1, 1, 1, 0.3)
                border.width: 1
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.label
                Accessible.checked: modelData.selected
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    text: chip.modelData.label
                    textFormat: Text.PlainText
                    color: picker.ink
                    font.pixelSize: 13
                }
                TapHandler { onTapped: picker.controls.activate(chip.modelData.action, chip.modelData.value) }
            }
        }
    }

    Chips { chips: picker.controls.providerChips }
    Chips { chips: picker.controls.viewChips }
}
