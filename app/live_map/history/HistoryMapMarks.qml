import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapHistory

// The markers over the history map's lines (first and last location, selected position,
// speeding peaks, refuels), the refuel and speeding detail cards at its top left and the fit
// button at its top right. The report place's pin lies between the route and the speeding lines
// and points, which the map's raised lines draw. What shows, where and with which text is the
// state's; this only places and styles it.
Item {
    id: root

    required property MapView map
    required property HistoryMapMarksState marks

    anchors.fill: parent

    MapRaisedLines {
        map: root.map
        anchors.fill: parent
        z: 1
    }
    Repeater {
        model: root.marks.marks
        delegate: HistoryMapMarkItem {
            id: mark

            required property string key
            required property string kind
            required property string toolTip
            required property string accessibleName
            required property color colour
            readonly property bool pin: kind === "selected" || kind === "report"
            readonly property bool refuel: kind === "refuel"
            readonly property bool peak: kind === "peak"
            // Peaks and refuels take taps; the route's markers leave them to the map.
            readonly property bool tappable: refuel || peak

            objectName: key
            // The item follows the camera itself: a moving camera runs no binding here.
            map: root.map
            z: kind === "report" ? 0 : 2
            width: pin ? 48 : refuel || peak ? 36 : 30
            height: width
            // A pin's tip sits on the place; a disc is centred on it.
            anchorX: pin ? 24 : width / 2
            anchorY: pin ? 42.3 : height / 2
            Accessible.role: tappable ? Accessible.Button : Accessible.Graphic
            Accessible.name: accessibleName
            Accessible.onPressAction: if (mark.tappable) root.marks.tapMark(mark.key)

            VNIcon {
                visible: mark.pin
                anchors.centerIn: parent
                name: "location_on"
                size: 44
                color: "#FFD700"
            }
            Rectangle {
                visible: !mark.pin
                anchors.fill: parent
                radius: width / 2
                color: mark.peak ? mark.colour : mark.refuel ? "#28A745"
                    : mark.kind === "first" ? "#1E8449" : "#C0392B"
                border { color: "white"; width: 2 }

                VNIcon {
                    anchors.centerIn: parent
                    name: mark.peak ? "speed" : mark.refuel ? "local_gas_station"
                        : mark.kind === "first" ? "trip_origin" : "flag"
                    size: mark.peak ? 21 : mark.refuel ? 20 : 18
                    // A peak's fill is its band's colour, light for a minor one: the glyph takes
                    // the colour that reads on it.
                    color: mark.peak ? mark.VN.onColour(mark.colour) : "white"
                }
            }
            HoverHandler {
                id: markHover

                cursorShape: mark.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
            MouseArea {
                anchors.fill: parent
                enabled: mark.tappable
                onClicked: root.marks.tapMark(mark.key)
            }
            HistoryToolTip {
                visible: markHover.hovered && mark.toolTip !== ""
                text: mark.toolTip
            }
        }
    }

    // The fit button takes the whole press, so a tap on it is never a tap on the map below.
    Rectangle {
        id: fitButton

        objectName: "history-fit-route"
        readonly property string tip: root.marks.fitToolTip
        readonly property bool enabled_: root.marks.fitEnabled

        z: 2
        anchors { top: parent.top; right: parent.right; margins: 8 }
        width: 44
        height: 44
        radius: 16
        color: fitArea.containsMouse && enabled_ ? "#F0303A43" : "#E620262D"
        opacity: enabled_ ? 1 : 0.5
        Accessible.role: Accessible.Button
        Accessible.name: tip
        Accessible.onPressAction: if (fitButton.enabled_) root.marks.fitRoute()

        VNIcon {
            anchors.centerIn: parent
            name: "fit_screen"
            size: 22
            color: "white"
        }
        MouseArea {
            id: fitArea

            anchors.fill: parent
            hoverEnabled: true
            onClicked: if (fitButton.enabled_) root.marks.fitRoute()
        }
        HistoryToolTip {
            visible: fitArea.containsMouse
            text: fitButton.tip
        }
    }

    // The detail cards' area: they scroll when taller than it.
    Flickable {
        id: cardArea

        readonly property bool speeding: root.marks.speedingCardShown

        objectName: speeding ? "history-speeding-details" : "history-refuel-details"
        z: 2
        visible: speeding || root.marks.refuelCardShown
        x: 12
        y: 12
        width: Math.min(290, root.width - 12 - 64)
        height: Math.min(card.height, root.height - 12 - 48)
        contentHeight: card.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: card.height > cardArea.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

        Rectangle {
            id: card

            width: cardArea.width
            height: column.implicitHeight + 20
            radius: 12
            color: "#E620262D"
            border.color: "#33FFFFFF"

            Column {
                id: column

                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
                spacing: 6

                Row {
                    width: parent.width
                    spacing: 8

                    VNIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: cardArea.speeding ? "speed" : "local_gas_station"
                        size: 22
                        color: cardArea.speeding ? root.marks.speedingColour : "#28A745"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 22 - 36 - 16
                        text: cardArea.speeding ? "Speeding" : "Refuel"
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    HistoryIconButton {
                        objectName: cardArea.speeding ? "history-speeding-close-details" : "history-refuel-close-details"
                        icon: "close"
                        tip: cardArea.speeding ? "Close speeding details" : "Close refuel details"
                        onClicked: cardArea.speeding ? root.marks.closeSpeeding() : root.marks.closeRefuel()
                    }
                }
                Repeater {
                    model: cardArea.speeding ? root.marks.speedingLines
                        : [root.marks.refuelTime, root.marks.refuelLevels, root.marks.refuelAdded]
                    delegate: Text {
                        required property string modelData
                        required property int index

                        objectName: (cardArea.speeding ? "history-speeding-line-" : "history-refuel-line-") + index
                        width: column.width
                        text: modelData
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: index === 2 && !cardArea.speeding ? "white" : "#DDFFFFFF"
                        font.pixelSize: 13
                        font.weight: index === 2 && !cardArea.speeding ? Font.DemiBold : Font.Normal
                    }
                }
            }
        }
    }
}
