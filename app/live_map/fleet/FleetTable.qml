import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapFleet

// The desktop fleet table: a header row over lazily built rows, the identity columns pinned at
// the left edge while the rest scrolls sideways. Every decision lives in the table state.
Item {
    id: table
    objectName: "fleetTable"

    required property MapFleetTableState tableState
    readonly property real rowHeight: tableState.rowHeight
    readonly property color baseColour: table.VN.theme === VNTheme.VNTheme.dark ? Qt.tint("#242424", table.VN.surface)
                                                                  : Qt.tint("white", table.VN.surface)

    // The row colours as seen, and the clear tints a cell lays over the background to show
    // them, worked out once rather than in every cell: a scroll bar drag gives every visible
    // cell a new row on every frame. A clear cell is no obstacle for the software renderer,
    // whose dirty region an opaque one would cut up.
    readonly property color oddTint: Qt.rgba(1, 1, 1, 0.035)
    readonly property color selectedTint: Qt.rgba(table.VN.accent.r, table.VN.accent.g, table.VN.accent.b, 0.2)
    // The selected tint with the odd one over it, as one.
    readonly property color selectedOddTint: {
        const a = 1 - (1 - selectedTint.a) * (1 - oddTint.a)
        const over = (tint, odd) => (tint * selectedTint.a * (1 - oddTint.a) + odd * oddTint.a) / a
        return Qt.rgba(over(selectedTint.r, oddTint.r), over(selectedTint.g, oddTint.g),
                       over(selectedTint.b, oddTint.b), a)
    }
    readonly property color oddColour: Qt.tint(baseColour, oddTint)
    readonly property color selectedColour: Qt.tint(baseColour, selectedTint)
    readonly property color selectedOddColour: Qt.tint(selectedColour, oddTint)

    function relayout() {
        pinnedView.forceLayout()
        bodyView.forceLayout()
        pinnedHeader.forceLayout()
        bodyHeader.forceLayout()
    }

    onWidthChanged: tableState.viewportWidth = width
    Component.onCompleted: tableState.viewportWidth = width

    Connections {
        target: table.tableState
        function onLayoutChanged() { Qt.callLater(table.relayout) }
    }

    Rectangle {
        objectName: "fleetTableBackground"
        anchors.fill: parent
        color: table.baseColour
    }

    // One header cell: reorder handle (movable columns), sort label, options and resize handle.
    component HeaderCell: Rectangle {
        id: header

        required property int column
        required property var headerModel
        readonly property string columnId: headerModel.columnAt(column)
        readonly property string label: table.tableState.columnLabel(columnId)
        readonly property bool movable: columnId !== "reference" && columnId !== "name"
        property bool dropHover: false

        objectName: "fleet-header-" + columnId
        implicitWidth: table.tableState.scaledWidth(columnId)
        implicitHeight: table.rowHeight
        color: dropHover ? Qt.tint(table.baseColour, Qt.rgba(table.VN.accent.r, table.VN.accent.g, table.VN.accent.b, 0.15))
                         : table.baseColour

        Rectangle {
            anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
            width: 1
            color: table.VN.border
        }

        Item {
            id: reorderHandle
            objectName: "fleet-reorder-" + header.columnId
            visible: header.movable
            width: header.movable ? 18 : 10
            anchors { left: parent.left; top: parent.top; bottom: parent.bottom }

            // An icon, not two dots of text: text this wide ran into the label.
            VNIcon {
                anchors.centerIn: parent
                visible: header.movable
                name: "drag_indicator"
                size: 16
                color: table.VN.ink
            }
            HoverHandler { id: reorderHover; cursorShape: Qt.OpenHandCursor }
            FleetPlainToolTip {
                visible: reorderHover.hovered && !reorderDrag.active
                plainText: "Drag to reorder " + VN.isolated(header.label)
            }
            DragHandler {
                id: reorderDrag
                target: null
                yAxis.enabled: false
                enabled: header.movable
                onActiveChanged: {
                    if (active) {
                        dragCard.text = header.label
                        dragCard.visible = true
                        return
                    }
                    dragCard.visible = false
                    const point = reorderHandle.mapToItem(bodyHeader, centroid.position.x, centroid.position.y)
                    const hit = bodyHeader.contentItem.childAt(point.x + bodyHeader.contentX, 1)
                    if (!hit || hit.columnId === undefined || hit.columnId === header.columnId)
                        return
                    const left = reorderHandle.mapToItem(hit, centroid.position.x - centroid.pressPosition.x, 0).x
                    table.tableState.reorder(header.columnId, hit.columnId, left > hit.width / 2)
                }
                onCentroidChanged: {
                    if (!active)
                        return
                    const p = reorderHandle.mapToItem(table, centroid.position.x - centroid.pressPosition.x, 0)
                    dragCard.x = p.x
                }
            }
        }

        Item {
            objectName: "fleet-sort-" + header.columnId
            anchors { left: reorderHandle.right; right: options.left; top: parent.top; bottom: parent.bottom }

            Text {
                id: labelText
                anchors { left: parent.left; right: arrow.left; verticalCenter: parent.verticalCenter }
                text: header.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.weight: Font.DemiBold
                color: table.VN.ink
            }
            Text {
                id: arrow
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                readonly property string direction: table.tableState.sortArrow(header.columnId)
                text: direction === "up" ? "▲" : (direction === "down" ? "▼" : "")
                textFormat: Text.PlainText
                color: table.VN.ink
            }
            HoverHandler { id: labelHover }
            FleetPlainToolTip { visible: labelHover.hovered; plainText: header.label }
            TapHandler { onTapped: table.tableState.sortBy(header.columnId) }
        }

        ToolButton {
            id: options
            objectName: "fleet-column-options-" + header.columnId
            width: 24
            height: 24
            anchors { right: resizeHandle.left; verticalCenter: parent.verticalCenter }
            text: "⋯"
            // Drawn in the table's ink: the button's own label takes the filled button's colour.
            contentItem: VNIcon { name: "more_horiz"; size: 18; color: table.VN.ink }
            onClicked: columnMenu.openFor(header.columnId, options)
            FleetPlainToolTip { visible: options.hovered; plainText: VN.isolated(header.label) + " column options" }
        }

        Item {
            id: resizeHandle
            objectName: "fleet-resize-" + header.columnId
            width: 8
            anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
            HoverHandler { id: resizeHover; cursorShape: Qt.SizeHorCursor }
            FleetPlainToolTip {
                visible: resizeHover.hovered && !resizeDrag.active
                plainText: "Drag to resize " + VN.isolated(header.label) + "; double-click to reset"
            }
            DragHandler {
                id: resizeDrag
                target: null
                yAxis.enabled: false
                onActiveChanged: active ? table.tableState.beginResize(header.columnId) : table.tableState.endResize()
                onTranslationChanged: if (active) table.tableState.resizeBy(header.columnId, translation.x)
            }
            TapHandler { onDoubleTapped: table.tableState.resetWidth(header.columnId) }
        }
    }

    // One data cell: the value on one line, a copy button while hovered or focused, the cell
    // menu on a long press or the menu key.
    component DataCell: MapFleetTableCell {
        id: cell

        // A scroll bar drag gives every visible cell another row, often in another column, on
        // every frame: the cell takes only its place and reads and draws its values itself.
        required row
        required column

        tableModel: TableView.view.model
        implicitHeight: table.rowHeight
        // Over the table's own background, which shows through an even row that is not selected.
        oddTint: table.oddTint
        selectedTint: table.selectedTint
        selectedOddTint: table.selectedOddTint
        textColour: table.VN.ink
        textRightInset: copyButton.width + 10
        activeFocusOnTab: true
        Accessible.role: Accessible.Cell
        Accessible.name: accessibleName

        function openMenu(x, y) {
            const global = cell.mapToGlobal(x, y)
            cellMenu.openFor(cell.assetId(), cell.columnId(), cell, x, y, global.x, global.y)
        }

        Keys.onMenuPressed: cell.openMenu(width / 2, height / 2)
        Keys.onPressed: event => {
            if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
                cell.openMenu(width / 2, height / 2)
                event.accepted = true
            }
        }

        // The copy button and the tooltips are made only for the cell under the pointer or
        // with the focus.
        Loader {
            id: copyButton
            readonly property bool hovered: item ? item.hovered : false
            active: cellHover.hovered || cell.activeFocus
            width: active ? 24 : 0
            height: 24
            anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
            sourceComponent: ToolButton {
                id: copyControl
                readonly property string columnId: cell.columnId()
                objectName: "fleet-copy-" + cell.assetId() + "-" + columnId
                text: "⧉"
                onClicked: table.tableState.copyCell(cell.assetId(), cell.columnId())
                FleetPlainToolTip {
                    visible: copyControl.hovered
                    plainText: "Copy " + VN.isolated(table.tableState.columnLabel(copyControl.columnId))
                }
            }
        }

        HoverHandler { id: cellHover }
        Loader {
            active: cellHover.hovered
            sourceComponent: FleetPlainToolTip { visible: !copyButton.hovered; plainText: cell.display }
        }
        TapHandler {
            acceptedButtons: Qt.LeftButton
            onTapped: table.tableState.select(cell.assetId())
            onLongPressed: cell.openMenu(point.position.x, point.position.y)
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: {
                const global = cell.mapToGlobal(point.position.x, point.position.y)
                table.tableState.openContextMenu(cell.assetId(), global.x, global.y)
            }
        }
    }

    Item {
        id: headerRow
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: table.rowHeight

        HorizontalHeaderView {
            id: bodyHeader
            objectName: "fleetTableBodyHeader"
            anchors { left: parent.left; right: parent.right; top: parent.top; bottom: parent.bottom
                      leftMargin: table.tableState.pinnedWidth }
            syncView: bodyView
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            delegate: HeaderCell { headerModel: table.tableState.body }
        }
        HorizontalHeaderView {
            id: pinnedHeader
            objectName: "fleetTablePinnedHeader"
            anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
            width: table.tableState.pinnedWidth
            visible: width > 0
            syncView: pinnedView
            interactive: false
            delegate: HeaderCell { headerModel: table.tableState.pinned }
        }
        Rectangle {
            visible: pinnedHeader.visible
            x: table.tableState.pinnedWidth - 1.5
            width: 1.5
            height: parent.height
            color: table.VN.border
        }
    }

    Rectangle {
        id: divider
        anchors { left: parent.left; right: parent.right; top: headerRow.bottom }
        height: 1
        color: table.VN.border
    }

    TableView {
        id: bodyView
        objectName: "fleetTableBody"
        anchors { left: parent.left; right: parent.right; top: divider.bottom; bottom: parent.bottom
                  leftMargin: table.tableState.pinnedWidth }
        model: table.tableState.body
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        property bool scrollPhase: false
        onContentYChanged: scrollPhase = !scrollPhase
        onContentXChanged: scrollPhase = !scrollPhase
        columnWidthProvider: column => table.tableState.scaledWidth(table.tableState.body.columnAt(column))
        rowHeightProvider: () => table.rowHeight
        ScrollBar.horizontal: ScrollBar {
            policy: table.tableState.totalWidth > table.width ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }
        ScrollBar.vertical: ScrollBar { }
        delegate: DataCell { }
    }

    TableView {
        id: pinnedView
        objectName: "fleetTablePinned"
        anchors { left: parent.left; top: divider.bottom; bottom: parent.bottom }
        width: table.tableState.pinnedWidth
        visible: width > 0
        model: table.tableState.pinned
        clip: true
        interactive: false
        syncView: bodyView
        syncDirection: Qt.Vertical
        reuseItems: true
        columnWidthProvider: column => table.tableState.scaledWidth(table.tableState.pinned.columnAt(column))
        rowHeightProvider: () => table.rowHeight
        delegate: DataCell { }
    }
    Rectangle {
        visible: pinnedView.visible
        x: table.tableState.pinnedWidth - 1.5
        anchors { top: divider.bottom; bottom: parent.bottom }
        width: 1.5
        color: table.VN.border
    }

    // A scroll repaints every row under the header anyway. This frame around them, changed with
    // every scroll, tells the software renderer so at once (its dirty region starts as one
    // rectangle, not the union of hundreds of moved cells, which it spent a third of a
    // scroll bar drag's frame on); its border is all but clear.
    Rectangle {
        anchors { left: parent.left; right: parent.right; top: divider.bottom; bottom: parent.bottom }
        color: "transparent"
        border.width: 1
        border.color: bodyView.scrollPhase ? "#01000000" : "#02000000"
    }

    Text {
        objectName: "fleetTableEmpty"
        visible: table.tableState.empty
        anchors { centerIn: bodyView; horizontalCenterOffset: -table.tableState.pinnedWidth / 2 }
        text: "No assets match your filters."
        textFormat: Text.PlainText
        color: table.VN.muted
    }

    Rectangle {
        id: dragCard
        objectName: "fleetColumnDragCard"
        property alias text: dragText.text
        visible: false
        z: 10
        y: 4
        width: dragText.implicitWidth + 24
        height: table.rowHeight - 8
        radius: 6
        color: table.VN.cardColour
        border.color: table.VN.border
        Text {
            id: dragText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            color: table.VN.ink
            font.weight: Font.DemiBold
        }
    }

    Menu {
        id: columnMenu
        objectName: "fleetColumnMenu"
        property string columnId
        property var entries: []

        function openFor(columnId, anchor) {
            columnMenu.columnId = columnId
            columnMenu.entries = table.tableState.columnMenu(columnId)
            columnMenu.popup(anchor, 0, anchor.height)
        }

        Repeater {
            model: columnMenu.entries
            delegate: MenuItem {
                id: columnEntry
                required property var modelData
                objectName: "fleet-column-menu-" + (modelData.value || "divider")
                visible: !modelData.divider
                height: visible ? implicitHeight : 9
                enabled: modelData.enabled === true
                contentItem: Text {
                    text: columnEntry.modelData.label || ""
                    textFormat: Text.PlainText
                    color: columnEntry.enabled ? table.VN.ink : table.VN.muted
                    leftPadding: 8
                }
                onTriggered: table.tableState.chooseColumnMenu(columnMenu.columnId, modelData.value)
            }
        }
    }

    Menu {
        id: cellMenu
        objectName: "fleetCellMenu"
        property string assetId
        property string columnId
        property point globalPoint
        property var entries: []

        function openFor(assetId, columnId, anchor, x, y, globalX, globalY) {
            cellMenu.assetId = assetId
            cellMenu.columnId = columnId
            cellMenu.globalPoint = Qt.point(globalX, globalY)
            cellMenu.entries = table.tableState.cellMenu(assetId, columnId)
            cellMenu.popup(anchor, x, y)
        }

        Repeater {
            model: cellMenu.entries
            delegate: MenuItem {
                id: cellEntry
                required property var modelData
                objectName: "fleet-cell-menu-" + modelData.value
                contentItem: Column {
                    leftPadding: 8
                    Text {
                        text: cellEntry.modelData.label
                        textFormat: Text.PlainText
                        color: table.VN.ink
                    }
                    Text {
                        visible: cellEntry.modelData.subtitle !== undefined
                        width: 220
                        text: cellEntry.modelData.subtitle || ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: table.VN.muted
                    }
                }
                onTriggered: table.tableState.chooseCellMenu(cellMenu.assetId, cellMenu.columnId, modelData.value,
                                                             cellMenu.globalPoint.x, cellMenu.globalPoint.y)
            }
        }
    }
}
