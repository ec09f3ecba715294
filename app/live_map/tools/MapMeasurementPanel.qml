import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapTools

// The measuring tool's panel: the mode chips, the result, the point count, the next step and
// Undo, Clear and Done. Empty while the measurement is closed. In the map's floating-panel
// frame (`framed`) it draws no surface and no header of its own.
Item {
    id: panel
    objectName: "map-measurement-panel"

    required property QtObject measurement
    property bool framed: false
    property bool header: !framed

    visible: measurement.visible
    implicitWidth: visible ? 320 : 0
    implicitHeight: visible ? content.implicitHeight + 32 : 0

    MapGlassTheme {
        anchors.fill: parent
        MapGlassSurface {
            anchors.fill: parent
            radius: 16
            dark: true
            plain: panel.framed

            Item {
                ColumnLayout {
                    id: content
                    x: 16
                    y: 16
                    width: panel.width - 32
                    spacing: 8

                    RowLayout {
                        visible: panel.header
                        Layout.fillWidth: true
                        Text {
                            Layout.fillWidth: true
                            text: "Measure"
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                        ToolButton {
                            objectName: "map-measurement-close"
                            Accessible.name: "Close measurement"
                            onClicked: panel.measurement.close()
                            contentItem: VNIcon { name: "close"; size: 20; color: "white" }
                            MapPlainToolTip { text: "Close measurement"; shown: parent.hovered }
                        }
                    }
                    Row {
                        spacing: 8
                        Repeater {
                            model: [{ area: false, key: "distance", label: "Distance", icon: "straighten" },
                                    { area: true, key: "area", label: "Area", icon: "square_foot" }]
                            delegate: Button {
                                required property var modelData
                                objectName: "map-measurement-" + modelData.key
                                text: modelData.label
                                icon.name: modelData.icon
                                checkable: true
                                checked: panel.measurement.drawing && panel.measurement.areaMode === modelData.area
                                onClicked: panel.measurement.choose(modelData.area)
                            }
                        }
                    }
                    Text {
                        objectName: "map-measurement-value"
                        text: panel.measurement.valueText
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 24
                        font.weight: Font.DemiBold
                    }
                    Text {
                        objectName: "map-measurement-perimeter"
                        visible: panel.measurement.areaMode
                        text: panel.measurement.perimeterText
                        textFormat: Text.PlainText
                        color: "white"
                    }
                    Text {
                        objectName: "map-measurement-point-count"
                        text: panel.measurement.pointCountText
                        textFormat: Text.PlainText
                        color: "white"
                    }
                    Text {
                        Layout.fillWidth: true
                        text: panel.measurement.hint
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Qt.rgba(1, 1, 1, 0.72)
                        font.pixelSize: 12
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Button {
                            objectName: "map-measurement-undo"
                            text: "Undo"
                            flat: true
                            enabled: panel.measurement.drawing && panel.measurement.pointCount > 0
                            onClicked: panel.measurement.undo()
                        }
                        Button {
                            objectName: "map-measurement-clear"
                            text: "Clear"
                            flat: true
                            enabled: panel.measurement.pointCount > 0
                            onClicked: panel.measurement.clear()
                        }
                        Button {
                            objectName: "map-measurement-done"
                            visible: panel.measurement.drawing
                            text: "Done"
                            highlighted: true
                            enabled: panel.measurement.canFinish
                            onClicked: panel.measurement.finish()
                        }
                    }
                }
            }
        }
    }
}
