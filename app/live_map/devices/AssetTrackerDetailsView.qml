import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme

// The "Tracker" block of the inspector's overview over the tracker loader: refresh, progress,
// the error sentence or the values.
ColumnLayout {
    id: block

    required property QtObject tracker
    property real textScale: 1

    readonly property bool twoColumns: block.tracker.twoColumns(block.width, block.textScale)
    readonly property var icons: ({ serial: "tag", imei: "memory", type: "router", iccid: "sim_card", phone: "phone" })

    objectName: "asset-tracker-details"
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        Text {
            Layout.fillWidth: true
            text: "Tracker"
            textFormat: Text.PlainText
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: block.VN.ink
        }
        ToolButton {
            objectName: "asset-tracker-refresh"
            enabled: !block.tracker.loading
            contentItem: VNIcon { name: "refresh"; size: 20; color: block.VN.ink }
            ToolTip.text: "Refresh tracker details"
            ToolTip.visible: hovered
            Accessible.name: "Refresh tracker details"
            onClicked: block.tracker.reload()
        }
    }
    ProgressBar {
        visible: block.tracker.loading
        indeterminate: true
        Layout.fillWidth: true
    }
    Text {
        objectName: "asset-tracker-loading"
        visible: block.tracker.loading
        text: "Loading tracker details…"
        textFormat: Text.PlainText
        color: Qt.alpha(block.VN.ink, 0.7)
    }
    Text {
        objectName: "asset-tracker-error"
        visible: !block.tracker.loading && block.tracker.error !== ""
        Layout.fillWidth: true
        text: block.tracker.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: block.VN.small.pixelSize
        color: Qt.alpha(block.VN.ink, 0.7)
    }
    GridLayout {
        objectName: "asset-tracker-cells"
        visible: block.tracker.hasDetails
        Layout.fillWidth: true
        columns: block.twoColumns ? 2 : 1
        columnSpacing: 16
        rowSpacing: 10
        Repeater {
            model: block.tracker.cells
            delegate: RowLayout {
                id: cell
                required property var modelData
                objectName: "asset-tracker-" + modelData.key
                Layout.preferredWidth: block.twoColumns ? (block.width - 16) / 2 : block.width
                Layout.fillWidth: !block.twoColumns
                spacing: 10
                VNIcon {
                    Layout.alignment: Qt.AlignTop
                    name: block.icons[cell.modelData.key] || "info"
                    size: 18
                    color: Qt.alpha(block.VN.ink, 0.7)
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        text: cell.modelData.label
                        textFormat: Text.PlainText
                        font.pixelSize: block.VN.small.pixelSize
                        color: Qt.alpha(block.VN.ink, 0.7)
                    }
                    TextEdit {
                        objectName: "asset-tracker-value-" + cell.modelData.key
                        Layout.fillWidth: true
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        text: cell.modelData.value
                        color: block.VN.ink
                    }
                }
            }
        }
    }
}
