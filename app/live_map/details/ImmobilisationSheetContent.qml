import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.LiveMapDetails

// The immobilisation sheet's body: title with refresh and close, the asset, progress, notices,
// the two status fields and the command log. Built from the controller on every change.
ColumnLayout {
    id: body

    required property ImmobilisationController controller

    objectName: "immobilisation-sheet-body"
    spacing: 0

    component StatusField: ColumnLayout {
        property string label
        property string value
        property bool compact: false
        spacing: 3
        Text {
            text: parent.label
            textFormat: Text.PlainText
            font.pixelSize: body.VN.small.pixelSize
            color: Qt.alpha(body.VN.ink, 0.7)
        }
        Text {
            Layout.fillWidth: true
            text: parent.value === "" ? "Unknown" : parent.value
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: parent.compact ? body.VN.body.pixelSize : 16
            font.weight: parent.compact ? Font.Normal : Font.DemiBold
            color: body.VN.ink
        }
    }

    component Notice: RowLayout {
        property string text
        property bool isError: false
        spacing: 10
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
        VNIcon {
            Layout.alignment: Qt.AlignTop
            name: parent.isError ? "warning" : "check_circle"
            size: 20
            color: parent.isError ? "#FFCF56" : body.VN.accent
        }
        Text {
            Layout.fillWidth: true
            text: parent.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: body.VN.ink
        }
    }

    Item { Layout.fillWidth: true; implicitHeight: 0 }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 22
        Layout.rightMargin: 22
        Layout.bottomMargin: 20
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: "Immobilisation"
                textFormat: Text.PlainText
                font.pixelSize: 22
                color: body.VN.ink
            }
            ToolButton {
                objectName: "immobilisation-refresh"
                enabled: !body.controller.loading
                contentItem: VNIcon { name: "refresh"; size: 22; color: body.VN.ink }
                ToolTip.text: "Refresh immobilisation status"
                ToolTip.visible: hovered
                Accessible.name: "Refresh immobilisation status"
                onClicked: body.controller.refresh()
            }
            ToolButton {
                objectName: "immobilisation-close"
                contentItem: VNIcon { name: "close"; size: 22; color: body.VN.ink }
                ToolTip.text: "Close immobilisation"
                ToolTip.visible: hovered
                Accessible.name: "Close immobilisation"
                onClicked: body.Navigation.route.pop()
            }
        }
        Text {
            objectName: "immobilisation-asset"
            Layout.fillWidth: true
            text: body.controller.assetReference
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: body.VN.ink
        }
        Text {
            visible: body.controller.assetName !== "" && body.controller.assetName !== body.controller.assetReference
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: body.controller.assetName
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Qt.alpha(body.VN.ink, 0.7)
        }
        Item { implicitHeight: 20 }
        ProgressBar {
            objectName: "immobilisation-progress"
            visible: body.controller.loading
            indeterminate: true
            Layout.fillWidth: true
            Layout.bottomMargin: 16
            Accessible.name: "Loading immobilisation"
        }
        Notice {
            objectName: "immobilisation-error"
            visible: body.controller.error !== ""
            Layout.fillWidth: true
            Layout.bottomMargin: 16
            text: body.controller.error
            isError: true
        }
        Notice {
            objectName: "immobilisation-notice"
            visible: body.controller.notice !== ""
            Layout.fillWidth: true
            Layout.bottomMargin: 16
            text: body.controller.notice
            isError: body.controller.commandFailed
        }
        StatusField {
            objectName: "immobilisation-status"
            Layout.fillWidth: true
            label: "Asset status"
            value: body.controller.assetStatus
        }
        StatusField {
            objectName: "immobilisation-last-command"
            Layout.fillWidth: true
            Layout.topMargin: 16
            label: "Last command"
            value: body.controller.lastCommand
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 14
            text: "Refresh to see current asset status changes."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: body.VN.small.pixelSize
            color: Qt.alpha(body.VN.ink, 0.7)
        }
        Text {
            Layout.topMargin: 24
            Layout.bottomMargin: 10
            text: "Command logs"
            textFormat: Text.PlainText
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: body.VN.ink
        }
        Text {
            objectName: "immobilisation-no-logs"
            visible: body.controller.logRows.length === 0
            text: "There are no command logs for this asset."
            textFormat: Text.PlainText
            color: Qt.alpha(body.VN.ink, 0.7)
        }
        Repeater {
            model: body.controller.logRows
            delegate: ColumnLayout {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                spacing: 5
                Rectangle {
                    visible: index > 0
                    Layout.fillWidth: true
                    Layout.topMargin: 11
                    Layout.bottomMargin: 12
                    height: 1
                    color: body.VN.border
                }
                Repeater {
                    model: modelData
                    delegate: StatusField {
                        required property var modelData
                        Layout.fillWidth: true
                        compact: true
                        label: modelData.label
                        value: modelData.value
                    }
                }
            }
        }
    }
}
