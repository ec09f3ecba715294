import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapDetails

// The selected asset's header: status, title and client line, its actions on one row when they
// fit beside the title (else wrapped under it), and the history button below. The state decides
// every action; this view only lays them out.
Item {
    id: header

    required property AssetDetailsController details
    // The user's text scale, which grows the title's room.
    property real textScale: 1

    objectName: "asset-details-header"
    implicitHeight: column.implicitHeight
    // The count is passed so the binding follows the actions: the immobiliser and share buttons
    // arrive after the header is laid out.
    readonly property bool oneRow: details.oneRow(width, textScale, details.actions.length)

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 4

        GridLayout {
            Layout.fillWidth: true
            columns: header.oneRow ? 2 : 1
            columnSpacing: 0
            rowSpacing: 4

            ColumnLayout {
                id: titleBlock
                objectName: "asset-details-title-block"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 4

                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    VNIcon {
                        visible: header.details.bluetoothOnly
                        name: "bluetooth"
                        size: 16
                        color: header.VN.accent
                        Accessible.ignored: false
                        Accessible.name: "Bluetooth unit"
                    }
                    Rectangle {
                        objectName: "asset-status-indicator"
                        visible: !header.details.bluetoothOnly
                        width: 12
                        height: 12
                        radius: 6
                        color: header.details.statusColour
                        Accessible.role: Accessible.StaticText
                        Accessible.name: "Status: " + header.details.statusLabel
                    }
                    Text {
                        objectName: "asset-details-title"
                        Layout.fillWidth: true
                        text: header.details.title
                        textFormat: Text.PlainText
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        font.pixelSize: header.VN.heading.pixelSize
                        font.weight: header.VN.heading.weight
                        color: header.VN.ink
                    }
                }
                Text {
                    objectName: "map-asset-client-" + header.details.assetId
                    visible: header.details.clientLine !== ""
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    text: header.details.clientLine
                    textFormat: Text.PlainText
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    font.pixelSize: header.VN.small.pixelSize
                    color: Qt.alpha(header.VN.ink, 0.7)
                }
            }

            Flow {
                id: actionsRow
                objectName: "asset-details-actions"
                Layout.alignment: header.oneRow ? Qt.AlignTop : (Qt.AlignTop | Qt.AlignRight)
                // Wrapped, the box is as wide as the buttons (each a square of the extent) up to
                // the header and sits at the end, so the actions keep their order left to right.
                Layout.preferredWidth: header.oneRow ? implicitWidth
                                                     : Math.min(header.width, header.details.actions.length * header.details.extent)
                spacing: 0

                Repeater {
                    model: header.details.actions
                    delegate: Loader {
                        required property var modelData
                        objectName: modelData.id === "movement" ? modelData.key : ""
                        sourceComponent: modelData.id === "movement" ? movementButton : iconButton
                        property var entry: modelData
                    }
                }
            }
        }

        Button {
            id: historyButton
            objectName: header.details.bluetoothOnly ? "asset-bluetooth-history" : "asset-trips-and-stops"
            Layout.fillWidth: true
            Layout.minimumHeight: header.details.extent
            flat: false
            text: header.details.bluetoothOnly ? "Bluetooth location history" : "Trips & stops"
            // Outlined on the header's own colour; the style's filled face took the accent's contrast.
            background: Rectangle {
                radius: 8
                color: historyButton.down ? Qt.alpha(header.VN.accentText, 0.12) : "transparent"
                border.width: 1
                border.color: historyButton.visualFocus ? header.VN.focusRing : header.VN.border
            }
            contentItem: RowLayout {
                spacing: 8
                Item { Layout.fillWidth: true }
                VNIcon {
                    name: header.details.bluetoothOnly ? "bluetooth_searching" : "route"
                    size: 18
                    color: header.VN.accentText
                }
                Text {
                    text: historyButton.text
                    textFormat: Text.PlainText
                    color: header.VN.ink
                    font.pixelSize: header.VN.body.pixelSize
                }
                Item { Layout.fillWidth: true }
            }
            onClicked: header.details.openHistoryBelowHeader()
        }
    }

    Component {
        id: iconButton
        ToolButton {
            id: actionButton
            readonly property var entry: parent ? parent.entry : ({})
            objectName: entry.key !== "" ? entry.key : "asset-action-" + entry.id
            implicitWidth: header.details.extent
            implicitHeight: header.details.extent
            padding: 0
            enabled: entry.enabled
            checkable: false
            checked: entry.selected && entry.id === "follow"
            ToolTip.text: entry.tooltip
            ToolTip.visible: hovered
            Accessible.name: entry.tooltip
            contentItem: VNIcon {
                name: actionButton.entry.icon ?? ""
                size: 22
                color: !actionButton.enabled ? header.VN.muted
                     : actionButton.entry.id === "favourite" && actionButton.entry.selected ? "#FFCF56"
                     : actionButton.entry.id === "follow" && actionButton.entry.selected ? header.VN.accent
                     : header.VN.ink
            }
            onClicked: header.details.trigger(entry.id)
        }
    }

    Component {
        id: movementButton
        RecentMovementMenu {
            menuState: header.details.movement
            size: header.details.extent
        }
    }
}
