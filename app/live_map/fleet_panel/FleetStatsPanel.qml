import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapFleet
import Vantorel.LiveMapFleetPanel

// The Status tab's "Fleet status" panel: live status counts that filter the map, the reset, the
// operators of the last pre-starts and the statistics tiles. Its state decides every text.
Flickable {
    id: stats
    objectName: "map-fleet-stats"

    required property FleetPanelState panel
    readonly property FleetStatsPanelState statsPanel: statsState

    contentHeight: body.implicitHeight + 24
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { }

    FleetStatsPanelState {
        id: statsState
        panel: stats.panel
    }
    FleetWatchlistControls {
        id: watchlist
        panel: stats.panel
    }

    component Heading: Text {
        textFormat: Text.PlainText
        color: stats.VN.heading.color
        font.pixelSize: stats.VN.heading.pixelSize
        font.weight: stats.VN.heading.weight
        wrapMode: Text.Wrap
    }
    component Note: Text {
        textFormat: Text.PlainText
        color: stats.VN.muted
        font.pixelSize: stats.VN.small.pixelSize
        wrapMode: Text.Wrap
    }
    component SectionTitle: Text {
        textFormat: Text.PlainText
        color: stats.VN.ink
        font.pixelSize: stats.VN.small.pixelSize
        font.weight: Font.Bold
    }
    // A row that opens or closes a section kept under its key.
    component SectionToggle: Item {
        id: toggle
        required property string key
        required property string title
        property string subtitle
        readonly property bool open: statsState.revision >= 0 && statsState.isExpanded(key)
        objectName: key
        width: parent ? parent.width : 0
        height: 44
        TapHandler { onTapped: statsState.setExpanded(toggle.key, !toggle.open) }
        VNIcon {
            id: toggleIcon
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            name: toggle.open ? "expand_less" : "expand_more"
            size: 20
            color: stats.VN.muted
        }
        Column {
            anchors { left: parent.left; right: toggleIcon.left; verticalCenter: parent.verticalCenter }
            Text {
                width: parent.width
                text: toggle.title
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                color: stats.VN.ink
                elide: Text.ElideRight
            }
            Text {
                visible: toggle.subtitle !== ""
                text: toggle.subtitle
                textFormat: Text.PlainText
                font.pixelSize: stats.VN.small.pixelSize
                color: stats.VN.muted
            }
        }
    }

    Column {
        id: body
        x: 12
        y: 12
        width: stats.width - 24
        spacing: 8

        Heading { width: parent.width; text: "Fleet status" }

        Item {
            width: parent.width
            height: Math.max(summary.implicitHeight, reset.implicitHeight)
            Heading {
                id: summary
                objectName: "fleet-status-summary"
                anchors { left: parent.left; right: reset.left; verticalCenter: parent.verticalCenter }
                text: statsState.summaryText
            }
            Button {
                id: reset
                objectName: "fleet-status-show-all"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                flat: true
                text: "Reset filters"
                enabled: statsState.resetEnabled
                onClicked: statsState.resetFilters()
            }
        }

        Note { width: parent.width; text: "Live counts. Select statuses to filter the map and assets." }

        Repeater {
            model: statsState.groups
            delegate: Column {
                id: group
                required property var modelData
                width: body.width
                spacing: 2

                SectionTitle {
                    visible: !group.modelData.expandable
                    text: group.modelData.name
                }
                SectionToggle {
                    visible: group.modelData.expandable
                    key: group.modelData.key
                    title: group.modelData.name
                    subtitle: group.modelData.subtitle
                }
                Repeater {
                    model: group.modelData.expanded ? group.modelData.rows : []
                    delegate: Item {
                        id: statusRow
                        required property var modelData
                        objectName: "map-stat-" + modelData.code
                        width: group.width
                        height: 40
                        TapHandler { onTapped: statsState.toggleStatus(statusRow.modelData.code) }
                        Rectangle {
                            id: dot
                            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                            width: 12
                            height: 12
                            radius: 6
                            color: statusRow.modelData.colour
                        }
                        Text {
                            anchors { left: dot.right; right: count.left; leftMargin: 10; rightMargin: 8
                                      verticalCenter: parent.verticalCenter }
                            text: statusRow.modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: stats.VN.ink
                        }
                        Text {
                            id: count
                            objectName: "map-stat-count-" + statusRow.modelData.code
                            anchors { right: box.left; rightMargin: 6; verticalCenter: parent.verticalCenter }
                            text: statusRow.modelData.count
                            textFormat: Text.PlainText
                            font.weight: Font.Bold
                            color: stats.VN.ink
                        }
                        CheckBox {
                            id: box
                            objectName: "status-filter-" + statusRow.modelData.code
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            checked: statusRow.modelData.selected
                            onToggled: statsState.toggleStatus(statusRow.modelData.code)
                        }
                    }
                }
            }
        }

        SectionToggle {
            key: "fleet-status-more-filters"
            title: "More filters"
        }
        Note {
            visible: statsState.revision >= 0 && statsState.isExpanded("fleet-status-more-filters")
            width: parent.width
            text: "Status, power and watchlist filters apply to the map and the list."
        }
        Column {
            objectName: "fleet-status-advanced-filters"
            visible: statsState.revision >= 0 && statsState.isExpanded("fleet-status-more-filters")
            width: parent.width
            spacing: 4

            Text {
                text: "Power supply"
                textFormat: Text.PlainText
                color: stats.VN.muted
                font.pixelSize: stats.VN.small.pixelSize
            }
            ComboBox {
                id: power
                objectName: "fleet-status-power"
                width: parent.width
                model: watchlist.powerOptions
                textRole: "label"
                valueRole: "name"
                currentIndex: watchlist.powerIndex
                Accessible.name: "Power supply"
                // The state decides what shows: a choice it drops (the map is not live) springs back.
                onActivated: index => {
                    watchlist.setPowerFilter(power.valueAt(index))
                    power.currentIndex = Qt.binding(() => watchlist.powerIndex)
                }
            }
            FleetWatchlistRow {
                width: parent.width
                controls: watchlist
                key: "fleet-status-watchlist"
                controlSize: stats.panel.selectedActionsHeight
            }
        }

        SectionToggle {
            visible: statsState.showInsights
            key: "map-fleet-insights"
            title: "Fleet insights"
            subtitle: "Operators, activity, health and more"
        }

        Column {
            id: insights
            visible: statsState.showInsights && statsState.revision >= 0 && statsState.isExpanded("map-fleet-insights")
            width: parent.width
            spacing: 6

            SectionTitle { text: "Operators" }
            Repeater {
                model: [
                    { which: "today", label: "Operators today", count: statsState.operatorsToday },
                    { which: "all", label: "Operators (last pre-start)", count: statsState.operatorsAll }
                ]
                delegate: Item {
                    id: operatorRow
                    required property var modelData
                    objectName: "map-stat-operators-" + modelData.which
                    width: insights.width
                    height: 36
                    enabled: modelData.count > 0
                    opacity: enabled ? 1 : 0.5
                    TapHandler { onTapped: statsState.openOperators(operatorRow.modelData.which) }
                    VNIcon {
                        id: person
                        anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                        name: "person"
                        size: 18
                        color: stats.VN.muted
                    }
                    Text {
                        anchors { left: person.right; leftMargin: 8; verticalCenter: parent.verticalCenter }
                        text: operatorRow.modelData.label
                        textFormat: Text.PlainText
                        color: stats.VN.ink
                    }
                    Text {
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        text: operatorRow.modelData.count
                        textFormat: Text.PlainText
                        font.weight: Font.Bold
                        color: stats.VN.ink
                    }
                }
            }

            Rectangle { width: parent.width; height: 1; color: stats.VN.border }

            Item {
                width: parent.width
                height: 40
                Heading {
                    anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                    text: "Fleet now"
                }
                ToolButton {
                    id: refreshButton
                    objectName: "map-fleet-refresh"
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    enabled: !statsState.loading
                    onClicked: statsState.refresh()
                    VNIcon { anchors.centerIn: parent; name: "refresh"; size: 20; color: stats.VN.muted }
                    FleetPlainToolTip { visible: refreshButton.hovered; plainText: "Refresh fleet statistics" }
                }
            }
            ProgressBar {
                visible: statsState.loading
                width: parent.width
                indeterminate: true
            }
            Note {
                objectName: "map-fleet-insights-message"
                visible: text !== ""
                width: parent.width
                text: statsState.insightsMessage
            }

            Repeater {
                model: statsState.tiles
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    objectName: "map-fleet-tile-" + modelData.key
                    width: insights.width
                    height: cardColumn.implicitHeight + 20
                    radius: 10
                    color: "transparent"
                    border.color: stats.VN.border

                    Column {
                        id: cardColumn
                        x: 10
                        y: 10
                        width: parent.width - 20
                        spacing: 4
                        Row {
                            spacing: 8
                            VNIcon { name: card.modelData.icon; size: 18; color: stats.VN.muted }
                            Heading { text: card.modelData.title }
                        }
                        Note {
                            visible: card.modelData.message !== ""
                            width: parent.width
                            text: card.modelData.message
                        }
                        Repeater {
                            model: card.modelData.rows || []
                            delegate: Item {
                                id: bucketRow
                                required property var modelData
                                objectName: "map-fleet-bucket-" + card.modelData.key + "-" + modelData.metric
                                width: cardColumn.width
                                height: 32
                                enabled: modelData.enabled
                                Rectangle {
                                    id: bucketDot
                                    anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                                    width: 8
                                    height: 8
                                    radius: 4
                                    color: bucketRow.modelData.colour
                                }
                                Text {
                                    anchors { left: bucketDot.right; leftMargin: 8; verticalCenter: parent.verticalCenter }
                                    text: bucketRow.modelData.label
                                    textFormat: Text.PlainText
                                    color: stats.VN.ink
                                }
                                Text {
                                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                                    visible: !bucketRow.modelData.resolving
                                    text: bucketRow.modelData.count
                                    textFormat: Text.PlainText
                                    font.weight: Font.Bold
                                    color: stats.VN.ink
                                }
                                BusyIndicator {
                                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                                    visible: bucketRow.modelData.resolving
                                    running: visible
                                    width: 18
                                    height: 18
                                }
                                TapHandler {
                                    onTapped: statsState.openBucket(card.modelData.key, bucketRow.modelData.metric)
                                }
                            }
                        }
                        Flow {
                            width: parent.width
                            spacing: 6
                            Repeater {
                                model: card.modelData.chips || []
                                delegate: Rectangle {
                                    id: chip
                                    required property var modelData
                                    required property int index
                                    objectName: "map-fleet-fuel-chip-" + index
                                    enabled: modelData.enabled
                                    opacity: enabled ? 1 : 0.5
                                    width: chipRow.implicitWidth + 16
                                    height: 28
                                    radius: 14
                                    color: "transparent"
                                    border.color: stats.VN.border
                                    Row {
                                        id: chipRow
                                        anchors.centerIn: parent
                                        spacing: 4
                                        VNIcon {
                                            anchors.verticalCenter: parent.verticalCenter
                                            name: "local_gas_station"
                                            size: 16
                                            color: chip.modelData.critical ? "#D32F2F" : "#F57C00"
                                        }
                                        Text {
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: chip.modelData.text
                                            textFormat: Text.PlainText
                                            color: stats.VN.ink
                                        }
                                    }
                                    TapHandler { onTapped: statsState.openFuelAsset(chip.modelData.id, chip.modelData.label) }
                                }
                            }
                        }
                        Repeater {
                            model: card.modelData.notes || []
                            delegate: Note {
                                required property var modelData
                                width: cardColumn.width
                                text: modelData
                            }
                        }
                    }
                }
            }
        }
    }
}
