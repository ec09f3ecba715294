import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapActivity

// The activity tab: the asset's timeline over today, 7 days or picked dates, grouped by day; a
// row with an action opens the history at its time or the recorded pre-start.
ColumnLayout {
    id: panel

    required property NativeAssetActivityPanelState activity

    objectName: "asset-activity-panel"
    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        VNIcon { name: "event"; size: 18; color: panel.VN.muted }
        Text {
            objectName: "asset-activity-caption"
            Layout.fillWidth: true
            text: panel.activity.caption
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: panel.VN.small.pixelSize
            color: panel.VN.muted
        }
        Button {
            objectName: "asset-activity-refresh"
            flat: true
            text: "Refresh"
            onClicked: panel.activity.refresh()
        }
    }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        Button {
            objectName: "asset-activity-today"
            flat: true
            checked: panel.activity.presetDays === 1
            text: "Today"
            onClicked: panel.activity.preset(1)
        }
        Button {
            objectName: "asset-activity-7"
            flat: true
            checked: panel.activity.presetDays === 7
            text: "7 days"
            onClicked: panel.activity.preset(7)
        }
        Button {
            objectName: "asset-activity-date-range"
            flat: true
            checked: panel.activity.presetDays === 0
            text: "Dates"
            onClicked: panel.activity.chooseDates()
        }
    }
    Flickable {
        objectName: "asset-activity-type"
        Layout.fillWidth: true
        implicitHeight: kinds.implicitHeight
        contentWidth: kinds.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: kinds
            spacing: 6
            Repeater {
                model: panel.activity.kindPills
                Button {
                    required property var modelData
                    objectName: "asset-activity-type-" + modelData.name
                    flat: true
                    checked: modelData.selected
                    text: modelData.text
                    onClicked: panel.activity.chooseKind(modelData.name)
                }
            }
        }
    }
    BusyIndicator {
        objectName: "asset-activity-loading"
        visible: panel.activity.loading && !panel.activity.feedShown
        running: visible
        Accessible.name: "Loading asset activity"
        Layout.alignment: Qt.AlignHCenter
    }
    Text {
        objectName: "asset-activity-error"
        visible: text !== ""
        Layout.fillWidth: true
        text: panel.activity.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: panel.VN.body.pixelSize
        color: panel.VN.ink
    }
    Repeater {
        model: panel.activity.notices
        Text {
            required property string modelData
            Layout.fillWidth: true
            text: modelData
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: panel.VN.small.pixelSize
            color: panel.VN.muted
        }
    }
    Button {
        objectName: "asset-activity-retry"
        visible: panel.activity.error !== "" || panel.activity.notices.length > 0
        flat: true
        text: "Retry activity"
        onClicked: panel.activity.retry()
    }
    Text {
        objectName: "asset-activity-empty"
        visible: text !== ""
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: panel.activity.emptyText
        textFormat: Text.PlainText
        font.pixelSize: panel.VN.body.pixelSize
        color: panel.VN.muted
    }
    Repeater {
        model: panel.activity.rows
        ColumnLayout {
            id: row
            required property var modelData
            Layout.fillWidth: true
            spacing: 4
            Text {
                visible: row.modelData.day !== ""
                text: row.modelData.day
                textFormat: Text.PlainText
                font.pixelSize: panel.VN.small.pixelSize
                font.weight: Font.Bold
                color: panel.VN.muted
            }
            ItemDelegate {
                objectName: "asset-activity-item-" + row.modelData.id
                Layout.fillWidth: true
                enabled: row.modelData.actionable
                onClicked: panel.activity.activate(row.modelData.index)
                contentItem: RowLayout {
                    spacing: 8
                    Text {
                        Layout.preferredWidth: 50
                        Layout.alignment: Qt.AlignTop
                        text: row.modelData.clock
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: Font.Bold
                        color: panel.VN.ink
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: row.modelData.title
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: panel.VN.body.pixelSize
                            font.weight: Font.DemiBold
                            color: panel.VN.ink
                        }
                        Text {
                            Layout.fillWidth: true
                            text: row.modelData.times
                            textFormat: Text.PlainText
                            font.pixelSize: panel.VN.small.pixelSize
                            color: panel.VN.muted
                        }
                        Text {
                            visible: text !== ""
                            Layout.fillWidth: true
                            text: row.modelData.subtitle
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: panel.VN.small.pixelSize
                            color: panel.VN.muted
                        }
                    }
                    VNIcon {
                        visible: row.modelData.actionable
                        name: "chevron_right"
                        size: 18
                        color: panel.VN.muted
                    }
                }
            }
        }
    }
    AssetDateRangePopup {
        picker: panel.activity.picker
    }
}
