import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapCanvas

// The "Geofence alerts" list: a card per alert with Edit (or Details) and Delete, Refresh and
// New alert. Names and addresses are the platform's: plain text.
Item {
    id: dialog
    objectName: "map-alerts-dialog"

    required property QtObject alerts
    property color ink: "white"

    implicitWidth: 680
    implicitHeight: content.implicitHeight + 32

    Popup {
        id: confirm
        objectName: "geofence-alert-delete-confirm"
        property string alertId: ""
        anchors.centerIn: parent
        modal: true
        padding: 20
        width: Math.min(420, dialog.width - 40)
        background: Rectangle { color: "#263238"; radius: 12 }
        contentItem: ColumnLayout {
            spacing: 12
            Text {
                text: "Delete geofence alert?"
                textFormat: Text.PlainText
                color: dialog.ink
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
            Text {
                Layout.fillWidth: true
                text: confirm.alertId === "" ? "" : dialog.alerts.deleteMessage(confirm.alertId)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: dialog.ink
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button {
                    objectName: "geofence-alert-delete-cancel"
                    text: "Cancel"
                    onClicked: confirm.close()
                }
                Button {
                    objectName: "geofence-alert-delete-confirm-button"
                    contentItem: Text { text: "Delete"; textFormat: Text.PlainText; color: "white" }
                    background: Rectangle { color: "#C0392B"; radius: 6 }
                    onClicked: {
                        dialog.alerts.confirmDelete(confirm.alertId)
                        confirm.close()
                    }
                }
            }
        }
    }

    ColumnLayout {
        id: content
        x: 16
        y: 16
        width: dialog.width - 32
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: "Geofence alerts"
                textFormat: Text.PlainText
                color: dialog.ink
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
            ToolButton {
                objectName: "map-alerts-close"
                Accessible.name: "Close"
                contentItem: VNIcon { name: "close"; size: 22; color: dialog.ink }
                onClicked: dialog.alerts.close()
                MapPlainToolTip { text: "Close"; shown: parent.hovered }
            }
        }
        ProgressBar {
            visible: dialog.alerts.busy
            Layout.fillWidth: true
            indeterminate: true
        }
        Text {
            visible: dialog.alerts.error !== ""
            Layout.fillWidth: true
            text: dialog.alerts.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FF8A80"
        }
        Text {
            visible: dialog.alerts.empty
            text: "No geofence alerts found."
            textFormat: Text.PlainText
            color: dialog.ink
        }
        Flickable {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(cards.implicitHeight, 460)
            contentHeight: cards.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: cards
                width: parent.width
                spacing: 8
                Repeater {
                    model: dialog.alerts.rows
                    delegate: Rectangle {
                        id: card
                        required property var modelData
                        objectName: "geofence-alert-card-" + modelData.id
                        width: cards.width
                        height: cardColumn.implicitHeight + 20
                        radius: 10
                        color: Qt.rgba(1, 1, 1, 0.08)
                        Column {
                            id: cardColumn
                            x: 12
                            y: 10
                            width: parent.width - 24
                            spacing: 4
                            Text {
                                width: parent.width
                                text: card.modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: dialog.ink
                                font.pixelSize: 16
                                font.weight: Font.DemiBold
                            }
                            Text {
                                text: card.modelData.zones
                                textFormat: Text.PlainText
                                color: dialog.ink
                                opacity: 0.8
                            }
                            Text {
                                visible: card.modelData.recipients !== ""
                                width: parent.width
                                text: card.modelData.recipients
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: dialog.ink
                                opacity: 0.8
                            }
                            Row {
                                spacing: 8
                                Button {
                                    objectName: "geofence-alert-edit-" + card.modelData.id
                                    text: card.modelData.editLabel
                                    enabled: !dialog.alerts.busy
                                    onClicked: dialog.alerts.edit(card.modelData.id)
                                }
                                Button {
                                    objectName: "geofence-alert-delete-" + card.modelData.id
                                    visible: dialog.alerts.canManage
                                    text: "Delete"
                                    enabled: !dialog.alerts.busy
                                    onClicked: {
                                        confirm.alertId = card.modelData.id
                                        confirm.open()
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
        Flow {
            Layout.fillWidth: true
            layoutDirection: Qt.RightToLeft
            spacing: 8
            Button {
                objectName: "geofence-alert-new"
                visible: dialog.alerts.canManage
                text: "New alert"
                enabled: !dialog.alerts.busy
                onClicked: dialog.alerts.createNew()
            }
            Button {
                objectName: "map-alerts-refresh"
                text: "Refresh"
                enabled: !dialog.alerts.busy
                onClicked: dialog.alerts.refresh()
            }
        }
    }
}
