import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapHistoryGraph

// The raw data table of a history: search, the columns and full-width buttons, the status line,
// then a header and lazily made rows of one fixed height over the state's sorted rows.
Item {
    id: list
    objectName: "history-data-list"

    required property HistoryDataListState listState
    readonly property real rowHeight: Math.max(24, Math.min(62, table.height - 64))

    // The theme's card behind the list, as the other views have it: on the screen's dark frame
    // the light theme's ink and muted texts would not read.
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: VN.cardColour
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6

        TextField {
            objectName: "history-data-search"
            Layout.fillWidth: true
            placeholderText: "Search all record fields"
            placeholderTextColor: Qt.alpha(VN.ink, 0.7)
            Accessible.name: "Search data"
            onTextEdited: list.listState.query = text
        }

        Flow {
            Layout.fillWidth: true
            spacing: 8
            Button {
                objectName: "history-data-columns"
                text: "Columns"
                onClicked: {
                    columnsDialog.dialogState = list.listState.openColumns()
                    columnsDialog.open()
                }
            }
            Button {
                objectName: "history-data-expand"
                text: list.listState.expanded ? "Return to map" : "Full width"
                onClicked: list.listState.toggleExpanded()
            }
            // Beside the buttons while it fits, else on a line of its own, wrapped.
            Text {
                objectName: "history-data-status"
                width: Math.min(implicitWidth, list.width - 16)
                height: Math.max(40, implicitHeight)
                verticalAlignment: Text.AlignVCenter
                text: list.listState.statusText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: VN.muted
                font.pixelSize: 12
            }
        }

        Item {
            id: table
            Layout.fillWidth: true
            Layout.fillHeight: true

            Text {
                anchors.centerIn: parent
                visible: list.listState.noMatch
                text: "No records match this search."
                textFormat: Text.PlainText
                color: VN.muted
            }

            Flickable {
                objectName: "history-data-horizontal-scroll"
                anchors.fill: parent
                visible: !list.listState.noMatch
                contentWidth: Math.max(list.listState.tableWidth, width)
                flickableDirection: Flickable.HorizontalFlick
                clip: true
                ScrollBar.horizontal: ScrollBar {
                    objectName: "history-data-horizontal-scrollbar"
                    policy: ScrollBar.AlwaysOn
                }

                Row {
                    id: header
                    height: 48
                    Repeater {
                        model: list.listState.columns
                        delegate: Rectangle {
                            id: headerCell
                            required property var modelData
                            objectName: "history-data-column-" + modelData.id
                            width: modelData.width
                            height: 48
                            z: mover.active ? 10 : 0
                            color: VN.field
                            Text {
                                anchors.fill: parent
                                anchors.leftMargin: 26
                                anchors.rightMargin: 12
                                verticalAlignment: Text.AlignVCenter
                                text: headerCell.modelData.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: VN.ink
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                            }
                            TapHandler { onTapped: list.listState.sortBy(headerCell.modelData.id) }
                            // Reordering: the handle carries the column to another header cell
                            // of this table, which takes it while the drag hovers.
                            Item {
                                objectName: "history-data-drag-" + headerCell.modelData.id
                                x: 4
                                width: 20
                                height: parent.height
                                Text {
                                    anchors.centerIn: parent
                                    text: "⠿"
                                    textFormat: Text.PlainText
                                    color: Qt.alpha(VN.ink, 0.7)
                                    font.pixelSize: 16
                                }
                                HoverHandler { id: handleHover; cursorShape: Qt.OpenHandCursor }
                                ToolTip.visible: handleHover.hovered && !mover.active
                                ToolTip.text: "Drag to reorder " + VN.isolated(headerCell.modelData.label)
                                DragHandler {
                                    id: mover
                                    target: carried
                                    onActiveChanged: {
                                        if (!active)
                                            carried.Drag.drop()
                                    }
                                }
                                Rectangle {
                                    id: carried
                                    readonly property QtObject owner: list.listState
                                    readonly property string column: headerCell.modelData.id
                                    visible: mover.active
                                    onVisibleChanged: if (!visible) { x = 0; y = 0 }
                                    width: carriedLabel.implicitWidth + 24
                                    height: 36
                                    radius: 4
                                    color: VN.materialTheme.dark ? "#242930" : "white"
                                    border.color: VN.border
                                    Drag.active: mover.active
                                    Drag.keys: ["history-data-column"]
                                    Drag.hotSpot.x: 0
                                    Drag.hotSpot.y: 0
                                    Text {
                                        id: carriedLabel
                                        anchors.centerIn: parent
                                        text: headerCell.modelData.label
                                        textFormat: Text.PlainText
                                        color: VN.ink
                                        font.pixelSize: 12
                                    }
                                }
                            }
                            DropArea {
                                id: dropTarget
                                property bool takes: false
                                anchors.fill: parent
                                keys: ["history-data-column"]
                                onEntered: (drag) => {
                                    takes = drag.source !== null && drag.source.owner === list.listState
                                            && drag.source.column !== headerCell.modelData.id
                                    drag.accepted = takes
                                }
                                onExited: takes = false
                                onDropped: (drop) => {
                                    // After the drop: the move makes the header cells again.
                                    if (takes)
                                        Qt.callLater(list.listState.moveColumn, drop.source.column, headerCell.modelData.id)
                                    takes = false
                                }
                            }
                            Rectangle {
                                anchors.fill: parent
                                visible: dropTarget.containsDrag && dropTarget.takes
                                color: Qt.rgba(VN.brand.r, VN.brand.g, VN.brand.b, 0.2)
                            }
                            Rectangle {
                                objectName: "history-data-resize-" + headerCell.modelData.id
                                anchors.right: parent.right
                                width: 10
                                height: parent.height
                                color: "transparent"
                                Rectangle {
                                    anchors.centerIn: parent
                                    width: 1
                                    height: 24
                                    color: VN.border
                                }
                                DragHandler {
                                    id: resize
                                    target: null
                                    xAxis.enabled: true
                                    yAxis.enabled: false
                                    property real last: 0
                                    cursorShape: Qt.SizeHorCursor
                                    onActiveTranslationChanged: {
                                        list.listState.resizeColumn(headerCell.modelData.id, activeTranslation.x - last)
                                        last = activeTranslation.x
                                    }
                                    onActiveChanged: {
                                        if (!active) {
                                            last = 0
                                            list.listState.finishResize()
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                ListView {
                    objectName: "history-data-rows"
                    anchors.top: header.bottom
                    anchors.bottom: parent.bottom
                    width: Math.max(list.listState.tableWidth, table.width)
                    clip: true
                    model: list.listState.rows
                    reuseItems: true
                    // No rows made ahead, out of sight: those are made asynchronously, and the
                    // search resets the rows under them (the view then cancels a row the new
                    // list does not have).
                    cacheBuffer: 0
                    ScrollBar.vertical: ScrollBar {}
                    delegate: Rectangle {
                        id: row
                        required property var cells
                        required property int index
                        required property var recordIndex
                        required property bool selected
                        width: ListView.view.width
                        height: list.rowHeight
                        // A card of its own: the history's dark frame lies behind the list, and the
                        // cells are written in the theme's ink.
                        color: row.selected ? Qt.tint(VN.cardColour, Qt.rgba(VN.brand.r, VN.brand.g, VN.brand.b, 0.16))
                                            : VN.cardColour
                        Accessible.role: Accessible.Row
                        Accessible.selected: row.selected
                        Row {
                            Repeater {
                                model: list.listState.columns
                                delegate: Text {
                                    required property var modelData
                                    required property int index
                                    objectName: index === 0 ? "history-record-" + row.recordIndex : ""
                                    width: modelData.width
                                    height: list.rowHeight
                                    leftPadding: 8
                                    rightPadding: 8
                                    verticalAlignment: Text.AlignVCenter
                                    text: row.cells[index] ?? ""
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: list.rowHeight >= 54 ? 3 : 1
                                    wrapMode: list.rowHeight >= 54 ? Text.Wrap : Text.NoWrap
                                    color: VN.ink
                                    font.pixelSize: 12
                                    TapHandler {
                                        acceptedButtons: Qt.RightButton
                                        onTapped: (point) => list.openCellMenu(row.index, modelData.id)
                                    }
                                    TapHandler {
                                        onLongPressed: list.inspectCell(row.index, modelData.id)
                                    }
                                }
                            }
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 0.4
                            color: VN.border
                        }
                        TapHandler { onTapped: list.listState.selectRow(row.index) }
                    }
                }
            }
        }
    }

    HistoryDataColumnsDialog {
        id: columnsDialog
        onApplied: list.listState.applyColumns(dialogState)
    }

    // The cell menu and the full-value dialog, over the cell they were opened on.
    property int menuRow: -1
    property string menuColumn: ""

    function openCellMenu(row, columnId) {
        menuRow = row
        menuColumn = columnId
        cellMenu.popup()
    }
    function inspectCell(row, columnId) {
        menuRow = row
        menuColumn = columnId
        fullValue.open()
    }

    Menu {
        id: cellMenu
        objectName: "history-data-cell-menu"
        MenuItem {
            objectName: "history-data-copy-value"
            text: "Copy value"
            onTriggered: list.listState.copyText(list.listState.cellText(list.menuRow, list.menuColumn))
        }
        MenuItem {
            objectName: "history-data-view-full-value"
            text: "View full value"
            onTriggered: fullValue.open()
        }
        MenuItem {
            objectName: "history-data-copy-record"
            text: "Copy raw record JSON"
            onTriggered: list.listState.copyText(list.listState.recordJson(list.menuRow))
        }
    }

    Popup {
        id: fullValue
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(640, list.width - 24)
        height: Math.min(480, list.height - 40)
        background: Rectangle { color: VN.cardColour; radius: 8; border.color: VN.border }
        ColumnLayout {
            objectName: "history-data-full-value"
            anchors.fill: parent
            spacing: 8
            Text {
                text: list.listState.columnLabel(list.menuColumn)
                textFormat: Text.PlainText
                color: VN.ink
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                TextEdit {
                    objectName: "history-data-full-value-text"
                    width: fullValue.availableWidth
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: fullValue.opened ? list.listState.cellText(list.menuRow, list.menuColumn) : ""
                    color: VN.ink
                }
            }
            Row {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                Button {
                    text: "Copy raw record JSON"
                    onClicked: list.listState.copyText(list.listState.recordJson(list.menuRow))
                }
                Button {
                    text: "Copy value"
                    onClicked: list.listState.copyText(list.listState.cellText(list.menuRow, list.menuColumn))
                }
                Button {
                    objectName: "history-data-full-value-close"
                    text: "Close"
                    onClicked: fullValue.close()
                }
            }
        }
    }
}
