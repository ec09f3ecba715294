import QtQuick
import Vantorel.Theme
import Vantorel.LiveMapHistory

// What the asset is, what the loaded history holds and where the selected record was.
// Every value is platform data, so each text is plain.
Item {
    id: view

    required property var screen

    objectName: "history-asset-details"

    HistoryAssetDetailsPanel {
        id: panel

        screen: view.screen
    }

    component Heading: Text {
        width: content.width
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "white"
        font.pixelSize: 16
        font.weight: Font.DemiBold
    }
    component Hint: Text {
        width: content.width
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#CCFFFFFF"
        font.pixelSize: 12
        lineHeight: 1.45
    }

    Flickable {
        anchors.fill: parent
        contentHeight: content.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content

            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12

            Heading { text: "Asset details" }
            HistoryFieldCard {
                objectName: "history-asset-details-asset"
                width: content.width
                rows: panel.assetModel
            }
            Heading { text: "Selected history" }
            HistoryFieldCard {
                objectName: "history-asset-details-history"
                width: content.width
                rows: panel.historyModel
            }
            Hint {
                objectName: "history-asset-details-select"
                visible: !panel.hasRecord
                text: "Select a record or use Replay to inspect a location."
            }
            Heading {
                visible: panel.hasRecord
                text: "Selected location"
            }
            HistoryFieldCard {
                objectName: "history-asset-details-location"
                visible: panel.hasRecord
                width: content.width
                rows: panel.locationModel
            }
            Hint {
                text: "Asset details describe the asset. Readings below and in the other tabs come from the selected history range."
            }
        }
    }
}
