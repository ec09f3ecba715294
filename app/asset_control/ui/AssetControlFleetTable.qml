import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The page's assets as a table: toolbar, the selection bar while assets are ticked, the header
// with its sorting, a row per asset in the chosen columns and the load-more footer. Header and
// rows scroll sideways as one block.
Rectangle {
    id: root

    required property AssetControlTabItem tab
    required property AssetControlCollectionState collection

    objectName: "asset-control-fleet-table"
    color: root.VN.cardColour
    readonly property real gridWidth: Math.max(width, table.gridWidth)
    readonly property bool dark: root.VN.theme !== VNTheme.VNTheme.light

    AssetControlFleetTableState {
        id: table
        workspace: root.tab ? root.tab.workspace : null
        textScale: AssetControlMotion.textScale
        onReveal: index => rows.positionViewAtIndex(index, ListView.Contain)
        onRowsReplaced: rows.positionViewAtBeginning()
        onMessage: text => {
            if (root.tab)
                root.tab.showMessage(text)
        }
    }

    component ToolbarButton: Button {
        id: toolButton
        property string glyph
        property string label
        property string tip
        flat: true
        padding: 8
        leftPadding: 10
        rightPadding: 10
        ToolTip.visible: hovered && tip !== ""
        ToolTip.text: tip
        Accessible.name: label !== "" ? label : tip
        contentItem: RowLayout {
            spacing: 6
            VNIcon { name: toolButton.glyph; size: 19; color: root.VN.muted }
            Text {
                visible: toolButton.label !== ""
                text: toolButton.label
                textFormat: Text.PlainText
                color: root.VN.ink
                font.pixelSize: root.VN.small.pixelSize
            }
        }
        background: Rectangle {
            radius: 8
            color: toolButton.hovered ? root.VN.field : "transparent"
        }
    }

    component TextButton: Button {
        id: textButton
        property bool outlined: false
        flat: true
        padding: 8
        leftPadding: 12
        rightPadding: 12
        Accessible.name: text
        contentItem: Text {
            text: textButton.text
            textFormat: Text.PlainText
            color: root.VN.glass ? root.VN.ink : root.VN.accentText
            opacity: textButton.enabled ? 1 : 0.6
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        background: Rectangle {
            radius: height / 2
            color: textButton.hovered ? Qt.rgba(root.VN.brand.r, root.VN.brand.g, root.VN.brand.b, 0.06) : "transparent"
            border.width: textButton.outlined ? 1 : 0
            border.color: root.VN.border
        }
    }

    component Heading: Item {
        id: heading
        property string label
        property string sortKey
        readonly property bool sortable: table.sortable && sortKey !== ""
        readonly property int arrow: (table.sort, table.sortArrow(sortKey))
        implicitHeight: 45
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 5
            Text {
                text: heading.label
                textFormat: Text.PlainText
                color: root.VN.mutedOnCard
                font.pixelSize: 11
                font.weight: 600
            }
            VNIcon {
                visible: heading.sortable && heading.arrow !== 0
                name: heading.arrow === 2 ? "arrow_downward" : "arrow_upward"
                size: 14
                color: root.VN.brand
            }
        }
        MouseArea {
            objectName: heading.sortable ? "asset-fleet-sort-" + heading.sortKey : ""
            anchors.fill: parent
            enabled: heading.sortable
            hoverEnabled: true
            cursorShape: heading.sortable ? Qt.PointingHandCursor : Qt.ArrowCursor
            ToolTip.visible: heading.sortable && containsMouse
            ToolTip.text: table.sortTooltip(heading.label, heading.sortKey)
            onClicked: table.sortBy(heading.sortKey)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Flow {
            objectName: "asset-fleet-toolbar"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.topMargin: 8
            Layout.rightMargin: 10
            Layout.bottomMargin: 8
            spacing: 8

            Text {
                objectName: "asset-fleet-loaded-count"
                height: 36
                verticalAlignment: Text.AlignVCenter
                text: table.loadedText
                textFormat: Text.PlainText
                color: root.VN.mutedOnCard
                font.pixelSize: 12
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            ToolbarButton {
                id: sortButton
                objectName: "asset-fleet-sort"
                visible: table.sortable
                glyph: "sort"
                label: "Sort"
                tip: "Sort assets"
                onClicked: sortMenu.open()
                Menu {
                    id: sortMenu
                    y: sortButton.height
                    Repeater {
                        model: table.sortOptions
                        delegate: MenuItem {
                            required property var modelData
                            objectName: "asset-fleet-sort-option-" + modelData.key
                            text: modelData.label
                            height: 48
                            checkable: true
                            checked: table.sort === modelData.key
                            onTriggered: table.chooseSort(modelData.key)
                        }
                    }
                }
            }
            ToolbarButton {
                id: columnsButton
                objectName: "asset-fleet-columns"
                glyph: "view_column"
                label: "Columns"
                tip: "Visible columns"
                onClicked: columnsMenu.open()
                Menu {
                    id: columnsMenu
                    y: columnsButton.height
                    MenuItem {
                        text: "Reference and name always visible"
                        enabled: false
                    }
                    Repeater {
                        model: table.columnOptions
                        delegate: MenuItem {
                            required property var modelData
                            objectName: "asset-fleet-column-option-" + modelData.name
                            text: modelData.label
                            height: 48
                            checkable: true
                            checked: modelData.shown
                            onTriggered: table.toggleColumn(modelData.name)
                        }
                    }
                }
            }
            ToolbarButton {
                objectName: "asset-fleet-arrange-columns"
                glyph: "swap_horiz"
                tip: "Arrange columns"
                onClicked: {
                    table.beginArrange()
                    orderDialog.open()
                }
            }
            ToolbarButton {
                objectName: "asset-fleet-density"
                glyph: table.compact ? "density_medium" : "density_small"
                tip: table.compact ? "Comfortable rows" : "Compact rows"
                checkable: true
                checked: table.compact
                onClicked: table.toggleCompact()
            }
        }

        Rectangle {
            objectName: "asset-fleet-selection-bar"
            visible: table.selectedCount > 0
            Layout.fillWidth: true
            implicitHeight: selectionFlow.implicitHeight + 14
            color: Qt.rgba(root.VN.brand.r, root.VN.brand.g, root.VN.brand.b, 0.08)
            Flow {
                id: selectionFlow
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.topMargin: 7
                spacing: 10
                Text {
                    objectName: "asset-fleet-selection-text"
                    height: 34
                    verticalAlignment: Text.AlignVCenter
                    text: table.selectionText
                    textFormat: Text.PlainText
                    color: root.VN.ink
                    font.pixelSize: 12
                    font.weight: 600
                }
                TextButton {
                    objectName: "asset-fleet-clear-selection"
                    text: "Clear selection"
                    onClicked: table.toggleLoaded(false)
                }
                ToolbarButton {
                    id: copyButton
                    objectName: "asset-fleet-copy"
                    glyph: "content_copy"
                    label: "Copy"
                    tip: "Copy selected asset identifiers"
                    onClicked: copyMenu.open()
                    Menu {
                        id: copyMenu
                        y: copyButton.height
                        MenuItem {
                            objectName: "asset-fleet-copy-reference"
                            text: "Copy references"
                            height: 48
                            onTriggered: table.copySelection("reference")
                        }
                        MenuItem {
                            objectName: "asset-fleet-copy-serial"
                            text: "Copy serial numbers"
                            height: 48
                            onTriggered: table.copySelection("serial")
                        }
                    }
                }
                AssetControlSelectionButtons {
                    state: root.collection
                    tab: root.tab
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: root.VN.border
        }

        Flickable {
            id: horizontal
            objectName: "asset-fleet-horizontal-scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: root.gridWidth
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AlwaysOn }

            Column {
                width: root.gridWidth
                height: horizontal.height

                Rectangle {
                    width: parent.width
                    height: 45
                    color: root.VN.field
                    Row {
                        anchors.fill: parent
                        Item {
                            width: 48
                            height: parent.height
                            CheckBox {
                                objectName: "asset-fleet-select-loaded"
                                anchors.centerIn: parent
                                tristate: true
                                checkState: table.loadedCheckState
                                Accessible.name: "Select all " + rows.count + " loaded assets"
                                ToolTip.visible: hovered
                                ToolTip.text: "Select loaded assets only"
                                nextCheckState: function () { return checkState }
                                onClicked: table.changeLoaded()
                            }
                        }
                        Heading {
                            width: 270
                            height: parent.height
                            label: "Reference / name"
                            sortKey: "reference"
                        }
                        Repeater {
                            model: table.columns
                            delegate: Heading {
                                required property var modelData
                                width: modelData.width
                                height: parent.height
                                label: modelData.label
                                sortKey: modelData.sortKey
                            }
                        }
                    }
                }
                Rectangle {
                    width: parent.width
                    height: 1
                    color: root.VN.border
                }

                ListView {
                    id: rows
                    objectName: "asset-fleet-rows"
                    width: parent.width
                    height: parent.height - 46
                    clip: true
                    reuseItems: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: table.rows
                    ScrollBar.vertical: ScrollBar {}
                    delegate: Rectangle {
                        id: line
                        required property int index
                        required property string assetId
                        readonly property var row: (table.revision, table.rowAt(index))
                        readonly property bool selected: table.selectedId === assetId
                        readonly property bool ticked: (table.tickRevision, table.isTicked(assetId))
                        objectName: "asset-fleet-row-" + assetId
                        width: rows.width
                        height: table.rowHeight
                        color: selected ? Qt.rgba(root.VN.brand.r, root.VN.brand.g, root.VN.brand.b, 0.1)
                                        : ticked ? Qt.rgba(root.VN.brand.r, root.VN.brand.g, root.VN.brand.b, 0.04)
                                                 : "transparent"
                        Accessible.role: Accessible.Row
                        Accessible.selected: selected

                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 1
                            color: root.VN.border
                            opacity: 0.55
                        }
                        MouseArea {
                            anchors.fill: parent
                            anchors.leftMargin: 48
                            onClicked: table.open(line.assetId)
                        }
                        Row {
                            anchors.fill: parent
                            Item {
                                width: 48
                                height: parent.height
                                CheckBox {
                                    objectName: "asset-fleet-check-" + line.assetId
                                    anchors.centerIn: parent
                                    checked: line.ticked
                                    Accessible.name: "Select " + (line.row.title ?? "")
                                    onToggled: table.toggle(line.assetId, checked)
                                }
                            }
                            Item {
                                objectName: "asset-fleet-inspect-" + line.assetId
                                width: 270
                                height: parent.height
                                Rectangle {
                                    width: 3
                                    height: parent.height
                                    color: line.selected ? root.VN.brand : "transparent"
                                }
                                Column {
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.leftMargin: 12
                                    anchors.rightMargin: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 4
                                    Text {
                                        objectName: "asset-fleet-title"
                                        width: parent.width
                                        text: line.row.title ?? ""
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        color: root.VN.accentText
                                        font.pixelSize: 13
                                        font.weight: 700
                                    }
                                    Text {
                                        width: parent.width
                                        visible: text !== ""
                                        text: line.row.name ?? ""
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        color: root.VN.mutedOnCard
                                        font.pixelSize: 12
                                    }
                                }
                            }
                            Repeater {
                                model: table.columns
                                delegate: Item {
                                    id: cellItem
                                    required property var modelData
                                    required property int index
                                    readonly property var cell: line.row.cells ? line.row.cells[index] ?? {} : {}
                                    readonly property color tone: root.collection.toneColour(cell.tone ?? "", root.VN.muted)
                                    objectName: "asset-fleet-cell-" + modelData.name
                                    width: modelData.width
                                    height: parent.height
                                    HoverHandler { id: cellHover }
                                    ToolTip.visible: cellHover.hovered && (cell.tooltip ?? "") !== ""
                                    ToolTip.text: cell.tooltip ?? ""
                                    ToolTip.delay: 700

                                    Rectangle {
                                        visible: cellItem.cell.kind === "subscription"
                                        anchors.left: parent.left
                                        anchors.leftMargin: 12
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: Math.min(parent.width - 24, subscriptionText.implicitWidth + 16)
                                        height: subscriptionText.implicitHeight + 10
                                        radius: 6
                                        color: Qt.rgba(cellItem.tone.r, cellItem.tone.g, cellItem.tone.b, 0.1)
                                        Text {
                                            id: subscriptionText
                                            anchors.fill: parent
                                            anchors.leftMargin: 8
                                            anchors.rightMargin: 8
                                            verticalAlignment: Text.AlignVCenter
                                            text: cellItem.cell.kind === "subscription" ? cellItem.cell.first : ""
                                            textFormat: Text.PlainText
                                            wrapMode: Text.Wrap
                                            maximumLineCount: 2
                                            elide: Text.ElideRight
                                            color: root.collection.readable(cellItem.tone, root.VN.glass, root.dark)
                                            font.pixelSize: 11
                                            font.weight: 600
                                        }
                                    }
                                    Column {
                                        visible: cellItem.cell.kind !== "subscription"
                                        anchors.left: parent.left
                                        anchors.right: parent.right
                                        anchors.leftMargin: 12
                                        anchors.rightMargin: 12
                                        anchors.verticalCenter: parent.verticalCenter
                                        spacing: cellItem.cell.kind === "state" ? 5 : 4
                                        Row {
                                            width: parent.width
                                            spacing: 6
                                            Rectangle {
                                                visible: cellItem.cell.kind === "state"
                                                anchors.verticalCenter: parent.verticalCenter
                                                width: 6
                                                height: 6
                                                radius: 3
                                                color: cellItem.tone
                                            }
                                            Text {
                                                objectName: "asset-fleet-cell-first"
                                                width: parent.width - (cellItem.cell.kind === "state" ? 12 : 0)
                                                text: cellItem.cell.kind !== "subscription" ? cellItem.cell.first ?? "" : ""
                                                textFormat: Text.PlainText
                                                elide: Text.ElideRight
                                                maximumLineCount: 1
                                                color: cellItem.cell.kind === "state"
                                                       ? root.collection.readable(cellItem.tone, root.VN.glass, root.dark)
                                                       : root.VN.ink
                                                font.pixelSize: 12
                                            }
                                        }
                                        Text {
                                            objectName: "asset-fleet-cell-second"
                                            width: parent.width
                                            visible: text !== ""
                                            text: cellItem.cell.kind !== "subscription" ? cellItem.cell.second ?? "" : ""
                                            textFormat: Text.PlainText
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                            color: root.VN.mutedOnCard
                                            font.pixelSize: 11
                                        }
                                    }
                                }
                            }
                        }
                    }
                    footer: Item {
                        width: rows.width
                        height: table.hasMore || table.error !== "" ? footerColumn.implicitHeight + 40 : 24
                        ColumnLayout {
                            id: footerColumn
                            x: 16
                            y: 16
                            width: Math.min(parent.width, horizontal.width) - 32
                            spacing: 10
                            Text {
                                objectName: "asset-fleet-error"
                                Layout.fillWidth: true
                                visible: text !== ""
                                text: table.error
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: root.VN.mutedOnCard
                                font.pixelSize: root.VN.small.pixelSize
                            }
                            TextButton {
                                objectName: "asset-fleet-load-more"
                                visible: table.hasMore
                                enabled: !table.loadingMore
                                text: table.loadingMore ? "Loading assets…" : "Load more assets"
                                outlined: true
                                onClicked: table.loadMore()
                            }
                        }
                    }
                }
            }
        }
    }

    AssetControlColumnOrderDialog {
        id: orderDialog
        table: table
    }
}
