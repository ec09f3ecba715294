import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapCanvas

// The "Geofences" list: search, refresh, draw, and a card per circle with Show on map, Edit (or
// Details) and Delete. Names and sentences are the platform's: plain text.
Item {
    id: dialog
    objectName: "map-zones-dialog"

    required property QtObject zones
    property color ink: "white"

    implicitWidth: 680
    implicitHeight: content.implicitHeight + 32

    Popup {
        id: confirm
        objectName: "geofence-delete-confirm"
        property string zoneId: ""
        anchors.centerIn: parent
        modal: true
        padding: 20
        width: Math.min(420, dialog.width - 40)
        background: Rectangle { color: "#263238"; radius: 12 }
        contentItem: ColumnLayout {
            spacing: 12
            Text {
                text: "Delete geofence?"
                textFormat: Text.PlainText
                color: dialog.ink
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
            Text {
                Layout.fillWidth: true
                text: confirm.zoneId === "" ? "" : dialog.zones.deleteMessage(confirm.zoneId)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: dialog.ink
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button {
                    objectName: "geofence-delete-cancel"
                    text: "Cancel"
                    onClicked: confirm.close()
                }
                Button {
                    objectName: "geofence-delete-confirm-button"
                    contentItem: Text { text: "Delete"; textFormat: Text.PlainText; color: "white" }
                    background: Rectangle { color: "#C0392B"; radius: 6 }
                    onClicked: {
                        dialog.zones.confirmDelete(confirm.zoneId)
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
                text: "Geofences"
                textFormat: Text.PlainText
                color: dialog.ink
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
            ToolButton {
                objectName: "map-zones-close"
                Accessible.name: "Close"
                contentItem: VNIcon { name: "close"; size: 22; color: dialog.ink }
                onClicked: dialog.zones.close()
                MapPlainToolTip { text: "Close"; shown: parent.hovered }
            }
        }
        MapGlassField {
            objectName: "geofence-search"
            Layout.fillWidth: true
            placeholderText: "Search geofences"
            Accessible.name: "Search geofences"
            text: dialog.zones.query
            onTextEdited: dialog.zones.query = text
        }
        ProgressBar {
            visible: dialog.zones.busy
            Layout.fillWidth: true
            indeterminate: true
        }
        Text {
            objectName: "map-zones-error"
            visible: dialog.zones.error !== ""
            Layout.fillWidth: true
            text: dialog.zones.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FF8A80"
        }
        Text {
            visible: dialog.zones.empty
            text: "No geofences found."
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
                    model: dialog.zones.rows
                    delegate: Rectangle {
                        id: card
                        required property var modelData
                        objectName: "geofence-card-" + modelData.id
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
                                text: card.modelData.detail
                                textFormat: Text.PlainText
                                color: dialog.ink
                                opacity: 0.8
                            }
                            Text {
                                visible: card.modelData.client !== ""
                                text: card.modelData.client
                                textFormat: Text.PlainText
                                color: dialog.ink
                                opacity: 0.8
                            }
                            Text {
                                visible: card.modelData.linked !== ""
                                text: card.modelData.linked
                                textFormat: Text.PlainText
                                color: dialog.ink
                                opacity: 0.8
                            }
                            Row {
                                spacing: 8
                                Button {
                                    objectName: "geofence-show-" + card.modelData.id
                                    text: "Show on map"
                                    onClicked: dialog.zones.showOnMap(card.modelData.id)
                                }
                                Button {
                                    objectName: "geofence-edit-" + card.modelData.id
                                    text: card.modelData.editLabel
                                    enabled: !dialog.zones.busy
                                    onClicked: dialog.zones.edit(card.modelData.id)
                                }
                                Button {
                                    objectName: "geofence-delete-" + card.modelData.id
                                    visible: dialog.zones.canManage
                                    text: "Delete"
                                    enabled: !dialog.zones.busy
                                    onClicked: {
                                        confirm.zoneId = card.modelData.id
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
                objectName: "map-zones-draw"
                visible: dialog.zones.canManage
                text: "Draw new geofence"
                enabled: !dialog.zones.busy
                onClicked: dialog.zones.drawNew()
            }
            Button {
                objectName: "map-zones-refresh"
                text: "Refresh"
                enabled: !dialog.zones.busy
                onClicked: dialog.zones.refresh()
            }
        }
    }
}
