import QtQuick
import Vantorel.Theme
import Vantorel.LiveMapHistoryTrips

// The gauges as they stood at the panel time: a tile per reading, the time they are read at and
// what the readings mean while parked.
Flickable {
    id: view

    required property HistoryGaugesPanel gauges

    objectName: "history-gauges"
    clip: true
    contentHeight: column.implicitHeight + 32
    boundsBehavior: Flickable.StopAtBounds

    component Hint: Text {
        width: column.width
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: view.VN.mutedOnCard
        font.pixelSize: 12
        lineHeight: 1.45
    }

    // The theme's card, so its ink reads on the screen's dark glass in either theme; its muted
    // hints reach 4.5:1 on the card, not on the page's grey.
    Rectangle {
        width: view.width
        height: Math.max(view.height, view.contentHeight)
        radius: 8
        color: view.VN.cardColour
    }

    Column {
        id: column

        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 12

        Text {
            width: parent.width
            text: "Gauges"
            textFormat: Text.PlainText
            color: view.VN.ink
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        Hint { objectName: "history-gauges-empty"; visible: text !== ""; text: view.gauges.emptyText; horizontalAlignment: Text.AlignHCenter }
        Hint { objectName: "history-gauges-hint"; visible: text !== ""; text: view.gauges.hint }
        Hint { objectName: "history-gauges-none"; visible: text !== ""; text: view.gauges.noGaugesText }
        Flow {
            width: parent.width
            spacing: 10

            Repeater {
                model: view.gauges.tiles

                Rectangle {
                    required property var modelData

                    objectName: "history-gauge-" + modelData.key
                    width: Math.max(150, (column.width - 20) / 3)
                    height: tileColumn.implicitHeight + 20
                    radius: 8
                    color: view.VN.cardColour
                    border.width: 1
                    border.color: modelData.warning ? "#FFB9770E" : view.VN.border

                    Column {
                        id: tileColumn
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
                        spacing: 4
                        Text {
                            width: parent.width
                            text: modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: view.VN.mutedOnCard
                            font.pixelSize: 12
                        }
                        Text {
                            width: parent.width
                            text: modelData.reading
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: modelData.warning ? "#FFB9770E" : view.VN.ink
                            font.pixelSize: 20
                            font.weight: Font.DemiBold
                        }
                        Text {
                            width: parent.width
                            text: modelData.footer
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: view.VN.mutedOnCard
                            font.pixelSize: 11
                        }
                    }
                }
            }
        }
        Hint { visible: view.gauges.emptyText === ""; text: view.gauges.footnote }
    }
}
