import QtQuick
import Vantorel.LiveMapHistoryReplay

// Amber marks of the records that match the event filters, over the replay slider's span; a
// tap picks the record nearest to the tapped time.
Item {
    id: strip
    objectName: "history-event-timeline"

    required property HistoryEventStripState events

    implicitHeight: 20
    Accessible.role: Accessible.Graphic
    Accessible.name: strip.events.accessibleName

    Repeater {
        model: strip.events.marks
        delegate: Rectangle {
            required property var modelData
            x: modelData * strip.width - 1
            y: 4
            width: 2
            height: strip.height - 8
            color: "#FFCF56"
        }
    }
    TapHandler {
        enabled: strip.events.tappable
        onTapped: (point) => strip.events.tap(point.position.x, strip.width)
    }
}
