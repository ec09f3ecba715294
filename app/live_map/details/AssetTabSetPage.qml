import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapDetails
import Vantorel.LiveMapGauges
import Vantorel.LiveMapDevices
import Vantorel.LiveMapActivity

// One page of the live map's asset inspector, by tab. The overview carries the photo, the tracker
// and the live gauges, the Bluetooth page the tags with their readers and histories, the activity,
// insights and camera pages the panels of their own areas; without a platform client those pages
// say where the information is.
ColumnLayout {
    id: page

    required property AssetDetailsController details
    property string tabName

    objectName: "asset-inspector-content-" + tabName
    spacing: 8

    // ---- overview ----
    RowLayout {
        visible: page.tabName === "overview"
        Layout.fillWidth: true
        spacing: 12
        AssetPhoto {
            objectName: "asset-photo"
            Layout.alignment: Qt.AlignTop
            size: 72
            address: page.details.photoAddress
            base: page.details.photoBase
            label: page.details.title
            preview: true
            fallbackIcon: "image"
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 8
            Text {
                objectName: "asset-overview-name"
                visible: text !== ""
                Layout.fillWidth: true
                text: page.details.assetName
                textFormat: Text.PlainText
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                font.pixelSize: page.VN.body.pixelSize
                color: page.VN.ink
            }
            Text {
                objectName: "asset-address-" + page.details.assetId
                visible: page.details.addressLine === null && text !== ""
                Layout.fillWidth: true
                text: page.details.locationLine
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: page.VN.small.pixelSize
                color: Qt.alpha(page.VN.ink, 0.7)
            }
            // No address on the record: looked up from the position.
            Loader {
                objectName: "asset-address-line"
                active: page.details.addressLine !== null
                visible: active
                Layout.fillWidth: true
                sourceComponent: AssetAddress {
                    objectName: "asset-address-" + page.details.assetId
                    address: page.details.addressLine
                    pixelSize: page.VN.small.pixelSize
                }
            }
        }
    }
    Loader {
        objectName: "asset-tracker-block"
        active: page.tabName === "overview" && !page.details.bluetoothOnly && page.details.tracker !== null
        visible: active
        Layout.fillWidth: true
        Layout.topMargin: 12
        sourceComponent: AssetTrackerDetailsView { tracker: page.details.tracker }
    }
    Loader {
        objectName: "asset-live-gauges"
        active: page.tabName === "overview" && !page.details.bluetoothOnly && page.details.gauges !== null
        visible: active
        Layout.fillWidth: true
        Layout.topMargin: 12
        sourceComponent: LiveGaugesPanel {
            panel: page.details.gauges
            screenActive: page.visible
        }
    }

    // ---- Bluetooth ----
    Loader {
        objectName: "asset-beacon-details"
        active: page.tabName === "bluetooth" && page.details.beaconDetails !== null
        visible: active
        Layout.fillWidth: true
        sourceComponent: AssetBluetoothTab { details: page.details.beaconDetails }
    }
    Button {
        objectName: "asset-inspector-bluetooth-history"
        visible: page.tabName === "bluetooth" && page.details.beacons.length > 0
        flat: true
        text: "Bluetooth location history"
        onClicked: page.details.openBluetoothHistory()
    }
    Loader {
        objectName: "asset-beacon-discoveries"
        active: page.tabName === "bluetooth" && page.details.discoveries !== null
        visible: active
        Layout.fillWidth: true
        sourceComponent: BeaconDiscoveries {
            discoveries: page.details.discoveries
            onRegisterRequested: page.details.registerDiscoveredTags()
        }
    }
    Rectangle {
        visible: page.tabName === "bluetooth" && page.details.beaconDetails !== null && page.details.receiver !== null
        Layout.fillWidth: true
        Layout.topMargin: 14
        Layout.bottomMargin: 14
        implicitHeight: 1
        color: page.VN.border
    }
    Loader {
        objectName: "asset-receiver-assets"
        active: page.tabName === "bluetooth" && page.details.receiver !== null
        visible: active
        Layout.fillWidth: true
        sourceComponent: ReceiverBluetoothAssets { receiver: page.details.receiver }
    }

    // ---- activity, insights, cameras ----
    Loader {
        objectName: "asset-activity"
        active: page.tabName === "activity" && page.details.activity !== null
        visible: active
        Layout.fillWidth: true
        sourceComponent: NativeAssetActivityPanel { activity: page.details.activity }
    }
    Loader {
        objectName: "asset-insights"
        active: page.tabName === "insights" && page.details.insights !== null
        visible: active
        Layout.fillWidth: true
        sourceComponent: NativeAssetInsightsPanel { insights: page.details.insights }
    }
    Loader {
        objectName: "asset-cameras"
        active: page.tabName === "cameras" && page.details.camerasPanel !== null
        visible: active
        Layout.fillWidth: true
        sourceComponent: NativeCamerasPanel { cameras: page.details.camerasPanel }
    }
    Text {
        objectName: "asset-inspector-note-" + page.tabName
        visible: (page.tabName === "insights" && page.details.insights === null)
            || (page.tabName === "activity" && page.details.activity === null)
            || (page.tabName === "cameras" && page.details.camerasPanel === null)
        Layout.fillWidth: true
        text: page.tabName === "activity" ? "Trips, stops and events of this asset are in its history."
            : page.tabName === "insights" ? "Fuel, utilisation and energy insights are in the asset's history."
            : "Camera captures of this asset are in its history."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: page.VN.body.pixelSize
        color: Qt.alpha(page.VN.ink, 0.7)
    }
}
