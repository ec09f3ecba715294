import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapDevices

// The Bluetooth tab of a tagged asset: each tag with its readers and its sighting history.
ColumnLayout {
    id: tab

    required property AssetBeaconDetailsState details

    objectName: "asset-bluetooth-tab"
    spacing: 8

    RowLayout {
        spacing: 8
        VNIcon { name: "bluetooth"; size: 20; color: tab.VN.accent }
        Text {
            text: "Bluetooth unit"
            textFormat: Text.PlainText
            font.pixelSize: tab.VN.body.pixelSize
            font.weight: Font.DemiBold
            color: tab.VN.ink
        }
    }
    Repeater {
        model: tab.details.sections
        ColumnLayout {
            id: section
            required property var modelData
            Layout.fillWidth: true
            spacing: 4
            Text {
                visible: text !== ""
                text: section.modelData.heading
                textFormat: Text.PlainText
                font.pixelSize: tab.VN.small.pixelSize
                font.weight: Font.DemiBold
                color: tab.VN.muted
            }
            Text {
                visible: section.modelData.noSightings
                text: "No sightings yet"
                textFormat: Text.PlainText
                font.pixelSize: tab.VN.small.pixelSize
                color: tab.VN.muted
            }
            Repeater {
                model: section.modelData.rows
                ItemDelegate {
                    id: reader
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    enabled: reader.modelData.tappable
                    onClicked: tab.details.tapReader(section.modelData.toolId, reader.index)
                    contentItem: RowLayout {
                        spacing: 10
                        BeaconSignal {
                            bars: reader.modelData.bars
                            activeColour: reader.modelData.colour
                            label: reader.modelData.label
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Text {
                                Layout.fillWidth: true
                                text: reader.modelData.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: tab.VN.body.pixelSize
                                color: tab.VN.ink
                            }
                            Text {
                                Layout.fillWidth: true
                                text: reader.modelData.subtitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: tab.VN.small.pixelSize
                                color: tab.VN.muted
                            }
                        }
                        Text {
                            text: reader.modelData.trailing
                            textFormat: Text.PlainText
                            font.pixelSize: tab.VN.small.pixelSize
                            color: tab.VN.ink
                        }
                        VNIcon {
                            visible: reader.modelData.tappable
                            name: "my_location"
                            size: 18
                            color: tab.VN.accent
                        }
                    }
                }
            }
            BeaconHistoryView {
                Layout.fillWidth: true
                history: section.modelData.history
            }
        }
    }
}
