import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapControls

// The map layers panel: the basemap, the asset switches and the overlays with their loading,
// error and Retry lines, and the colour legend under its switch. What each row says comes from
// the controls' state. In the map's floating-panel frame (`framed`) it draws no surface and no
// header of its own.
Item {
    id: panel
    objectName: "map-layers-panel"

    required property MapControlsState controls
    property bool framed: false
    property bool header: !framed
    readonly property color ink: "white"

    implicitWidth: 340
    implicitHeight: Math.min(content.implicitHeight + 24, 640)

    component Heading: Text {
        textFormat: Text.PlainText
        color: panel.ink
        opacity: 0.8
        font.pixelSize: VN.small.pixelSize
        font.weight: Font.DemiBold
        topPadding: 4
    }
    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Qt.rgba(1, 1, 1, 0.16)
    }

    MapGlassTheme {
        anchors.fill: parent
        MapGlassSurface {
            anchors.fill: parent
            radius: 16
            dark: true
            plain: panel.framed

            ColumnLayout {
                id: content
                x: 12
                y: 12
                width: panel.width - 24
                height: panel.height - 24
                spacing: 8

                RowLayout {
                    visible: panel.header
                    Layout.fillWidth: true
                    Text {
                        Layout.fillWidth: true
                        text: "Map layers"
                        textFormat: Text.PlainText
                        color: panel.ink
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                    }
                    MapToolbarButton {
                        objectName: "map-layers-close"
                        size: 32
                        icon: "close"
                        iconSize: 20
                        tooltip: "Close map layers"
                        foreground: panel.ink
                        onActivated: panel.controls.activate("layersClose")
                    }
                }
                Divider { visible: panel.header }

                Flickable {
                    objectName: "map-layers-scroll"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: sections.implicitHeight
                    contentHeight: sections.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds

                    ColumnLayout {
                        id: sections
                        width: parent.width
                        spacing: 6

                        Heading { text: "Basemap" }
                        MapBasemapPicker {
                            Layout.fillWidth: true
                            controls: panel.controls
                        }
                        Divider {}
                        Heading { text: "Assets" }
                        Repeater {
                            model: panel.controls.layersPanelRows.filter(row => row.section === "Assets")
                            delegate: layerRow
                        }
                        Divider {}
                        Heading { text: "Map overlays" }
                        Repeater {
                            model: panel.controls.layersPanelRows.filter(row => row.section === "Map overlays")
                            delegate: layerRow
                        }
                        MapLegend {
                            objectName: "map-layers-colour-legend"
                            visible: panel.controls.legendShown
                            Layout.fillWidth: true
                            controls: panel.controls
                        }
                    }
                }
            }
        }
    }

    Component {
        id: layerRow
        ColumnLayout {
            id: row
            required property var modelData
            Layout.fillWidth: true
            spacing: 2

            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Text {
                        Layout.fillWidth: true
                        text: row.modelData.label
                        textFormat: Text.PlainText
                        color: panel.ink
                        opacity: row.modelData.enabled ? 1 : 0.5
                        elide: Text.ElideRight
                    }
                    Text {
                        visible: row.modelData.subtitle !== ""
                        Layout.fillWidth: true
                        text: row.modelData.subtitle
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: panel.ink
                        opacity: 0.6
                        font.pixelSize: VN.small.pixelSize
                    }
                }
                Switch {
                    objectName: "map-layer-" + row.modelData.name
                    Accessible.name: row.modelData.label
                    enabled: row.modelData.enabled
                    checked: row.modelData.value
                    onToggled: panel.controls.activate(checked ? "layerOn" : "layerOff", row.modelData.name)
                }
            }
            ColumnLayout {
                visible: row.modelData.block === "loading"
                Layout.fillWidth: true
                spacing: 2
                ProgressBar {
                    objectName: row.modelData.block === "loading" ? "map-layer-" + row.modelData.name + "-loading" : ""
                    Layout.fillWidth: true
                    indeterminate: true
                }
                Text {
                    text: row.modelData.block === "loading" ? row.modelData.blockText : ""
                    textFormat: Text.PlainText
                    color: panel.ink
                    opacity: 0.8
                    font.pixelSize: VN.small.pixelSize
                }
            }
            Text {
                objectName: row.modelData.block === "error" ? "map-layer-" + row.modelData.name + "-error"
                          : (row.modelData.block === "message" ? "map-layer-" + row.modelData.name + "-message" : "")
                visible: row.modelData.block === "error" || row.modelData.block === "message"
                Layout.fillWidth: true
                text: visible ? row.modelData.blockText : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: row.modelData.block === "error" ? "#FF8A80" : panel.ink
                opacity: row.modelData.block === "error" ? 1 : 0.8
                font.pixelSize: VN.small.pixelSize
            }
            Button {
                objectName: "map-layer-" + row.modelData.name + "-retry"
                visible: row.modelData.block === "error" && row.modelData.retry
                flat: true
                contentItem: Row {
                    spacing: 6
                    VNIcon { name: "refresh"; size: 16; color: VN.accent; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: "Retry " + row.modelData.label.toLowerCase()
                        textFormat: Text.PlainText
                        color: VN.accent
                        font.pixelSize: VN.small.pixelSize
                    }
                }
                onClicked: panel.controls.activate("layerRetry", row.modelData.name)
            }
        }
    }
}
