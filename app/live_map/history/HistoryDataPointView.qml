import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistory

// The selected record's summary and tracker fields, or the hint to select one.
Item {
    id: view

    required property var screen

    objectName: "history-data-point"

    HistoryDataPointPanel {
        id: panel

        screen: view.screen
    }

    Text {
        objectName: "history-data-point-empty"
        visible: !panel.hasRecord
        anchors { fill: parent; margins: 24 }
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: "Select a data row, a chart location, or a time on the replay timeline."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#99FFFFFF"
        font.pixelSize: 14
    }

    Flickable {
        visible: panel.hasRecord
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

            Text {
                text: "Selected data point"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            HistoryFieldCard {
                objectName: "history-data-point-summary"
                width: content.width
                rows: panel.summaryModel
            }
            Text {
                text: "Tracker fields"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            HistoryFieldCard {
                objectName: "history-data-point-fields"
                width: content.width
                rows: panel.trackerFieldsModel
            }
        }
    }
}
