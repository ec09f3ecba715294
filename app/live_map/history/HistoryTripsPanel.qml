import QtQuick
import Vantorel.Theme
import Vantorel.LiveMapHistoryTrips

// The trips list: trip cards with their stops, sign-in cards and stops outside trips, as rows
// the state builds. Names, addresses and labels are platform data, so every text is plain.
Item {
    id: panel

    required property HistoryTripsPanelState panelState

    objectName: "history-trips"

    component Label: Text {
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: panel.VN.ink
        font.pixelSize: panel.VN.body.pixelSize
    }

    // A stop or endpoint row: icon, title, lines, and a chevron when it selects a record.
    component Tile: Item {
        id: tile

        required property var row

        implicitHeight: Math.max(tileColumn.implicitHeight, 28) + 12
        Accessible.role: Accessible.Button
        Accessible.name: row.title
        Accessible.onPressAction: panel.panelState.activate(tile.row.index)

        Rectangle {
            anchors.fill: parent
            radius: 6
            color: tile.row.selected ? Qt.rgba(panel.VN.ink.r, panel.VN.ink.g, panel.VN.ink.b, 0.08) : "transparent"
        }
        VNIcon {
            id: tileIcon
            anchors { left: parent.left; top: parent.top; leftMargin: 6; topMargin: 6 }
            name: tile.row.icon
            size: 20
            color: panel.VN.mutedOnCard
        }
        Column {
            id: tileColumn
            anchors { left: tileIcon.right; right: chevron.left; top: parent.top; leftMargin: 10; topMargin: 6 }
            spacing: 2

            Label { width: parent.width; text: tile.row.title; font.weight: tile.row.selected ? Font.DemiBold : Font.Normal }
            Label {
                width: parent.width
                text: tile.row.lines
                color: panel.VN.mutedOnCard
                font.pixelSize: panel.VN.small.pixelSize
            }
        }
        VNIcon {
            id: chevron
            anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
            visible: tile.row.index >= 0
            width: visible ? 20 : 0
            name: "chevron_right"
            size: 20
            color: panel.VN.mutedOnCard
        }
        TapHandler {
            enabled: tile.row.index >= 0
            onTapped: panel.panelState.activate(tile.row.index)
        }
    }

    component OutlinedButton: Rectangle {
        id: button

        required property string label
        required property string icon
        signal pressed()

        width: buttonRow.implicitWidth + 28
        height: 32
        radius: 16
        color: "transparent"
        border.width: 1
        border.color: panel.VN.border
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.onPressAction: button.pressed()

        Row {
            id: buttonRow
            anchors.centerIn: parent
            spacing: 6
            VNIcon { anchors.verticalCenter: parent.verticalCenter; name: button.icon; size: 18; color: panel.VN.accentText }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.label
                textFormat: Text.PlainText
                color: panel.VN.accentText
                font.pixelSize: panel.VN.body.pixelSize
            }
        }
        TapHandler { onTapped: button.pressed() }
    }

    // The theme's card, so its ink reads on the screen's dark glass in either theme; its muted
    // hint reaches 4.5:1 on the card, not on the page's grey.
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: panel.VN.cardColour
    }

    ListView {
        id: list

        objectName: "history-trips-list"
        anchors {
            left: parent.left; right: parent.right; top: parent.top
            bottom: attribution.visible ? attribution.top : parent.bottom; margins: 12
        }
        clip: true
        spacing: 12
        // Assigned by hand, not bound: a new list of rows (a timeline opened, an address found)
        // would put the view back at its top; the row at the top stays where it was instead.
        Component.onCompleted: model = panel.panelState.items
        Connections {
            target: panel.panelState
            function onChanged() { list.takeItems() }
        }
        function takeItems() {
            const items = panel.panelState.items
            // The row at the top, or the next one when the top is the space between two.
            const top = list.atYBeginning ? -1 : Math.max(list.indexAt(0, list.contentY + 1),
                                                          list.indexAt(0, list.contentY + list.spacing + 1))
            const shown = top >= 0 ? list.itemAtIndex(top) : null
            const key = shown ? list.model[top].key : ""
            const offset = shown ? shown.y - list.contentY : 0
            list.model = items
            if (key === "")
                return
            const index = items.findIndex(item => item.key === key)
            if (index < 0)
                return
            list.positionViewAtIndex(index, ListView.Beginning)
            const again = list.itemAtIndex(index)
            if (again)
                list.contentY = again.y - offset
            list.returnToBounds()
        }
        delegate: Item {
            id: row

            required property var modelData

            objectName: modelData.key
            width: list.width
            height: Math.max(loader.item ? loader.item.implicitHeight : 0, 1)

            // Asks for the item's missing addresses once it is inside the list's visible area.
            function checkShown() {
                // A call queued by a delegate the list has since dropped finds no list.
                if (typeof list === "undefined" || !list)
                    return
                const top = row.y - list.contentY
                if (top + row.height > 0 && top < list.height)
                    panel.panelState.itemShown(row.modelData.key)
            }
            Component.onCompleted: Qt.callLater(row.checkShown)
            Connections {
                target: list
                function onContentYChanged() { Qt.callLater(row.checkShown) }
                function onHeightChanged() { Qt.callLater(row.checkShown) }
            }
            Connections {
                target: panel.panelState
                function onLookupsChanged() { Qt.callLater(row.checkShown) }
            }

            Loader {
                id: loader

                property var entry: row.modelData

                width: parent.width
                sourceComponent: {
                    switch (row.modelData.kind) {
                    case "heading": return headingRow
                    case "hint": return hintRow
                    case "empty": return hintRow
                    case "progress": return progressRow
                    case "button": return buttonRow
                    case "trip": return tripRow
                    case "signIn": return signInRow
                    default: return stopRow
                    }
                }
            }
        }
    }

    Text {
        id: attribution

        objectName: "history-trips-attribution"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 12; topMargin: 4 }
        visible: panel.panelState.attributionShown
        text: "Addresses © Mapbox"
        textFormat: Text.PlainText
        color: panel.VN.mutedOnCard
        font.pixelSize: panel.VN.small.pixelSize
    }

    Component {
        id: headingRow
        Label {
            text: parent.entry.text
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
    }
    Component {
        id: hintRow
        Label {
            text: parent.entry.text
            color: panel.VN.mutedOnCard
            font.pixelSize: 12
            lineHeight: 1.45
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
                width: parent.width / 3
                height: parent.height
                radius: 2
                color: panel.VN.accentText
                NumberAnimation on x { from: 0; to: list.width * 2 / 3; duration: 1200; loops: Animation.Infinite }
            }
        }
    }
    Component {
        id: buttonRow
        Item {
            readonly property var entry: parent.entry
            implicitHeight: 34
            OutlinedButton {
                label: parent.entry.text
                icon: parent.entry.icon
                onPressed: panel.panelState.activate(parent.entry.index)
            }
        }
    }
    Component {
        id: stopRow
        Rectangle {
            readonly property var entry: parent.entry
            implicitHeight: stopTile.implicitHeight + 8
            radius: 8
            color: panel.VN.cardColour
            border.width: 1
            border.color: panel.VN.border
            Tile {
                id: stopTile
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 4 }
                row: parent.entry
            }
        }
    }
    Component {
        id: signInRow
        Rectangle {
            id: signIn
            readonly property var entry: parent.entry
            implicitHeight: signInColumn.implicitHeight + 24
            radius: 8
            color: panel.VN.cardColour
            border.width: 1
            border.color: panel.VN.border

            VNIcon {
                id: signInIcon
                anchors { left: parent.left; top: parent.top; margins: 12 }
                name: signIn.entry.icon
                size: 22
                color: panel.VN.accentText
            }
            Column {
                id: signInColumn
                anchors { left: signInIcon.right; right: parent.right; top: parent.top; margins: 12 }
                spacing: 4
                Label { width: parent.width; text: signIn.entry.title; font.weight: Font.DemiBold }
                Label { width: parent.width; text: signIn.entry.lines; color: panel.VN.mutedOnCard; font.pixelSize: panel.VN.small.pixelSize }
                Item {
                    visible: signIn.entry.index >= 0
                    width: parent.width
                    height: visible ? 32 : 0
                    Row {
                        objectName: signIn.entry.key + "-answers"
                        spacing: 6
                        Accessible.role: Accessible.Button
                        Accessible.name: "View pre-start answers"
                        Accessible.onPressAction: panel.panelState.activate(signIn.entry.index)
                        VNIcon { anchors.verticalCenter: parent.verticalCenter; name: "checklist"; size: 18; color: panel.VN.accentText }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "View pre-start answers"
                            textFormat: Text.PlainText
                            color: panel.VN.accentText
                            font.pixelSize: panel.VN.body.pixelSize
                        }
                        TapHandler { onTapped: panel.panelState.activate(signIn.entry.index) }
                    }
                }
            }
        }
    }
    Component {
        id: tripRow
        Rectangle {
            id: trip
            readonly property var entry: parent.entry
            implicitHeight: tripColumn.implicitHeight + 16
            radius: 8
            color: trip.entry.selected ? Qt.rgba(panel.VN.ink.r, panel.VN.ink.g, panel.VN.ink.b, 0.08) : panel.VN.cardColour
            border.width: 1
            border.color: panel.VN.border

            Column {
                id: tripColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
                spacing: 6

                Tile {
                    width: parent.width
                    row: ({ title: trip.entry.title, lines: trip.entry.lines, icon: "route",
                            index: trip.entry.index, selected: trip.entry.selected })
                }
                OutlinedButton {
                    objectName: trip.entry.key + "-replay"
                    visible: trip.entry.replayIndex >= 0
                    label: "Replay this trip"
                    icon: "play_arrow"
                    onPressed: panel.panelState.activate(trip.entry.replayIndex)
                }
                Item {
                    objectName: trip.entry.identity
                    width: parent.width
                    height: 28
                    Accessible.role: Accessible.Button
                    Accessible.name: toggleText.text
                    Accessible.onPressAction: panel.panelState.toggleTimeline(trip.entry.identity)
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        VNIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: trip.entry.expanded ? "expand_less" : "expand_more"
                            size: 20
                            color: panel.VN.ink
                        }
                        Text {
                            id: toggleText
                            anchors.verticalCenter: parent.verticalCenter
                            text: (trip.entry.expanded ? "Hide trip timeline" : "Show trip timeline")
                                  + (trip.entry.recordedInterval !== "" ? " · Recorded " + trip.entry.recordedInterval : "")
                            textFormat: Text.PlainText
                            color: panel.VN.ink
                            font.pixelSize: panel.VN.small.pixelSize
                        }
                    }
                    TapHandler { onTapped: panel.panelState.toggleTimeline(trip.entry.identity) }
                }
                Repeater {
                    model: trip.entry.timeline
                    Tile {
                        required property var modelData
                        objectName: modelData.key
                        width: tripColumn.width
                        row: modelData
                    }
                }
            }
        }
    }
}
