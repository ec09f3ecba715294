import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.NativeHub

// Selection mode's card: what is loaded, acknowledged and selected, and the bulk buttons.
VNCard {
    id: card

    required property NativeInboxScreen screen
    property color accent: VN.accent
    property color primary: VN.accent

    readonly property int loaded: screen.items.count
    readonly property bool canBulk: !screen.bulkRunning && !screen.loading && !screen.loadingMore && !screen.anyPending
                                    && screen.selectedCount > 0

    objectName: "native-inbox-selection"
    implicitHeight: column.implicitHeight + topPadding + bottomPadding

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 8
        Text {
            objectName: "native-inbox-selection-loaded"
            Layout.fillWidth: true
            text: card.loaded + " loaded asset alerts · " + card.screen.items.acknowledgedCount + " acknowledged"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: card.VN.ink
            font.pixelSize: card.VN.body.pixelSize
        }
        Text {
            objectName: "native-inbox-selection-selected"
            Layout.fillWidth: true
            text: card.screen.selectedCount + " selected"
            textFormat: Text.PlainText
            color: card.VN.muted
            font.pixelSize: card.VN.small.pixelSize
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            VNTextButton {
                objectName: "native-inbox-select-all"
                enabled: !card.screen.bulkRunning
                text: "Select all " + card.loaded + " loaded alerts"
                ink: card.accent
                onClicked: card.screen.selectAllLoaded()
            }
            VNTextButton {
                objectName: "native-inbox-clear-selection"
                enabled: !card.screen.bulkRunning
                text: "Clear selection"
                ink: card.accent
                onClicked: card.screen.clearSelection()
            }
            VNTextButton {
                objectName: "native-inbox-acknowledge-selected"
                enabled: card.canBulk && card.screen.offersAcknowledge
                text: "Acknowledge selected"
                filled: true
                fill: card.primary
                onClicked: card.screen.acknowledgeSelected()
            }
            VNTextButton {
                objectName: "native-inbox-unacknowledge-selected"
                enabled: card.canBulk && card.screen.offersUnacknowledge
                text: "Unacknowledge selected"
                outlined: true
                ink: card.accent
                onClicked: card.screen.unacknowledgeSelected()
            }
        }
    }
}
