import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapControls

// The map controls: focus, my location, go to a place, remove pin, layers, measure, fit all and
// zoom, in a row or (narrow portrait) a column. Sizes follow the map density.
Item {
    id: bar
    objectName: "map-controls"

    required property MapControlsState controls
    property bool vertical: false
    property color ink: VN.ink
    readonly property real buttonSize: NativeMapDensityScope.iconButtonSize

    implicitWidth: layout.implicitWidth
    implicitHeight: layout.implicitHeight

    Grid {
        id: layout
        anchors.centerIn: parent
        // One binding for the shape (rows and columns changed apart meet in between), and no
        // count to wait for: a row has more columns than the bar ever holds buttons.
        columns: bar.vertical ? 1 : 64
        spacing: 2
        Repeater {
            model: bar.controls.controlButtons
            delegate: Item {
                id: slot
                required property var modelData
                objectName: modelData.key
                width: modelData.text !== "" ? Math.max(48, fitText.implicitWidth + 24) : bar.buttonSize
                height: bar.buttonSize

                MapToolbarButton {
                    visible: slot.modelData.text === "" && !slot.modelData.busy
                    anchors.fill: parent
                    size: bar.buttonSize
                    iconSize: 22
                    icon: slot.modelData.icon
                    tooltip: slot.modelData.tooltip
                    enabled_: slot.modelData.enabled
                    selected: slot.modelData.selected
                    foreground: bar.ink
                    onActivated: bar.controls.activate(slot.modelData.action)
                }
                BusyIndicator {
                    visible: slot.modelData.busy
                    running: visible
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    HoverHandler { id: busyHover }
                    MapPlainToolTip { shown: busyHover.hovered; text: slot.modelData.tooltip }
                }
                Item {
                    visible: slot.modelData.text !== ""
                    anchors.fill: parent
                    Accessible.role: Accessible.Button
                    Accessible.name: slot.modelData.text
                    Text {
                        id: fitText
                        anchors.centerIn: parent
                        text: slot.modelData.text
                        textFormat: Text.PlainText
                        color: bar.ink
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    HoverHandler { id: fitHover }
                    TapHandler { onTapped: bar.controls.activate(slot.modelData.action) }
                    MapPlainToolTip { shown: fitHover.hovered; text: slot.modelData.tooltip }
                }
            }
        }
    }
}
