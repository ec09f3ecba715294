import QtQuick
import QtQuick.Layouts
import Vantorel.Theme

// The places of one activity item: the nearby fuel station of a refuel, then each place's label
// and its address, "Loading address…" while looked up.
ColumnLayout {
    id: places

    required property var model
    required property string itemId

    spacing: 2

    Repeater {
        model: places.model
        ColumnLayout {
            id: place
            required property var modelData
            required property int index
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                visible: place.modelData.station !== ""
                Layout.fillWidth: true
                spacing: 4
                VNIcon { name: "local_gas_station"; size: 14; color: places.VN.muted }
                Text {
                    objectName: "asset-activity-station-" + places.itemId + "-" + place.index
                    Layout.fillWidth: true
                    text: place.modelData.station
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: places.VN.small.pixelSize
                    color: Qt.alpha(places.VN.ink, 0.7)
                }
            }
            RowLayout {
                objectName: "asset-activity-address-" + place.modelData.key
                Layout.fillWidth: true
                spacing: 0
                Text {
                    Layout.alignment: Qt.AlignTop
                    text: place.modelData.label + ": "
                    textFormat: Text.PlainText
                    font.pixelSize: places.VN.small.pixelSize
                    font.weight: 600
                    color: places.VN.ink
                }
                Text {
                    objectName: "asset-activity-address-text-" + place.modelData.key
                    Layout.fillWidth: true
                    text: place.modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: places.VN.small.pixelSize
                    color: Qt.alpha(places.VN.ink, 0.7)
                }
            }
        }
    }
}
