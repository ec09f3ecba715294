import QtQuick
import Vantorel.Theme
import Vantorel.LiveMapHistoryTrips

// The CANBUS log: a search over the messages' text, then one card per matching message with its
// decoded fields. Field names and values are the tracker's data, so every text is plain.
Item {
    id: panel

    required property HistoryCanLogsPanelState panelState

    objectName: "history-canbus-logs"

    Rectangle {
        id: search

        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        height: 40
        radius: 8
        color: panel.VN.field
        border.width: 1
        border.color: input.activeFocus ? panel.VN.accent : panel.VN.border

        VNIcon {
            id: searchIcon
            anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
            name: "search"
            size: 20
            color: panel.VN.mutedOnCard
        }
        TextInput {
            id: input

            objectName: "history-can-search"
            anchors { left: searchIcon.right; right: parent.right; margins: 8; verticalCenter: parent.verticalCenter }
            text: panel.panelState.query
            color: panel.VN.ink
            clip: true
            font.pixelSize: panel.VN.body.pixelSize
            Accessible.role: Accessible.EditableText
            Accessible.name: "Search CANBUS logs"
            onTextEdited: panel.panelState.query = text
        }
        Text {
            anchors.fill: input
            visible: input.text === ""
            text: "Search CANBUS logs"
            textFormat: Text.PlainText
            // The muted colour reads 4.2:1 on the field's grey; the ink, faded, reads as a hint
            // and still reaches 4.5:1.
            color: Qt.alpha(panel.VN.ink, panel.VN.glass ? 0.85 : 0.7)
            font.pixelSize: panel.VN.body.pixelSize
            verticalAlignment: Text.AlignVCenter
        }
    }

    Text {
        objectName: "history-can-empty"
        anchors { left: parent.left; right: parent.right; top: search.bottom; margins: 12; topMargin: 32 }
        visible: text !== ""
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: panel.panelState.emptyText
        textFormat: Text.PlainText
        color: panel.VN.mutedOnCard
        font.pixelSize: panel.VN.body.pixelSize
    }

    ListView {
        id: list

        objectName: "history-can-list"
        anchors { left: parent.left; right: parent.right; top: search.bottom; bottom: parent.bottom; margins: 12 }
        clip: true
        spacing: 8
        model: panel.panelState

        delegate: Rectangle {
            id: card

            required property int index
            required property string key
            required property string title
            required property string subtitle
            required property bool expanded
            required property var fields
            required property bool noFields
            required property bool hasNearest

            objectName: key
            width: list.width
            height: column.implicitHeight + 20
            radius: 8
            color: panel.VN.cardColour
            border.width: 1
            border.color: panel.VN.border

            Column {
                id: column
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
                spacing: 4

                Item {
                    width: parent.width
                    height: heading.implicitHeight

                    Column {
                        id: heading
                        anchors { left: parent.left; right: arrow.left; rightMargin: 8 }
                        spacing: 2

                        Text {
                            width: parent.width
                            text: card.title
                            textFormat: Text.PlainText
                            color: panel.VN.ink
                            font.pixelSize: panel.VN.body.pixelSize
                            font.weight: Font.DemiBold
                        }
                        Text {
                            width: parent.width
                            text: card.subtitle
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: panel.VN.mutedOnCard
                            font.pixelSize: panel.VN.small.pixelSize
                        }
                    }
                    VNIcon {
                        id: arrow
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        name: card.expanded ? "expand_less" : "expand_more"
                        color: panel.VN.ink
                    }
                    TapHandler { onTapped: panel.panelState.toggleExpanded(card.index) }
                    Accessible.role: Accessible.Button
                    Accessible.name: card.title
                    Accessible.onPressAction: panel.panelState.toggleExpanded(card.index)
                }

                Text {
                    visible: card.expanded && card.noFields
                    width: parent.width
                    text: "This message has no decoded fields."
                    textFormat: Text.PlainText
                    color: panel.VN.mutedOnCard
                    font.pixelSize: panel.VN.small.pixelSize
                }

                Repeater {
                    model: card.expanded ? card.fields : []

                    Row {
                        required property var modelData

                        width: column.width
                        spacing: 8

                        Text {
                            width: parent.width * 0.45
                            text: modelData.name
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: panel.VN.mutedOnCard
                            font.pixelSize: 12
                        }
                        TextEdit {
                            width: parent.width * 0.55 - 8
                            readOnly: true
                            selectByMouse: true
                            text: modelData.text
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            color: modelData.fault ? "#B9770E" : panel.VN.ink
                            font.pixelSize: 12
                        }
                    }
                }

                Item {
                    visible: card.expanded && card.hasNearest
                    width: parent.width
                    height: visible ? 32 : 0

                    Row {
                        objectName: card.key + "-nearest"
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6

                        VNIcon { name: "place"; size: 16; color: panel.VN.accentText; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            text: "Show nearest location"
                            textFormat: Text.PlainText
                            color: panel.VN.accentText
                            font.pixelSize: panel.VN.body.pixelSize
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        TapHandler { onTapped: panel.panelState.showNearest(card.index) }
                        Accessible.role: Accessible.Button
                        Accessible.name: "Show nearest location"
                        Accessible.onPressAction: panel.panelState.showNearest(card.index)
                    }
                }
            }
        }
    }
}
