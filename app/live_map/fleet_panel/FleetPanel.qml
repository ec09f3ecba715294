import QtQml
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Vantorel.Theme
import Vantorel.LiveMapFleet
import Vantorel.LiveMapFleetPanel

// The live map's fleet panel: search, quick status chips, the category chip, the active-filters
// bar and the grouped asset list. Platform text is shown as plain text.
Rectangle {
    id: panel

    required property var screen
    readonly property FleetPanelState fleet: fleetState
    // Below 720 px the panel is a sheet with its own header, scope pills and view options.
    readonly property bool narrow: panel.screen ? panel.screen.fleetSheetMode : false

    color: panel.VN.cardColour
    border.color: panel.VN.border

    FleetPanelState {
        id: fleetState
        screen: panel.screen
        Component.onCompleted: setPickerHost(panel)
    }

    FleetWatchlistControls {
        id: watchlistControls
        panel: fleetState
    }
    FleetStatusFilterChips {
        id: statusChips
        panel: fleetState
        withReset: true
    }

    // Where the prepared asset menu shows, once its settings lookup (if any) is over.
    property point assetMenuPoint: Qt.point(0, 0)

    // Opens the one asset menu at a point of the panel; nothing when one is open already.
    function openAssetMenu(assetId, item, x, y) {
        if (fleetState.assetMenu.open)
            return
        assetMenuPoint = item.mapToItem(panel, x, y)
        fleetState.assetMenu.openFor(assetId)
    }

    Menu {
        id: assetMenu
        objectName: "fleetAssetMenu"
        // Closed by a choice, a dismissal or the state: only a choice is carried out.
        property string chosen: ""
        onAboutToShow: chosen = ""
        onClosed: {
            if (fleetState.assetMenu.open)
                fleetState.assetMenu.choose(chosen)
        }

        Instantiator {
            model: fleetState.assetMenu.entries
            delegate: MenuItem {
                id: assetEntry
                required property var modelData
                objectName: "fleet-asset-menu-" + modelData.value
                text: modelData.label
                enabled: modelData.enabled
                height: 48
                // Drawn as plain text: the button's own label would take the "&" of "Trips & stops"
                // for a shortcut mark.
                contentItem: Text {
                    objectName: "fleet-asset-menu-label-" + assetEntry.modelData.value
                    leftPadding: 8
                    verticalAlignment: Text.AlignVCenter
                    text: assetEntry.modelData.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: assetEntry.enabled ? panel.VN.ink : panel.VN.muted
                }
                onTriggered: assetMenu.chosen = modelData.value
            }
            onObjectAdded: (index, object) => assetMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => assetMenu.removeItem(object)
        }
    }

    Connections {
        target: fleetState.assetMenu
        function onShowRequested() { assetMenu.popup(panel, panel.assetMenuPoint.x, panel.assetMenuPoint.y) }
        // A stale menu goes after the frame, without a result.
        function onCloseRequested() { Qt.callLater(assetMenu.dismiss) }
    }
    Connections {
        target: fleetState
        // The fleet table's row and cell menus open the same asset menu where they were asked.
        function onAssetContextMenuRequested(assetId, globalX, globalY) {
            const point = panel.mapFromGlobal(globalX, globalY)
            panel.openAssetMenu(assetId, panel, point.x, point.y)
        }
    }

    Column {
        id: controls
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 8

        // The narrow header: the tabs, or the search field while the search is open, then the
        // search, view options and close buttons.
        Item {
            id: mobileHeader
            objectName: "fleetMobileHeader"
            visible: panel.narrow
            width: parent.width
            height: visible ? 49 : 0
            readonly property var layout: fleetState.mobileHeaderLayout(width, assetsLabel.advanceWidth,
                                                                        statusLabel.advanceWidth)

            TextMetrics { id: assetsLabel; text: "Assets"; font.pixelSize: 14; font.weight: 600 }
            TextMetrics { id: statusLabel; text: "Status"; font.pixelSize: 14; font.weight: 600 }

            Row {
                anchors { left: parent.left; right: parent.right; top: parent.top
                          leftMargin: mobileHeader.layout.padding; rightMargin: mobileHeader.layout.padding }
                height: 48

                Repeater {
                    model: fleetState.fleetSearchOpen ? [] : [
                        { key: "map-mobile-assets-tab", label: "Assets", icon: "list", status: false },
                        { key: "map-mobile-stats-tab", label: "Status", icon: "bar_chart", status: true }
                    ]
                    delegate: Item {
                        id: mobileTab
                        required property var modelData
                        readonly property bool selected: fleetState.statsMode === modelData.status
                        objectName: modelData.key
                        width: modelData.status ? mobileHeader.layout.statusTabWidth : mobileHeader.layout.assetsTabWidth
                        height: 48
                        Accessible.role: Accessible.PageTab
                        Accessible.name: modelData.label
                        Accessible.selected: selected
                        HoverHandler { id: mobileTabHover }
                        FleetPlainToolTip { visible: mobileTabHover.hovered; plainText: mobileTab.modelData.label }
                        TapHandler { onTapped: fleetState.setStatsMode(mobileTab.modelData.status) }
                        Row {
                            anchors.centerIn: parent
                            spacing: 6
                            VNIcon {
                                name: mobileTab.modelData.icon
                                size: 24
                                color: panel.VN.ink
                                opacity: mobileTab.selected ? 1 : 0.65
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                visible: mobileHeader.layout.tabLabels
                                text: mobileTab.modelData.label
                                textFormat: Text.PlainText
                                color: panel.VN.ink
                                opacity: mobileTab.selected ? 1 : 0.65
                                font.pixelSize: 14
                                font.weight: 600
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        Rectangle {
                            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                            height: 2
                            color: mobileTab.selected ? panel.VN.accent : "transparent"
                        }
                    }
                }

                Item {
                    width: Math.max(0, parent.width - (fleetState.fleetSearchOpen ? 96
                           : mobileHeader.layout.assetsTabWidth + mobileHeader.layout.statusTabWidth + 144))
                    height: 1
                }

                Repeater {
                    model: [
                        { key: "map-mobile-search", icon: "search", tip: "Search fleet" },
                        { key: "map-mobile-view-options", icon: "tune", tip: "View options" },
                        { key: "map-mobile-close", icon: "close", tip: "Close fleet panel" }
                    ]
                    delegate: ToolButton {
                        id: headerButton
                        required property var modelData
                        objectName: modelData.key
                        visible: modelData.key !== "map-mobile-search" || !fleetState.fleetSearchOpen
                        width: 48
                        height: 48
                        padding: 0
                        Accessible.name: modelData.tip
                        onClicked: modelData.key === "map-mobile-search" ? fleetState.openFleetSearch()
                                 : modelData.key === "map-mobile-view-options" ? fleetState.openViewOptions()
                                 : fleetState.closeFleetPanel()
                        VNIcon {
                            anchors.centerIn: parent
                            name: headerButton.modelData.icon
                            size: 24
                            color: panel.VN.ink
                        }
                        Rectangle {
                            objectName: "map-mobile-view-options-badge"
                            visible: headerButton.modelData.key === "map-mobile-view-options" && fleetState.viewOptionsBadge
                            width: 8
                            height: 8
                            radius: 4
                            color: panel.VN.accent
                            anchors { right: parent.right; top: parent.top; margins: 10 }
                        }
                        FleetPlainToolTip { visible: headerButton.hovered; plainText: headerButton.modelData.tip }
                    }
                }
            }

            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: 1
                color: panel.VN.border
            }
        }

        // The narrow panel's scope pills.
        Flow {
            id: scopeBar
            objectName: "fleetScopeBar"
            visible: panel.narrow && !fleetState.statsMode && !fleetState.selecting && !fleetState.fleetSearchOpen
            width: parent.width
            spacing: 8
            readonly property bool wraps: fleetState.scopePillsWrap(width, allLabel.advanceWidth, favouritesLabel.advanceWidth)
            TextMetrics { id: allLabel; text: "All assets"; font.pixelSize: 14; font.weight: 500 }
            TextMetrics { id: favouritesLabel; text: "Favourites"; font.pixelSize: 14; font.weight: 500 }

            Repeater {
                model: [
                    { key: "map-scope-all-assets", label: "All assets", icon: "apps", favourites: false },
                    { key: "map-scope-favourites", label: "Favourites", icon: "star", favourites: true }
                ]
                delegate: Rectangle {
                    id: pill
                    required property var modelData
                    readonly property bool selected: modelData.favourites ? fleetState.favouritesOnly
                                                                          : fleetState.allAssetsSelected
                    objectName: modelData.key
                    width: scopeBar.wraps ? Math.min(scopeBar.width, Math.max(48, pillRow.implicitWidth + 20))
                                          : (scopeBar.width - 8) / 2
                    height: 44
                    radius: 8
                    color: pill.selected ? Qt.rgba(panel.VN.accent.r, panel.VN.accent.g, panel.VN.accent.b, 0.18)
                                         : Qt.rgba(panel.VN.ink.r, panel.VN.ink.g, panel.VN.ink.b, 0.06)
                    border.color: pill.selected ? Qt.rgba(panel.VN.accent.r, panel.VN.accent.g, panel.VN.accent.b, 0.5)
                                                : Qt.rgba(panel.VN.ink.r, panel.VN.ink.g, panel.VN.ink.b, 0.14)
                    Accessible.role: pill.modelData.favourites ? Accessible.CheckBox : Accessible.Button
                    Accessible.name: pill.modelData.label
                    Accessible.checked: pill.modelData.favourites && pill.selected
                    TapHandler {
                        enabled: !panel.screen.clientSwitching
                        onTapped: pill.modelData.favourites ? fleetState.setFavouritesOnly(!fleetState.favouritesOnly)
                                                            : fleetState.showAllAssets()
                    }
                    Row {
                        id: pillRow
                        anchors.centerIn: parent
                        spacing: 8
                        VNIcon {
                            name: pill.modelData.favourites && !pill.selected ? "star_border" : pill.modelData.icon
                            size: 18
                            color: pill.selected ? panel.VN.accent : panel.VN.ink
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: pill.modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 14
                            font.weight: 500
                            color: pill.selected ? panel.VN.accent : panel.VN.ink
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }

        Row {
            objectName: "fleetHeaderTabs"
            visible: !panel.narrow
            width: parent.width
            spacing: 8

            Repeater {
                model: [
                    { key: "map-fleet-assets-tab", label: "Assets", icon: "list", status: false },
                    { key: "map-fleet-stats-tab", label: "Status", icon: "bar_chart", status: true }
                ]
                delegate: Item {
                    id: tab
                    required property var modelData
                    readonly property bool selected: fleetState.statsMode === modelData.status
                    objectName: modelData.key
                    width: Math.max(48, tabRow.implicitWidth + 16)
                    height: 48
                    Accessible.role: Accessible.PageTab
                    Accessible.name: modelData.label
                    Accessible.selected: selected
                    TapHandler { onTapped: fleetState.setStatsMode(tab.modelData.status) }

                    Row {
                        id: tabRow
                        anchors.centerIn: parent
                        spacing: 6
                        VNIcon {
                            name: tab.modelData.icon
                            size: 18
                            color: panel.VN.ink
                            opacity: tab.selected ? 1 : 0.8
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: tab.modelData.label
                            textFormat: Text.PlainText
                            color: panel.VN.ink
                            // Fainter would not read on glass; the line below marks the chosen tab.
                            opacity: tab.selected ? 1 : 0.8
                            font.weight: Font.DemiBold
                        }
                    }
                    Rectangle {
                        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                        height: 2
                        color: tab.selected ? panel.VN.accent : "transparent"
                    }
                }
            }

            Item {
                width: Math.max(0, parent.width - 2 * 96 - viewButton.width - 16
                                   - (distanceRefresh.visible ? distanceRefresh.width + 8 : 0))
                height: 1
            }

            // A new device position for the distance groups.
            ToolButton {
                id: distanceRefresh
                objectName: "fleet-distance-refresh"
                visible: fleetState.distanceRefreshShown && !fleetState.statsMode
                width: 40
                height: 48
                enabled: !fleetState.locating
                Accessible.name: fleetState.locating ? "Finding your location…" : "Refresh my location"
                ToolTip.text: fleetState.distanceLocationTooltip
                ToolTip.visible: hovered
                onClicked: fleetState.requestMyLocation()

                BusyIndicator {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    visible: fleetState.locating
                    running: visible
                }
                VNIcon {
                    anchors.centerIn: parent
                    visible: !fleetState.locating
                    name: "refresh"
                    size: 18
                    color: panel.VN.ink
                }
            }

            ToolButton {
                id: viewButton
                objectName: "fleetViewButton"
                visible: !fleetState.statsMode
                height: 48
                text: fleetState.showTree ? "Tree" : fleetState.showTable ? "Table" : "List"
                onClicked: viewMenu.popup(viewButton, 0, viewButton.height)

                Menu {
                    id: viewMenu
                    objectName: "fleetViewMenu"
                    MenuItem {
                        objectName: "fleet-view-list"
                        text: "List"
                        onTriggered: { fleetState.setFleetTree(false); fleetState.setFleetTable(false) }
                    }
                    MenuItem {
                        objectName: "fleet-view-table"
                        text: "Table"
                        onTriggered: { fleetState.setFleetTree(false); fleetState.setFleetTable(true) }
                    }
                    MenuItem {
                        objectName: "fleet-view-tree"
                        text: "Tree"
                        onTriggered: fleetState.setFleetTree(true)
                    }

                    MenuSeparator { }

                    Menu {
                        id: groupMenu
                        objectName: "fleet-view-group-by"
                        title: "Group by"
                        Instantiator {
                            model: fleetState.groupingOptions
                            delegate: MenuItem {
                                required property var modelData
                                objectName: "fleet-group-" + modelData.id
                                text: modelData.label
                                checkable: true
                                checked: modelData.selected
                                onTriggered: fleetState.setGrouping(modelData.id)
                            }
                            onObjectAdded: (index, object) => groupMenu.insertItem(index, object)
                            onObjectRemoved: (index, object) => groupMenu.removeItem(object)
                        }
                    }

                    Menu {
                        id: sortMenu
                        objectName: "fleet-view-sort"
                        title: "Sort"
                        Instantiator {
                            model: fleetState.sortOptions
                            delegate: MenuItem {
                                required property var modelData
                                objectName: "fleet-sort-" + modelData.id
                                text: modelData.label
                                checkable: true
                                checked: modelData.selected
                                onTriggered: fleetState.setAssetSort(modelData.id)
                            }
                            onObjectAdded: (index, object) => sortMenu.insertItem(index, object)
                            onObjectRemoved: (index, object) => sortMenu.removeItem(object)
                        }
                    }
                }
            }
        }

        Row {
            objectName: "map-asset-selection-scope"
            visible: fleetState.assetSelectionText !== ""
            width: parent.width
            spacing: 8

            VNIcon {
                name: "map"
                size: 18
                color: panel.VN.muted
                anchors.verticalCenter: parent.verticalCenter
            }

            Text {
                objectName: "map-asset-selection-text"
                width: parent.width - 66
                text: fleetState.assetSelectionText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font.pixelSize: 12
                color: panel.VN.ink
            }

            ToolButton {
                objectName: "map-clear-asset-selection"
                width: 32
                height: 32
                anchors.verticalCenter: parent.verticalCenter
                Accessible.name: "Return to Live Map"
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                onClicked: fleetState.returnToLiveMap()

                VNIcon {
                    anchors.centerIn: parent
                    name: "close"
                    size: 18
                    color: panel.VN.muted
                }
            }
        }

        TextField {
            id: searchField
            objectName: "fleetSearchField"
            visible: !panel.narrow || fleetState.fleetSearchOpen
            width: parent.width
            placeholderText: "Search fleet"
            maximumLength: 120
            color: panel.VN.ink
            // The muted grey reads 4.2:1 on the field's fill; the ink, faded, reads as a hint.
            placeholderTextColor: panel.VN.glass ? panel.VN.ink : Qt.alpha(panel.VN.ink, 0.7)
            background: Rectangle {
                radius: 8
                color: panel.VN.field
                border.width: 1
                border.color: searchField.activeFocus ? panel.VN.accent : panel.VN.border
            }
            text: fleetState.searchText
            onTextEdited: fleetState.setSearchText(text)
        }

        Row {
            objectName: "fleetScopeButtons"
            visible: !panel.narrow && !fleetState.statsMode && !fleetState.selecting
            spacing: 6

            Button {
                objectName: "map-fleet-all-assets"
                text: "All assets"
                checkable: true
                checked: fleetState.allAssetsSelected
                enabled: fleetState.showAllAssetsEnabled
                onClicked: { checked = Qt.binding(() => fleetState.allAssetsSelected); fleetState.showAllAssets() }
            }

            Button {
                objectName: "map-fleet-favourites"
                text: "Favourites"
                checkable: true
                checked: fleetState.favouritesOnly
                enabled: !panel.screen.clientSwitching
                onClicked: { checked = Qt.binding(() => fleetState.favouritesOnly); fleetState.setFavouritesOnly(!fleetState.favouritesOnly) }
            }

            Button {
                objectName: "map-fleet-select"
                text: "Select"
                onClicked: fleetState.setSelecting(true)
            }
        }

        // The favourites scope's status: loading, unavailable favourites, a failed read.
        Column {
            objectName: "map-favourites-status"
            visible: fleetState.favouritesStatusLine !== "" || fleetState.favouritesUnavailableLine !== ""
            width: parent.width
            spacing: 4

            Text {
                objectName: "map-favourites-status-line"
                visible: text !== ""
                width: parent.width
                text: fleetState.favouritesStatusLine
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: panel.VN.muted
            }

            Text {
                objectName: "map-favourites-unavailable"
                visible: text !== ""
                width: parent.width
                text: fleetState.favouritesUnavailableLine
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: panel.VN.muted
            }

            Flow {
                visible: fleetState.favouritesStatusButtons
                width: parent.width
                spacing: 6

                Button {
                    objectName: "map-favourites-retry"
                    text: "Retry favourites"
                    flat: true
                    onClicked: fleetState.retryFavourites()
                }

                Button {
                    objectName: "map-favourites-leave"
                    text: fleetState.favouritesLeaveLabel
                    flat: true
                    onClicked: fleetState.leaveFavourites()
                }
            }
        }

        Column {
            objectName: "fleetSelectionBlock"
            visible: !fleetState.statsMode && fleetState.selectionLine !== ""
            width: parent.width
            spacing: 4

            Row {
                width: parent.width
                spacing: 8

                Text {
                    objectName: "fleetSelectionLine"
                    width: parent.width - (doneButton.visible ? doneButton.width + 8 : 0)
                    text: fleetState.selectionLine
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: panel.VN.ink
                    font.weight: Font.DemiBold
                    anchors.verticalCenter: parent.verticalCenter
                }

                Button {
                    id: doneButton
                    objectName: "map-fleet-select-done"
                    visible: fleetState.selecting
                    flat: true
                    text: "Done"
                    onClicked: fleetState.setSelecting(false)
                }
            }

            Flow {
                width: parent.width
                spacing: 4

                Button {
                    id: selectedActions
                    objectName: "map-selected-asset-actions"
                    visible: fleetState.selectedActionsShown
                    enabled: fleetState.selectedActionsEnabled
                    flat: true
                    implicitHeight: Math.max(implicitContentHeight + topPadding + bottomPadding,
                                             fleetState.selectedActionsHeight)
                    hoverEnabled: true
                    ToolTip.visible: hovered
                    ToolTip.text: fleetState.selectedActionsTooltip
                    Accessible.name: "Set…"
                    Accessible.description: fleetState.selectedActionsTooltip
                    onClicked: selectedActionsMenu.open()
                    contentItem: Row {
                        spacing: 6
                        VNIcon {
                            visible: !fleetState.categoryBusy
                            name: "edit"
                            size: 18
                            color: panel.VN.ink
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        BusyIndicator {
                            visible: fleetState.categoryBusy
                            running: visible
                            width: 18
                            height: 18
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: "Set…"
                            textFormat: Text.PlainText
                            font.pixelSize: panel.VN.body.pixelSize
                            font.weight: Font.Medium
                            color: selectedActions.enabled ? panel.VN.ink : panel.VN.muted
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        VNIcon {
                            name: "arrow_drop_down"
                            size: 18
                            color: panel.VN.ink
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }

                    Menu {
                        id: selectedActionsMenu
                        objectName: "map-selected-asset-actions-menu"
                        y: selectedActions.height

                        MenuItem {
                            objectName: "map-set-selected-categories"
                            text: "Set categories…"
                            height: 48
                            onTriggered: fleetState.chooseSelectedAssetAction("categories")
                        }
                        MenuItem {
                            objectName: "map-set-selected-site"
                            text: "Set site…"
                            height: 48
                            onTriggered: fleetState.chooseSelectedAssetAction("site")
                        }
                    }
                }
                Button {
                    objectName: "map-select-assets-circle"
                    flat: true
                    text: "Select in circle"
                    enabled: !panel.screen.clientSwitching && !panel.screen.assetsLoading
                    onClicked: panel.screen.startCircleSelection()
                }
                Button {
                    objectName: "map-fleet-select-all"
                    visible: fleetState.selecting
                    flat: true
                    text: "Select all"
                    enabled: fleetState.selectAllEnabled
                    onClicked: fleetState.selectAllVisible()
                }
                Button {
                    objectName: "map-fleet-fit-selected"
                    flat: true
                    text: "Fit selected"
                    enabled: fleetState.selectedCount > 0
                    onClicked: fleetState.fitSelected()
                }
                Button {
                    objectName: "map-fleet-show-only-selected"
                    flat: true
                    checkable: true
                    checked: fleetState.showOnlySelected
                    text: "Show only selected"
                    enabled: fleetState.selectedCount > 0
                    onClicked: {
                        const on = !fleetState.showOnlySelected
                        checked = Qt.binding(() => fleetState.showOnlySelected)
                        fleetState.setShowOnlySelected(on)
                    }
                    background: Rectangle {
                        radius: 4
                        color: fleetState.showOnlySelected
                               ? Qt.rgba(panel.VN.accent.r, panel.VN.accent.g, panel.VN.accent.b, 0.16)
                               : "transparent"
                    }
                }
                Button {
                    objectName: "map-fleet-clear-selection"
                    flat: true
                    text: "Clear selection"
                    enabled: fleetState.selectedCount > 0
                    onClicked: fleetState.clearAssetSelection()
                }
            }
        }

        Flow {
            objectName: "fleetQuickStatusChips"
            width: parent.width
            spacing: 6
            visible: fleetState.quickStatusChips.length > 0

            Repeater {
                model: fleetState.quickStatusChips

                delegate: Rectangle {
                    id: chip
                    required property var modelData
                    objectName: "quickStatus-" + chip.modelData.id
                    width: chipRow.implicitWidth + 20
                    height: 30
                    radius: 15
                    color: chip.modelData.selected ? Qt.rgba(chip.modelData.colour.r, chip.modelData.colour.g,
                                                             chip.modelData.colour.b, 0.2) : "transparent"
                    border.color: panel.VN.border

                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 6

                        Rectangle {
                            width: 7
                            height: 7
                            radius: 3.5
                            color: chip.modelData.colour
                            anchors.verticalCenter: parent.verticalCenter
                        }

                        Text {
                            text: VN.isolated(chip.modelData.label) + " " + chip.modelData.count
                            textFormat: Text.PlainText
                            color: panel.VN.ink
                            font.weight: chip.modelData.selected ? Font.DemiBold : Font.Normal
                        }
                    }

                    TapHandler {
                        onTapped: fleetState.toggleQuickStatus(chip.modelData.id)
                    }
                }
            }
        }

        FleetFilterChip {
            objectName: "fleetSearchFilterChip"
            width: parent.width
            text: fleetState.searchFilterChip
            clearTip: "Show the whole fleet"
            onCleared: fleetState.clearSearchFilter()
        }

        Rectangle {
            objectName: "fleetActiveFilters"
            visible: fleetState.activeFiltersText !== ""
            width: parent.width
            height: visible ? 36 : 0
            radius: 8
            color: Qt.rgba(panel.VN.accent.r, panel.VN.accent.g, panel.VN.accent.b, 0.1)
            border.color: Qt.rgba(panel.VN.accent.r, panel.VN.accent.g, panel.VN.accent.b, 0.25)

            Text {
                objectName: "fleetActiveFiltersText"
                anchors { left: parent.left; right: clearAll.left; verticalCenter: parent.verticalCenter
                          leftMargin: 12 }
                text: fleetState.activeFiltersText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: panel.VN.ink
            }

            Button {
                id: clearAll
                objectName: "fleetClearAll"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter; rightMargin: 4 }
                flat: true
                text: "Clear all"
                onClicked: fleetState.clearAll()
            }
        }

        FleetFilterChip {
            objectName: "fleetTreeChip"
            width: parent.width
            text: fleetState.treeChip
            clearTip: "Clear tree filter"
            onCleared: fleetState.setTreeScope("", "")
        }

        FleetFilterChip {
            objectName: "fleetCategoryChip"
            width: parent.width
            text: fleetState.categoryChip
            clearTip: "Show all categories"
            onCleared: fleetState.clearCategoryFilter()
        }

        FleetStatusChipRow {
            objectName: "fleetStatusChips"
            visible: !fleetState.statsMode && statusChips.shown
            width: parent.width
            chips: statusChips
            key: "fleet-chip"
        }

        // The watchlist button and the rules' readings close the Assets tab's filters.
        FleetWatchlistRow {
            objectName: "fleetWatchlistControls"
            visible: watchlistControls.assetsRowShown
            width: parent.width
            controls: watchlistControls
            key: "fleet-watchlist"
            controlSize: fleetState.selectedActionsHeight
        }
    }

    Loader {
        objectName: "fleetStatsSlot"
        active: fleetState.statsMode
        visible: active
        anchors { left: parent.left; right: parent.right; top: controls.bottom; bottom: parent.bottom
                  topMargin: 8 }
        sourceComponent: FleetStatsPanel {
            panel: fleetState
        }
    }

    Loader {
        objectName: "fleetTableSlot"
        active: fleetState.showTable && !fleetState.statsMode && !fleetState.showSearchResults
        visible: active
        anchors { left: parent.left; right: parent.right; top: controls.bottom; bottom: parent.bottom
                  topMargin: 8 }
        sourceComponent: FleetTable {
            tableState: fleetState.table
        }
    }

    Loader {
        objectName: "fleetTreeSlot"
        active: fleetState.showTree && !fleetState.statsMode && !fleetState.showSearchResults
        visible: active
        anchors { left: parent.left; right: parent.right; top: controls.bottom; bottom: parent.bottom
                  topMargin: 8 }
        sourceComponent: FleetTree {
            tree: fleetState.tree
            onAssetTapped: assetId => fleetState.openAsset(assetId)
        }
    }

    Loader {
        objectName: "fleetSearchSlot"
        active: fleetState.showSearchResults
        visible: active
        anchors { left: parent.left; right: parent.right; top: controls.bottom; bottom: parent.bottom
                  topMargin: 8 }
        sourceComponent: FleetSearchResults {
            searchState: fleetState.searchResults
            localList: searchLocalList
            assetRow: searchAssetRow
        }
    }

    ListView {
        id: list
        objectName: "fleetAssetList"
        visible: !fleetState.showTable && !fleetState.showTree && !fleetState.statsMode
                 && !fleetState.showSearchResults
        anchors { left: parent.left; right: parent.right; top: controls.bottom; bottom: parent.bottom
                  topMargin: 8 }
        clip: true
        model: fleetState.rows
        bottomMargin: 16
        reuseItems: true
        // Rows are made as they scroll in, never ahead of time: a new fleet list can come while
        // a row beyond its end is still being made, which the view then cannot cancel.
        cacheBuffer: 0
        ScrollBar.vertical: ScrollBar { }

        delegate: assetRowDelegate
    }

    // One row of the fleet list, shared by the list and the search's matching assets.
    Component {
        id: assetRowDelegate

        Item {
            id: row

            required property int index
            required property string kind
            required property var key
            required property var title
            required property var count
            required property var collapsed
            required property var categoryGroup
            required property var categoryFiltered
            required property var canFit
            required property var nameLine
            required property var siteLine
            required property var metadataLine
            required property var client
            required property var statusColour
            required property var selected
            required property var favourite
            required property var favouriteSaving
            required property var thumbnail

            objectName: row.kind === "asset" ? "list-asset-" + row.key
                        : row.kind === "header" ? "group-header-" + row.key : "fleet-" + row.kind
            width: ListView.view.width
            height: row.kind === "header" ? 40 : row.kind === "asset" ? tile.implicitHeight + 20
                    : emptyFavourites.visible ? emptyFavourites.implicitHeight + 32
                    : row.kind === "distanceError" ? distanceError.implicitHeight + 24
                    : message.implicitHeight + 24

            // Group header: collapse, category filter and fit.
            Item {
                visible: row.kind === "header"
                anchors.fill: parent

                TapHandler {
                    onTapped: fleetState.toggleGroup(row.key)
                }

                // A tile dragged here adds this category to its asset.
                DropArea {
                    objectName: "map-category-drop-" + row.key
                    anchors.fill: parent
                    // Its overlay covers the header's title and buttons.
                    z: 2
                    keys: ["vantorel/fleet-asset"]
                    onEntered: drag => {
                        const ok = row.kind === "header" && drag.source && drag.source.fleetPanel === fleetState
                            && fleetState.canDropOnGroup(drag.source.assetId, row.key, drag.source.scopeKey)
                        drag.accepted = ok
                        if (ok)
                            fleetState.dragEnteredGroup(drag.source.assetId, row.key, drag.source.scopeKey)
                    }
                    onDropped: drop => {
                        if (drop.source && drop.source.fleetPanel === fleetState)
                            fleetState.dropOnGroup(drop.source.assetId, row.key, row.title, drop.source.scopeKey)
                    }

                    // Drawn over the header while an accepted drag is over it.
                    Rectangle {
                        objectName: "map-category-drop-overlay-" + row.key
                        anchors.fill: parent
                        visible: parent.containsDrag
                        color: Qt.rgba(panel.VN.brandAccent.r, panel.VN.brandAccent.g, panel.VN.brandAccent.b, 0.94)
                        border.color: panel.VN.brandAccent
                        border.width: 2
                        radius: 8

                        Text {
                            anchors { fill: parent; margins: 6 }
                            text: "Add to " + (row.kind === "header" ? VN.isolated(row.title) : "")
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.weight: 600
                            color: panel.VN.onColour(panel.VN.brandAccent)
                        }
                    }
                }

                VNIcon {
                    id: chevron
                    anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
                    name: row.collapsed ? "chevron_right" : "expand_more"
                    size: 20
                    color: panel.VN.muted
                }

                Text {
                    anchors { left: chevron.right; right: headerButtons.left; leftMargin: 6
                              verticalCenter: parent.verticalCenter }
                    text: row.kind === "header" ? VN.isolated(row.title) + " · " + row.count : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    font.weight: Font.DemiBold
                    color: panel.VN.ink
                }

                Row {
                    id: headerButtons
                    anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }

                    ToolButton {
                        objectName: "filter-group-" + row.key
                        visible: row.categoryGroup === true
                        width: 32
                        height: 32
                        checked: row.categoryFiltered === true
                        ToolTip.text: row.categoryFiltered ? "Clear category filter" : "Show only " + row.title + " on map"
                        ToolTip.visible: hovered
                        onClicked: fleetState.filterGroup(row.key)

                        VNIcon {
                            anchors.centerIn: parent
                            name: "filter_list"
                            size: 18
                            color: row.categoryFiltered ? panel.VN.accent : panel.VN.muted
                        }
                    }

                    ToolButton {
                        objectName: "fit-group-" + row.key
                        width: 32
                        height: 32
                        enabled: row.canFit === true
                        ToolTip.text: "Fit " + VN.isolated(row.title) + " on map"
                        ToolTip.visible: hovered
                        onClicked: fleetState.fitGroup(row.key)

                        VNIcon {
                            anchors.centerIn: parent
                            name: "fit_screen"
                            size: 18
                            color: panel.VN.muted
                        }
                    }
                }
            }

            // Asset tile.
            Rectangle {
                visible: row.kind === "asset"
                anchors { fill: parent; leftMargin: 8; rightMargin: 8; topMargin: 2; bottomMargin: 2 }
                radius: 10
                color: row.selected ? Qt.rgba(panel.VN.accent.r, panel.VN.accent.g, panel.VN.accent.b, 0.12)
                                    : "transparent"
                border.color: row.selected ? panel.VN.accent : panel.VN.border

                TapHandler {
                    onTapped: fleetState.openAsset(row.key)
                }

                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: (point, button) => panel.openAssetMenu(row.key, parent, point.position.x, point.position.y)
                }

                Column {
                    id: tile
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
                    spacing: 2

                    Row {
                        spacing: 8
                        width: parent.width

                        Rectangle {
                            width: 14
                            height: 14
                            radius: 7
                            anchors.verticalCenter: parent.verticalCenter
                            color: row.kind === "asset" ? row.statusColour : "transparent"
                            border.color: "#66000000"
                        }

                        Text {
                            objectName: "map-asset-name-" + row.key
                            width: parent.width - (fleetState.selecting ? 74 : 106)
                            text: row.kind === "asset" ? row.title : ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.weight: Font.DemiBold
                            color: panel.VN.ink
                        }

                        ToolButton {
                            objectName: "map-favourite-" + row.key
                            readonly property bool starred: row.favourite === true
                            width: 32
                            height: 32
                            anchors.verticalCenter: parent.verticalCenter
                            enabled: fleetState.canEditFavourites && row.favouriteSaving !== true
                            Accessible.name: starred ? "Remove favourite" : "Add favourite"
                            ToolTip.text: Accessible.name
                            ToolTip.visible: hovered
                            onClicked: fleetState.toggleFavourite(row.key)

                            VNIcon {
                                anchors.centerIn: parent
                                name: parent.starred ? "star" : "star_outline"
                                size: 18
                                color: parent.starred ? "#FFCF56" : panel.VN.muted
                            }
                        }

                        // The asset menu; a plain chevron where asset control is not offered.
                        ToolButton {
                            id: actionsButton
                            objectName: "map-asset-actions-" + row.key
                            readonly property bool working: fleetState.assignmentAssetIds.indexOf(row.key) >= 0
                                                            || fleetState.assetMenu.loadingId === row.key
                            visible: !fleetState.selecting
                            width: 32
                            height: 32
                            anchors.verticalCenter: parent.verticalCenter
                            enabled: fleetState.assetActionsShown && !fleetState.assetMenu.open
                            Accessible.name: "Asset actions"
                            ToolTip.text: Accessible.name
                            ToolTip.visible: hovered && fleetState.assetActionsShown
                            onClicked: panel.openAssetMenu(row.key, actionsButton, 0, actionsButton.height)

                            BusyIndicator {
                                anchors.centerIn: parent
                                width: 18
                                height: 18
                                visible: actionsButton.working
                                running: visible
                            }

                            VNIcon {
                                anchors.centerIn: parent
                                visible: !actionsButton.working
                                name: fleetState.assetActionsShown ? "more_vert" : "chevron_right"
                                size: 18
                                color: panel.VN.muted
                            }
                        }
                    }

                    Row {
                        width: parent.width
                        spacing: 8

                        // The photo, only from the addresses the model allows; the engine's
                        // own network manager has no platform cookies.
                        Rectangle {
                            id: thumbnail
                            objectName: "map-asset-thumbnail-" + row.key
                            width: 48
                            height: 48
                            radius: 8
                            clip: true
                            color: panel.VN.field
                            Accessible.ignored: true

                            // Dragging the photo onto a category group header adds that category;
                            // the photo stays, an invisible stand-in travels with the pointer.
                            Item {
                                id: dragProxy
                                width: 48
                                height: 48
                                readonly property var fleetPanel: fleetState
                                readonly property string assetId: row.key
                                readonly property string scopeKey: fleetState.dragScopeKey
                                Drag.keys: ["vantorel/fleet-asset"]
                                Drag.hotSpot.x: 24
                                Drag.hotSpot.y: 24
                            }

                            DragHandler {
                                id: photoDrag
                                objectName: "map-asset-drag-" + row.key
                                enabled: row.kind === "asset" && fleetState.categoryActionsEnabled
                                target: dragProxy
                                onActiveChanged: {
                                    if (active) {
                                        dragProxy.Drag.start()
                                    } else {
                                        dragProxy.Drag.drop()
                                        dragProxy.x = 0
                                        dragProxy.y = 0
                                    }
                                }
                            }

                            Image {
                                id: photo
                                anchors.fill: parent
                                source: row.kind === "asset" ? row.thumbnail : ""
                                fillMode: Image.PreserveAspectCrop
                                sourceSize.width: Math.round(Screen.devicePixelRatio * 48)
                                asynchronous: true
                                visible: status === Image.Ready
                            }

                            VNIcon {
                                anchors.centerIn: parent
                                visible: photo.status !== Image.Ready
                                name: "image"
                                size: 24
                                color: panel.VN.muted
                            }

                            Rectangle {
                                anchors.fill: parent
                                radius: 8
                                color: "transparent"
                                border.color: panel.VN.border
                            }
                        }

                        Column {
                            width: parent.width - 56
                            spacing: 2

                            Text {
                                objectName: "map-list-client-" + row.key
                                visible: row.kind === "asset" && row.client !== ""
                                text: row.kind === "asset" ? row.client : ""
                                textFormat: Text.PlainText
                                font.pixelSize: 11
                                color: panel.VN.accent
                            }

                            Text {
                                visible: row.kind === "asset" && row.nameLine !== ""
                                width: parent.width
                                text: row.kind === "asset" ? row.nameLine : ""
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: panel.VN.ink
                            }

                            Text {
                                objectName: "map-asset-site-" + row.key
                                visible: row.kind === "asset" && row.siteLine !== ""
                                width: parent.width
                                text: row.kind === "asset" ? row.siteLine : ""
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: panel.VN.muted
                            }

                            Text {
                                objectName: "map-asset-metadata-" + row.key
                                width: parent.width
                                text: row.kind === "asset" ? row.metadataLine : ""
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: 12
                                color: panel.VN.muted
                            }
                        }
                    }
                }
            }

            // The favourites scope of an account that has starred nothing yet.
            Column {
                id: emptyFavourites
                objectName: "map-empty-favourites"
                visible: row.kind === "empty" && fleetState.emptyFavourites
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                          margins: 16 }
                spacing: 8

                Text {
                    width: parent.width
                    text: "Your favourite assets appear here"
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font.weight: Font.DemiBold
                    color: panel.VN.ink
                }

                Text {
                    width: parent.width
                    text: "Search for a client, site or asset. Star assets to add them to your starting map."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: panel.VN.muted
                }

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8

                    Button {
                        objectName: "map-empty-search-fleet"
                        text: "Search fleet"
                        enabled: !panel.screen.clientSwitching
                        onClicked: searchField.forceActiveFocus()
                    }

                    Button {
                        objectName: "map-empty-all-assets"
                        text: "All assets"
                        enabled: !panel.screen.clientSwitching && fleetState.showAllAssetsEnabled
                        onClicked: fleetState.showAllAssets()
                    }
                }
            }

            // Why the distances lack a position, above the groups.
            Column {
                id: distanceError
                objectName: "fleet-distance-error-block"
                visible: row.kind === "distanceError"
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                          margins: 16 }
                spacing: 6

                Text {
                    objectName: "fleet-distance-error-text"
                    width: parent.width
                    text: row.kind === "distanceError" ? row.title : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: panel.VN.ink
                }
                Text {
                    objectName: "fleet-distance-previous-location"
                    visible: fleetState.previousLocationKept
                    width: parent.width
                    text: "Distances still use your previous location."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: panel.VN.muted
                }
                Button {
                    objectName: "fleet-distance-retry"
                    text: "Retry location"
                    enabled: !fleetState.locating
                    onClicked: fleetState.requestMyLocation()
                }
            }

            // The empty state.
            Text {
                id: message
                visible: row.kind === "empty" && !fleetState.emptyFavourites
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                          margins: 16 }
                text: row.kind === "empty" ? fleetState.emptyText : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: panel.VN.muted
            }
        }
    }

    Connections {
        target: fleetState
        function onViewOptionsChanged() {
            if (fleetState.viewOptionsOpen)
                viewOptionsPopup.open()
            else
                viewOptionsPopup.close()
        }
    }

    // The narrow panel's "View options", a bottom sheet over the map.
    Popup {
        id: viewOptionsPopup
        objectName: "fleetViewOptionsPopup"
        parent: Overlay.overlay
        modal: true
        padding: 0
        width: parent ? Math.min(640, parent.width) : 0
        height: parent ? Math.min(viewOptionsLoader.implicitHeight, parent.height * 0.85) : 0
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? parent.height - height : 0
        background: Item { }
        onClosed: fleetState.closeViewOptions()
        contentItem: Loader {
            id: viewOptionsLoader
            active: fleetState.viewOptionsOpen
            sourceComponent: FleetViewOptionsSheet {
                options: fleetState.viewOptions
                onCloseRequested: fleetState.closeViewOptions()
            }
        }
    }

    // The map's own matching assets under the account search's results.
    Component {
        id: searchLocalList

        ListView {
            objectName: "fleetSearchLocalList"
            clip: true
            model: fleetState.rows
            reuseItems: true
            cacheBuffer: 0
            delegate: assetRowDelegate
        }
    }

    // A matching asset with Bluetooth tags that the account search did not return.
    Component {
        id: searchAssetRow

        ItemDelegate {
            id: assetRow
            // The loader of the results' row carries the id.
            readonly property string assetId: parent ? parent.assetId : ""
            objectName: "fleet-search-asset-" + assetId
            contentItem: Text {
                text: fleetState.assetLabel(assetRow.assetId)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: panel.VN.ink
            }
            onClicked: fleetState.openAsset(assetId)
        }
    }
}
