import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapDevices

// The tagged assets a receiver has detected, in range now or before.
ColumnLayout {
    id: panel

    required property ReceiverBluetoothAssetsState receiver

    objectName: panel.receiver.controlId
    visible: panel.receiver.visible
    spacing: 6

    RowLayout {
        spacing: 8
        VNIcon { name: "bluetooth_searching"; size: 18; color: panel.VN.accent }
        Text {
            text: "Detected Bluetooth assets"
            textFormat: Text.PlainText
            font.pixelSize: panel.VN.body.pixelSize
            font.weight: Font.DemiBold
            color: panel.VN.ink
        }
    }
    ProgressBar {
        objectName: "receiver-progress"
        visible: panel.receiver.showProgress
        indeterminate: true
        Layout.fillWidth: true
    }
    Button {
        objectName: "receiver-retry"
        visible: panel.receiver.failed
        flat: true
        text: "Retry loading detections"
        onClicked: panel.receiver.retry()
    }
    Text {
        objectName: "receiver-empty"
        visible: panel.receiver.showEmpty
        text: "No Bluetooth assets detected yet"
        textFormat: Text.PlainText
        font.pixelSize: panel.VN.small.pixelSize
        color: panel.VN.muted
    }
    Repeater {
        model: panel.receiver.sections
        ColumnLayout {
            id: section
            required property var modelData
            Layout.fillWidth: true
            spacing: 2
            Text {
                text: section.modelData.title
                textFormat: Text.PlainText
                font.pixelSize: panel.VN.small.pixelSize
                font.weight: Font.DemiBold
                color: panel.VN.muted
            }
            Repeater {
                model: section.modelData.rows
                ItemDelegate {
                    id: row
                    required property var modelData
                    objectName: row.modelData.controlId
                    Layout.fillWidth: true
                    onClicked: panel.receiver.open(row.modelData.assetId)
                    contentItem: RowLayout {
                        spacing: 10
                        BeaconSignal {
                            bars: row.modelData.bars
                            activeColour: row.modelData.colour
                            label: row.modelData.label
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Text {
                                Layout.fillWidth: true
                                text: row.modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: panel.VN.body.pixelSize
                                color: panel.VN.ink
                            }
                            Text {
                                Layout.fillWidth: true
                                text: row.modelData.subtitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: panel.VN.small.pixelSize
                                color: panel.VN.muted
                            }
                        }
                        VNIcon { name: "chevron_right"; size: 18; color: panel.VN.muted }
                    }
                }
            }
        }
    }
}
