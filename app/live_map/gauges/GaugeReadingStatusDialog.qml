import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.LiveMapGauges

// "Reading status": the feed, the tracker and the displayed CAN readings with full timestamps.
Item {
    id: dialog

    required property QtObject panel
    readonly property var details: panel.status

    objectName: "gauges-status-details"

    component Detail: ColumnLayout {
        property string title
        property string value
        Layout.fillWidth: true
        spacing: 3
        Text {
            text: parent.title
            textFormat: Text.PlainText
            font.pixelSize: dialog.VN.small.pixelSize
            font.weight: Font.Medium
            color: dialog.VN.muted
        }
        Text {
            Layout.fillWidth: true
            text: parent.value
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: dialog.VN.body.pixelSize
            color: dialog.VN.ink
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 460)
        height: Math.min(parent.height - 48, column.implicitHeight + 40)
        radius: 14
        color: dialog.VN.surface
        border.color: dialog.VN.border

        Flickable {
            anchors.fill: parent
            anchors.margins: 20
            contentHeight: column.implicitHeight
            clip: true
            ColumnLayout {
                id: column
                width: parent.width
                spacing: 12
                Text {
                    text: "Reading status"
                    textFormat: Text.PlainText
                    font.pixelSize: dialog.VN.heading.pixelSize
                    font.weight: Font.DemiBold
                    color: dialog.VN.ink
                }
                Text {
                    objectName: "gauges-status-feed"
                    Layout.fillWidth: true
                    text: dialog.details.feedDescription
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: dialog.VN.ink
                }
                Text {
                    Layout.fillWidth: true
                    text: "Connection describes the live CAN feed, not when the tracker or readings last reported."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: dialog.VN.small.pixelSize
                    color: dialog.VN.muted
                }
                Text {
                    Layout.fillWidth: true
                    text: "Cards retain the last available readings with their recorded ages. Use Customise gauges to choose and pin the readings you need."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: dialog.VN.small.pixelSize
                    color: dialog.VN.muted
                }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: dialog.VN.border }
                Detail { title: "Tracker received"; value: dialog.details.tracker }
                Detail { objectName: "gauges-status-can"; title: "Displayed CAN readings"; value: dialog.details.canDescription }
                Detail {
                    objectName: "gauges-status-retained"
                    visible: dialog.details.retained !== ""
                    title: "Retained readings"
                    value: dialog.details.retained
                }
                Detail {
                    objectName: "gauges-status-unavailable"
                    visible: dialog.details.unavailable !== ""
                    title: "Unavailable readings"
                    value: dialog.details.unavailable
                }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: dialog.VN.border }
                Detail { title: "Latest CAN message recorded"; value: dialog.details.lastCanRecorded }
                Detail { title: "Latest CAN message received"; value: dialog.details.lastCanReceived }
                Detail { title: "CAN delivery delay"; value: dialog.details.deliveryDelay }
                Button {
                    objectName: "gauges-status-close"
                    Layout.alignment: Qt.AlignRight
                    flat: true
                    text: "Close"
                    onClicked: dialog.Navigation.route.pop(null)
                }
            }
        }
    }
}
