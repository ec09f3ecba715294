import QtQuick
import Vantorel.Theme
import Vantorel.LiveMapHistoryTrips

// The speeding and driver behaviour reports: one list of rows the state builds. Platform texts
// (names, labels, messages) are data, so every text is plain.
Item {
    id: panel

    required property HistoryReportPanelState panelState

    objectName: "history-report"

    // The theme's card behind the view, as the gauges have it: its ink and muted texts read on
    // it in either theme, where on the screen's dark frame the light theme's ink would not.
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: panel.VN.cardColour
    }

    component Label: Text {
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: panel.VN.ink
        font.pixelSize: panel.VN.body.pixelSize
    }

    component Band: Row {
        id: band

        required property var chip

        spacing: 6
        Accessible.role: Accessible.StaticText
        Accessible.name: "Speeding severity: " + chip.name

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            color: band.chip.colour
        }
        Text {
            text: band.chip.name
            textFormat: Text.PlainText
            color: panel.VN.mutedOnCard
            font.pixelSize: 12
        }
    }

    ListView {
        id: list

        objectName: "history-report-list"
        anchors.fill: parent
        anchors.margins: 12
        clip: true
        spacing: 8
        model: panel.panelState.items

        delegate: Item {
            id: row

            required property var modelData

            objectName: modelData.key
            width: list.width
            height: Math.max(loader.item ? loader.item.implicitHeight : 0, 1)

            Loader {
                id: loader
                width: parent.width
                sourceComponent: {
                    switch (row.modelData.kind) {
                    case "heading": return headingRow
                    case "hint": return hintRow
                    case "empty": return hintRow
                    case "progress": return progressRow
                    case "button": return buttonRow
                    case "link": return buttonRow
                    case "fields": return fieldsRow
                    case "bands": return bandsRow
                    case "trip": return tripRow
                    default: return tileRow
                    }
                }
                property var entry: row.modelData
            }
        }
    }

    Component {
        id: headingRow

        Label {
            text: parent.entry.text
            font.pixelSize: panel.VN.heading.pixelSize
            font.weight: panel.VN.heading.weight
            topPadding: 4
        }
    }

    Component {
        id: hintRow

        Label {
            text: parent.entry.text
            color: panel.VN.mutedOnCard
            horizontalAlignment: parent.entry.kind === "empty" ? Text.AlignHCenter : Text.AlignLeft
            topPadding: parent.entry.kind === "empty" ? 24 : 0
        }
    }

    Component {
        id: progressRow

        Item {
            implicitHeight: 4

            Rectangle { anchors.fill: parent; radius: 2; color: panel.VN.border }
            Rectangle {
                id: bar
                width: parent.width / 3
                height: parent.height
                radius: 2
                color: panel.VN.accentText
                NumberAnimation on x {
                    from: 0; to: list.width * 2 / 3; duration: 1200
                    loops: Animation.Infinite
                }
            }
        }
    }

    Component {
        id: buttonRow

        Item {
            id: button

            readonly property var entry: parent.entry
            readonly property bool outlined: entry.kind === "button"

            implicitHeight: 34

            Rectangle {
                objectName: button.entry.key + "-button"
                width: buttonText.implicitWidth + 28
                height: 32
                radius: 16
                color: "transparent"
                border.width: button.outlined ? 1 : 0
                border.color: panel.VN.border
                Accessible.role: Accessible.Button
                Accessible.name: button.entry.text
                Accessible.onPressAction: panel.panelState.activate(button.entry.index)

                Row {
                    id: buttonText
                    anchors.centerIn: parent
                    spacing: 6

                    VNIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: button.entry.icon
                        size: button.outlined ? 18 : 16
                        color: panel.VN.accentText
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: button.entry.text
                        textFormat: Text.PlainText
                        color: panel.VN.accentText
                        font.pixelSize: panel.VN.body.pixelSize
                    }
                }
                TapHandler { onTapped: panel.panelState.activate(button.entry.index) }
            }
        }
    }

    Component {
        id: fieldsRow

        Rectangle {
            readonly property var entry: parent.entry

            implicitHeight: fieldColumn.implicitHeight + 20
            radius: 8
            color: panel.VN.cardColour
            border.width: 1
            border.color: panel.VN.border

            Column {
                id: fieldColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
                spacing: 4

                Repeater {
                    model: parent.parent.entry.rows

                    Row {
                        required property var modelData
                        width: fieldColumn.width
                        spacing: 8

                        Label {
                            width: parent.width * 0.45
                            text: modelData.label
                            color: panel.VN.mutedOnCard
                        }
                        Label {
                            width: parent.width * 0.55 - 8
                            text: modelData.value
                        }
                    }
                }
            }
        }
    }

    Component {
        id: bandsRow

        Flow {
            readonly property var entry: parent.entry

            spacing: 16
            Repeater {
                model: parent.entry.bands
                Band { required property var modelData; chip: modelData }
            }
        }
    }

    Component {
        id: tripRow

        Rectangle {
            id: trip

            readonly property var entry: parent.entry

            implicitHeight: tripColumn.implicitHeight + 20
            radius: 8
            color: panel.VN.cardColour
            border.width: 1
            border.color: panel.VN.border
            Accessible.role: Accessible.Button
            Accessible.name: entry.title
            Accessible.onPressAction: panel.panelState.toggleTrip(trip.entry.identity)

            Column {
                id: tripColumn
                anchors { left: parent.left; right: arrow.left; top: parent.top; margins: 10 }
                spacing: 2

                Label { width: parent.width; text: trip.entry.title; font.weight: Font.DemiBold }
                Label { width: parent.width; text: trip.entry.subtitle }
            }
            VNIcon {
                id: arrow
                anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                name: trip.entry.expanded ? "expand_less" : "expand_more"
                color: panel.VN.ink
            }
            TapHandler { onTapped: panel.panelState.toggleTrip(trip.entry.identity) }
        }
    }

    Component {
        id: tileRow

        Item {
            id: tile

            readonly property var entry: parent.entry

            implicitHeight: tileColumn.implicitHeight + 12
            Accessible.role: Accessible.Button
            Accessible.name: entry.title
            Accessible.onPressAction: panel.panelState.activate(tile.entry.index)

            Column {
                id: tileColumn
                anchors { left: parent.left; right: pin.left; top: parent.top; leftMargin: 4; topMargin: 6 }
                spacing: 4

                Label { width: parent.width; text: tile.entry.title }
                Label {
                    width: parent.width
                    text: tile.entry.subtitle
                    color: panel.VN.mutedOnCard
                    font.pixelSize: panel.VN.small.pixelSize
                }
                Loader {
                    active: tile.entry.band !== undefined
                    sourceComponent: Band { chip: tile.entry.band }
                }
            }
            VNIcon {
                id: pin
                objectName: tile.entry.key + "-pin"
                anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
                visible: tile.entry.linked
                width: visible ? 18 : 0
                name: "place"
                size: 18
                color: panel.VN.accentText
            }
            TapHandler {
                enabled: tile.entry.linked
                onTapped: panel.panelState.activate(tile.entry.index)
            }
        }
    }
}
