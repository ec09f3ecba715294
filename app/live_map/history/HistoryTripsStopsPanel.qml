import QtQuick
import Vantorel.Theme
import Vantorel.LiveMapHistoryTrips

// The trips-and-stops view: totals and switches, then the rows by local day, as a table when
// wide and as cards when narrow. Every text and choice comes from the state.
Item {
    id: panel

    required property HistoryTripsStopsPanelState panelState
    // Flexible table columns: activity, location, start, end, duration, distance.
    readonly property var columnShares: [1.4, 2.6, 1.0, 1.0, 1.1, 1.0]

    objectName: "history-trips-stops"
    onWidthChanged: panelState.availableWidth = width
    Component.onCompleted: panelState.availableWidth = width

    // The theme's card behind the view, as the gauges have it: its ink and muted texts read on
    // it in either theme, where on the screen's dark frame the light theme's ink would not.
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: panel.VN.cardColour
    }

    function cellWidth(index, total) {
        return total * columnShares[index] / 8.1
    }

    component Chip: Rectangle {
        id: chip

        required property string label
        property string tip: ""
        property bool selected: false
        signal activated()

        width: chipText.implicitWidth + 24
        height: 30
        radius: 15
        color: selected ? panel.VN.accent : "transparent"
        border.width: 1
        border.color: selected ? panel.VN.accent : panel.VN.border
        Accessible.role: Accessible.CheckBox
        Accessible.name: tip !== "" ? tip : label
        Accessible.checked: selected
        Accessible.onPressAction: chip.activated()

        Text {
            id: chipText
            anchors.centerIn: parent
            text: chip.label
            textFormat: Text.PlainText
            color: chip.selected ? panel.VN.onColour(panel.VN.accent) : panel.VN.ink
            font.pixelSize: panel.VN.small.pixelSize
        }
        TapHandler { onTapped: chip.activated() }
    }

    component TableRow: Row {
        id: tableRow

        required property var cells
        property bool bold: false
        property real total: width
        // The share of the first cell drawn here.
        property int offset: 0

        Repeater {
            model: tableRow.cells

            Text {
                required property int index
                required property var modelData

                width: panel.cellWidth(index + tableRow.offset, tableRow.total)
                padding: 6
                text: modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                verticalAlignment: Text.AlignVCenter
                color: panel.VN.ink
                font.bold: tableRow.bold
                font.pixelSize: panel.VN.body.pixelSize
            }
        }
    }

    ListView {
        id: list

        objectName: "history-trips-stops-list"
        anchors.fill: parent
        anchors.margins: 12
        clip: true
        spacing: 6
        model: panel.panelState.items

        header: Column {
            width: list.width
            spacing: 10
            bottomPadding: 10

            Flow {
                width: parent.width
                spacing: 8

                Repeater {
                    model: panel.panelState.stats

                    Rectangle {
                        required property var modelData

                        width: Math.min(240, Math.max(statLabel.implicitWidth, statValue.implicitWidth) + 24)
                        height: statColumn.implicitHeight + 16
                        radius: 8
                        color: "transparent"
                        border.width: 1
                        border.color: panel.VN.border

                        Column {
                            id: statColumn
                            anchors { fill: parent; margins: 8 }

                            Text {
                                id: statLabel
                                width: parent.width
                                text: modelData.label
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: panel.VN.mutedOnCard
                                font.pixelSize: panel.VN.small.pixelSize
                            }
                            Text {
                                id: statValue
                                width: parent.width
                                text: modelData.value
                                textFormat: Text.PlainText
                                color: panel.VN.ink
                                font.pixelSize: panel.VN.heading.pixelSize
                                font.weight: panel.VN.heading.weight
                            }
                        }
                    }
                }
            }

            Flow {
                width: parent.width
                spacing: 8

                Chip {
                    objectName: "history-trips-stops-only"
                    label: "Stops only"
                    selected: panel.panelState.stopsOnly
                    onActivated: panel.panelState.toggleStopsOnly()
                }
                Chip {
                    objectName: "history-trips-stops-km"
                    label: "km"
                    tip: "Kilometres"
                    selected: panel.panelState.useKilometres
                    onActivated: panel.panelState.chooseUnits(true)
                }
                Chip {
                    objectName: "history-trips-stops-mi"
                    label: "mi"
                    tip: "Miles"
                    selected: !panel.panelState.useKilometres
                    onActivated: panel.panelState.chooseUnits(false)
                }
            }
        }

        // The text's own height is left to it: a wrapped text whose height is bound to its
        // implicit height lays itself out again in a loop.
        footer: Item {
            width: list.width
            height: emptyText.visible ? emptyText.implicitHeight + 32 : 0

            Text {
                id: emptyText

                objectName: "history-trips-stops-empty"
                width: parent.width
                visible: text !== ""
                topPadding: 16
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: panel.panelState.emptyText
                textFormat: Text.PlainText
                color: panel.VN.mutedOnCard
                font.pixelSize: panel.VN.body.pixelSize
            }
        }

        delegate: Item {
            id: entry

            required property var modelData
            required property int index
            readonly property bool isRow: modelData.type === "row"
            readonly property bool wide: panel.panelState.wide

            objectName: modelData.key
            width: list.width
            height: content.height

            // Asks for the row's missing addresses once it is inside the list's visible area.
            function checkShown() {
                // A call queued by a delegate the list has since dropped finds no list.
                if (!isRow || typeof list === "undefined" || !list)
                    return
                const top = entry.y - list.contentY
                if (top + entry.height > 0 && top < list.height)
                    panel.panelState.rowShown(modelData.row)
            }
            Component.onCompleted: Qt.callLater(entry.checkShown)
            Connections {
                target: list
                function onContentYChanged() { Qt.callLater(entry.checkShown) }
                function onHeightChanged() { Qt.callLater(entry.checkShown) }
            }

            Loader {
                id: content

                width: parent.width
                sourceComponent: entry.modelData.type === "headers" ? headerRow
                               : entry.modelData.type === "day" ? dayHeading
                               : entry.wide ? wideRow : cardRow
            }

            Component {
                id: headerRow

                Column {
                    width: entry.width

                    TableRow {
                        width: parent.width
                        bold: true
                        cells: ["Activity", "Location", "Start", "End", "Duration", "Distance"]
                    }
                    Rectangle { width: parent.width; height: 1; color: panel.VN.border }
                }
            }

            Component {
                id: dayHeading

                Text {
                    width: entry.width
                    topPadding: 8
                    text: entry.modelData.text
                    textFormat: Text.PlainText
                    color: panel.VN.ink
                    font.pixelSize: panel.VN.heading.pixelSize
                    font.weight: panel.VN.heading.weight
                }
            }

            Component {
                id: wideRow

                Rectangle {
                    width: entry.width
                    height: cells.implicitHeight + 8
                    radius: 8
                    color: panel.VN.cardColour
                    border.width: 1
                    border.color: panel.VN.border
                    Accessible.role: Accessible.Button
                    Accessible.name: entry.modelData.label

                    Row {
                        id: cells
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }

                        Column {
                            width: panel.cellWidth(0, cells.width)
                            padding: 6
                            VNIcon { name: entry.modelData.icon; size: 18; color: panel.VN.mutedOnCard }
                            Text {
                                width: parent.width - 12
                                text: entry.modelData.label
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: panel.VN.ink
                                font.pixelSize: panel.VN.body.pixelSize
                            }
                        }
                        TableRow {
                            width: cells.width - panel.cellWidth(0, cells.width)
                            total: cells.width
                            cells: [entry.modelData.locations, entry.modelData.start, entry.modelData.end,
                                    entry.modelData.duration, entry.modelData.distance]
                            offset: 1
                        }
                    }
                    TapHandler {
                        enabled: entry.modelData.selectable
                        onTapped: panel.panelState.selectRow(entry.modelData.row)
                    }
                }
            }

            Component {
                id: cardRow

                Rectangle {
                    width: entry.width
                    height: card.implicitHeight + 20
                    radius: 10
                    color: panel.VN.cardColour
                    border.width: 1
                    border.color: panel.VN.border

                    Column {
                        id: card
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
                        spacing: 4

                        Item {
                            width: parent.width
                            height: Math.max(cardTitle.implicitHeight, 28)

                            VNIcon {
                                id: cardIcon
                                anchors.verticalCenter: parent.verticalCenter
                                name: entry.modelData.icon
                                size: 18
                                color: panel.VN.mutedOnCard
                            }
                            Text {
                                id: cardTitle
                                anchors { left: cardIcon.right; leftMargin: 8; right: toggle.left; verticalCenter: parent.verticalCenter }
                                text: entry.modelData.label
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: panel.VN.ink
                                font.bold: true
                                font.pixelSize: panel.VN.body.pixelSize
                            }
                            VNIcon {
                                id: toggle
                                objectName: entry.modelData.key + "-toggle"
                                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                                name: entry.modelData.expanded ? "expand_less" : "expand_more"
                                size: 22
                                Accessible.ignored: false
                                Accessible.role: Accessible.Button
                                Accessible.name: entry.modelData.expanded ? "Collapse" : "Expand"
                                TapHandler {
                                    onTapped: {
                                        panel.panelState.toggleExpanded(entry.modelData.row)
                                    }
                                }
                            }
                        }
                        Text {
                            width: parent.width
                            text: entry.modelData.start + " – " + entry.modelData.end + "\n" + entry.modelData.duration
                                  + (entry.modelData.hasDistance ? " · " + entry.modelData.distance : "")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: panel.VN.mutedOnCard
                            font.pixelSize: panel.VN.small.pixelSize
                        }
                        Text {
                            objectName: entry.modelData.key + "-locations"
                            width: parent.width
                            visible: entry.modelData.expanded
                            text: entry.modelData.locations
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: panel.VN.ink
                            font.pixelSize: panel.VN.body.pixelSize
                        }
                        Rectangle {
                            objectName: entry.modelData.key + "-show"
                            visible: entry.modelData.expanded && entry.modelData.selectable
                            width: showText.implicitWidth + 24
                            height: 30
                            radius: 15
                            color: "transparent"
                            border.width: 1
                            border.color: panel.VN.accent
                            Accessible.role: Accessible.Button
                            Accessible.name: "Show on map"
                            Text {
                                id: showText
                                anchors.centerIn: parent
                                text: "Show on map"
                                textFormat: Text.PlainText
                                color: panel.VN.accentText
                                font.pixelSize: panel.VN.small.pixelSize
                            }
                            TapHandler { onTapped: panel.panelState.selectRow(entry.modelData.row) }
                        }
                    }
                }
            }
        }
    }
}
