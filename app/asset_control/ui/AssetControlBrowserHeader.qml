import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The top of the browser: the scope heading with the view actions, then the toolbar with the
// search field and the browse controls; on narrow layouts also the scope picker, the status
// filter and the favourites and map band.
ColumnLayout {
    id: header

    required property AssetControlTabItem tab
    required property AssetControlShellState shell
    required property AssetControlToolbarState toolbar
    readonly property bool compact: header.toolbar.compactActions(heading.width)
    readonly property color link: header.VN.glass ? header.VN.ink : header.VN.linkOnPaper

    spacing: 0

    Rectangle {
        id: heading
        objectName: "asset-control-header"
        Layout.fillWidth: true
        implicitHeight: headingRow.implicitHeight + 20
        color: header.VN.glass ? "transparent" : header.VN.cardColour

        RowLayout {
            id: headingRow
            x: header.shell.wide ? 20 : 16
            y: 12
            width: heading.width - x - 16
            spacing: 8
            Item {
                Layout.fillWidth: true
                implicitHeight: scopeHeading.implicitHeight
                AssetControlScopeHeading {
                    id: scopeHeading
                    width: parent.width
                    tab: header.tab
                }
            }
            RowLayout {
                objectName: "asset-control-view-actions"
                visible: header.shell.wide
                spacing: 8
                AssetControlFavouritesButton { toolbar: header.toolbar; compact: header.compact }
                AssetControlViewMapButton { toolbar: header.toolbar; compact: header.compact }
                Row {
                    objectName: "asset-control-view-mode"
                    spacing: 0
                    VNTextButton {
                        objectName: "asset-control-view-mode-cards"
                        text: header.compact ? "" : "Cards"
                        iconName: "view_agenda"
                        tip: "Cards"
                        checked: !header.toolbar.tableView
                        onClicked: header.toolbar.setTableView(false)
                    }
                    VNTextButton {
                        objectName: "asset-control-view-mode-table"
                        text: header.compact ? "" : "Table"
                        iconName: "table_rows"
                        tip: "Table"
                        checked: header.toolbar.tableView
                        onClicked: header.toolbar.setTableView(true)
                    }
                }
                VNTextButton {
                    objectName: "asset-control-toggle-inspector"
                    iconName: "vertical_split"
                    checked: header.toolbar.showInspector
                    tip: header.toolbar.showInspector ? "Hide asset inspector" : "Show asset inspector"
                    onClicked: header.toolbar.toggleInspector()
                }
            }
        }
    }

    Rectangle {
        id: tools
        objectName: "asset-control-tools"
        Layout.fillWidth: true
        implicitHeight: toolsRow.implicitHeight + (header.shell.wide ? 4 : 10) + 10
        color: header.VN.glass ? "transparent" : header.VN.cardColour

        // Wide: the search and the browse controls in one row. Narrow: the search, then the
        // scope picker under it at the full width.
        GridLayout {
            id: toolsRow
            x: 16
            y: header.shell.wide ? 4 : 10
            width: tools.width - 32
            columns: header.shell.wide ? 2 : 1
            rowSpacing: 10
            columnSpacing: header.shell.wide && header.toolbar.showInspector ? 33 : 12

            AssetControlSearchField {
                id: search
                tab: header.tab
                toolbar: header.toolbar
                Layout.fillWidth: !(header.shell.wide && header.toolbar.showInspector)
                Layout.preferredWidth: header.shell.wide && header.toolbar.showInspector
                                       ? header.shell.searchWidth(toolsRow.width) : implicitWidth
            }
            AssetControlComboBox {
                id: scopePicker
                objectName: "asset-control-scope-picker-" + header.toolbar.scopeKey
                visible: !header.shell.wide
                Layout.fillWidth: true
                model: header.toolbar.scopeEntries
                textRole: "label"
                valueRole: "value"
                currentIndex: Math.max(0, indexOfValue(header.toolbar.scopeKey))
                Accessible.name: "Client, customer or site"
                onActivated: header.toolbar.chooseScope(currentValue)
            }
            AssetControlBrowseControls {
                visible: header.shell.wide
                Layout.fillWidth: header.toolbar.showInspector
                toolbar: header.toolbar
            }
        }
    }

    // Narrow layouts: the status filter, then favourites, the map and the browse controls.
    Rectangle {
        objectName: "asset-control-filters"
        visible: !header.shell.wide
        Layout.fillWidth: true
        implicitHeight: filterScroll.implicitHeight + 12
        color: header.VN.glass ? "transparent" : header.VN.cardColour
        Flickable {
            id: filterScroll
            x: 15
            width: parent.width - 30
            implicitHeight: statusFilter.implicitHeight
            height: implicitHeight
            contentWidth: statusFilter.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            AssetControlStatusFilter {
                id: statusFilter
                tab: header.tab
            }
        }
    }
    Rectangle {
        objectName: "asset-control-browse-options"
        visible: !header.shell.wide
        Layout.fillWidth: true
        implicitHeight: options.implicitHeight + 4
        color: header.VN.glass ? "transparent" : header.VN.cardColour
        Flow {
            id: options
            x: 16
            width: parent.width - 28
            spacing: 8
            AssetControlFavouritesButton { toolbar: header.toolbar; compact: false }
            AssetControlViewMapButton { toolbar: header.toolbar; compact: false }
            AssetControlBrowseControls { toolbar: header.toolbar }
        }
    }
}
