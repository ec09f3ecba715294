import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapDevices

// The Cameras tab: the asset's dashcam captures, newest as the platform lists them; a capture
// with a place can be shown on the map.
ColumnLayout {
    id: panel

    required property NativeCamerasPanelState cameras

    objectName: "asset-cameras-panel"
    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        VNIcon { name: "videocam"; size: 18; color: panel.VN.accent }
        Text {
            Layout.fillWidth: true
            text: "Camera captures"
            textFormat: Text.PlainText
            font.pixelSize: panel.VN.body.pixelSize
            font.weight: Font.DemiBold
            color: panel.VN.ink
        }
        Button {
            objectName: "asset-cameras-refresh"
            flat: true
            text: "Refresh"
            onClicked: panel.cameras.refresh()
        }
    }
    BusyIndicator {
        objectName: "asset-cameras-loading"
        visible: panel.cameras.loading
        running: visible
        Layout.alignment: Qt.AlignHCenter
    }
    Text {
        objectName: "asset-cameras-error"
        visible: text !== ""
        Layout.fillWidth: true
        text: panel.cameras.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: panel.VN.body.pixelSize
        color: panel.VN.ink
    }
    Text {
        objectName: "asset-cameras-empty"
        visible: text !== ""
        Layout.fillWidth: true
        text: panel.cameras.emptyText
        textFormat: Text.PlainText
        font.pixelSize: panel.VN.small.pixelSize
        color: panel.VN.muted
    }
    Repeater {
        model: panel.cameras.rows
        RowLayout {
            id: row
            required property var modelData
            required property int index
            objectName: "asset-camera-media-" + row.modelData.id
            Layout.fillWidth: true
            spacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: row.modelData.title
                    textFormat: Text.PlainText
                    font.pixelSize: panel.VN.body.pixelSize
                    color: panel.VN.ink
                }
                Text {
                    Layout.fillWidth: true
                    text: row.modelData.time + " · " + row.modelData.status
                    textFormat: Text.PlainText
                    font.pixelSize: panel.VN.small.pixelSize
                    color: panel.VN.muted
                }
            }
            Button {
                objectName: "asset-camera-place-" + row.modelData.id
                visible: row.modelData.placed
                flat: true
                text: "Show on map"
                onClicked: panel.cameras.showCapturePoint(row.index)
            }
        }
    }
}
