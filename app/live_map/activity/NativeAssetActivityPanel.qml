import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapActivity

// The activity tab: the asset's timeline over today, 7 days or picked dates, grouped by day; a
// row with an action opens the history at its time or the recorded pre-start. The full toolbar
// has pills; the compact one puts the period and the kind filter in menus.
ColumnLayout {
    id: panel

    required property NativeAssetActivityPanelState activity
    readonly property bool dark: panel.VN.materialTheme.dark
    readonly property color accent: panel.dark ? Qt.tint(panel.VN.materialTheme.primary, Qt.rgba(1, 1, 1, 0.45))
                                               : panel.VN.materialTheme.primary
    readonly property string fullCaption: panel.activity.caption

    function itemColour(colour) {
        return panel.dark ? Qt.tint(colour, Qt.rgba(1, 1, 1, 0.35)) : colour
    }
    function faded(colour, alpha) {
        return Qt.rgba(colour.r, colour.g, colour.b, alpha)
    }

    objectName: "native-asset-activity"
    spacing: 6

    // Full toolbar.
    Flow {
        visible: !panel.activity.compact
        Layout.fillWidth: true
        spacing: 6
        AssetActivityPill {
            objectName: "asset-activity-today"
            text: "Today"
            accent: panel.accent
            selected: panel.activity.presetDays === 1
            onClicked: panel.activity.preset(1)
        }
        AssetActivityPill {
            objectName: "asset-activity-7"
            text: "7 days"
            accent: panel.accent
            selected: panel.activity.presetDays === 7
            onClicked: panel.activity.preset(7)
        }
        AssetActivityPill {
            objectName: "asset-activity-date-range"
            text: "Dates"
            iconName: "date_range"
            accent: panel.accent
            selected: panel.activity.presetDays === 0
            onClicked: panel.activity.chooseDates()
        }
        AssetActivityPill {
            objectName: "asset-activity-show-addresses"
            text: "Show addresses"
            iconName: "place"
            accent: panel.accent
            selected: panel.activity.showAddresses
            onClicked: panel.activity.toggleAddresses()
        }
        ToolButton {
            objectName: "asset-activity-refresh"
            implicitHeight: 32
            enabled: !panel.activity.loading
            contentItem: VNIcon { name: "refresh"; size: 20; color: parent.enabled ? panel.VN.ink : panel.VN.muted }
            Accessible.name: "Refresh asset activity"
            ToolTip.visible: hovered
            ToolTip.text: "Refresh asset activity"
            onClicked: panel.activity.refresh()
        }
    }

    // Compact toolbar.
    RowLayout {
        objectName: "asset-activity-compact-toolbar"
        visible: panel.activity.compact
        Layout.fillWidth: true
        spacing: 4
        AbstractButton {
            id: period
            objectName: "asset-activity-period"
            Layout.fillWidth: true
            implicitHeight: 48
            hoverEnabled: true
            Accessible.role: Accessible.Button
            Accessible.name: "Activity period"
            Accessible.description: panel.activity.periodName
            ToolTip.visible: hovered
            ToolTip.text: "Activity period: " + panel.activity.periodName
            background: Rectangle {
                radius: 20
                color: "transparent"
                border.width: 1
                border.color: panel.accent
            }
            contentItem: RowLayout {
                spacing: 4
                Text {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    text: panel.activity.periodName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: panel.VN.body.pixelSize
                    font.weight: 600
                    color: panel.accent
                }
                VNIcon { name: "expand_more"; size: 20; color: panel.accent; Layout.rightMargin: 8 }
            }
            onClicked: periodMenu.open()
            Menu {
                id: periodMenu
                objectName: "asset-activity-period-menu"
                y: period.height
                MenuItem {
                    objectName: "asset-activity-period-1"
                    text: "Today"
                    checkable: true
                    checked: panel.activity.presetDays === 1
                    onTriggered: panel.activity.preset(1)
                }
                MenuItem {
                    objectName: "asset-activity-period-7"
                    text: "7 days"
                    checkable: true
                    checked: panel.activity.presetDays === 7
                    onTriggered: panel.activity.preset(7)
                }
                MenuItem {
                    objectName: "asset-activity-date-range"
                    text: "Dates"
                    checkable: true
                    checked: panel.activity.presetDays === 0
                    onTriggered: panel.activity.chooseDates()
                }
            }
        }
        ToolButton {
            objectName: "asset-activity-show-addresses"
            implicitWidth: 48
            implicitHeight: 48
            contentItem: VNIcon {
                name: panel.activity.showAddresses ? "place" : "location_on"
                size: 22
                color: panel.activity.showAddresses ? panel.accent : panel.VN.muted
            }
            Accessible.name: panel.activity.showAddresses ? "Hide addresses" : "Show addresses"
            ToolTip.visible: hovered
            ToolTip.text: panel.activity.showAddresses ? "Hide addresses" : "Show addresses"
            onClicked: panel.activity.toggleAddresses()
        }
        ToolButton {
            id: filter
            objectName: "asset-activity-filter"
            readonly property bool filtered: panel.activity.kindPills.length > 0 && !panel.activity.kindPills[0].selected
            implicitWidth: 48
            implicitHeight: 48
            contentItem: Item {
                VNIcon {
                    anchors.centerIn: parent
                    name: "filter_list"
                    size: 22
                    color: filter.filtered ? panel.accent : panel.VN.muted
                }
                Rectangle {
                    objectName: "asset-activity-filter-badge"
                    visible: filter.filtered
                    width: 8
                    height: 8
                    radius: 4
                    color: panel.accent
                    x: parent.width / 2 + 6
                    y: parent.height / 2 - 12
                }
            }
            Accessible.name: panel.activity.filterTooltip
            ToolTip.visible: hovered
            ToolTip.text: panel.activity.filterTooltip
            onClicked: filterMenu.open()
            Menu {
                id: filterMenu
                objectName: "asset-activity-filter-menu"
                y: filter.height
                Instantiator {
                    model: panel.activity.kindPills
                    delegate: MenuItem {
                        required property var modelData
                        objectName: "asset-activity-filter-" + modelData.name
                        text: modelData.text
                        checkable: true
                        checked: modelData.selected
                        onTriggered: panel.activity.chooseKind(modelData.name)
                    }
                    onObjectAdded: (index, object) => filterMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => filterMenu.removeItem(object)
                }
            }
        }
        ToolButton {
            objectName: "asset-activity-refresh"
            implicitWidth: 48
            implicitHeight: 48
            enabled: !panel.activity.loading
            contentItem: VNIcon { name: "refresh"; size: 22; color: parent.enabled ? panel.VN.ink : panel.VN.muted }
            Accessible.name: "Refresh asset activity"
            ToolTip.visible: hovered
            ToolTip.text: "Refresh asset activity"
            onClicked: panel.activity.refresh()
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        VNIcon { name: "event"; size: 18; color: panel.VN.muted }
        Text {
            id: caption
            objectName: "asset-activity-caption"
            Layout.fillWidth: true
            text: panel.activity.compact ? panel.activity.compactCaption : panel.fullCaption
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: panel.VN.small.pixelSize
            color: Qt.alpha(panel.VN.ink, 0.7)
            HoverHandler { id: captionHover }
            ToolTip.visible: captionHover.hovered
            ToolTip.text: panel.fullCaption
        }
    }
    Flickable {
        objectName: "asset-activity-type"
        visible: !panel.activity.compact
        Layout.fillWidth: true
        implicitHeight: kinds.implicitHeight
        contentWidth: kinds.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: kinds
            spacing: 6
            Repeater {
                model: panel.activity.kindPills
                AssetActivityPill {
                    required property var modelData
                    objectName: "asset-activity-type-" + modelData.name
                    text: modelData.text
                    iconName: modelData.icon
                    accent: panel.accent
                    selected: modelData.selected
                    onClicked: panel.activity.chooseKind(modelData.name)
                }
            }
        }
    }
    BusyIndicator {
        objectName: "asset-activity-loading"
        visible: panel.activity.loading && !panel.activity.feedShown
        running: visible
        Accessible.name: "Loading asset activity"
        Layout.alignment: Qt.AlignHCenter
    }
    Text {
        objectName: "asset-activity-error"
        visible: text !== ""
        Layout.fillWidth: true
        text: panel.activity.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: panel.VN.body.pixelSize
        color: panel.VN.ink
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    Text {
        objectName: "asset-activity-address-error"
        visible: panel.activity.feedShown && panel.activity.showAddresses && text !== ""
        Layout.fillWidth: true
        text: panel.activity.locationError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: panel.VN.body.pixelSize
        color: panel.VN.ink
    }
    Button {
        objectName: "asset-activity-retry-addresses"
        visible: panel.activity.feedShown && panel.activity.showAddresses && panel.activity.locationError !== ""
        flat: true
        text: "Retry addresses"
        onClicked: panel.activity.retryAddresses()
    }
    ProgressBar {
        objectName: "asset-activity-trips-pending"
        visible: panel.activity.tripsPending
        indeterminate: visible
        Layout.fillWidth: true
        Accessible.name: "Preparing trip summaries"
    }
    Repeater {
        model: panel.activity.notices
        Text {
            required property string modelData
            required property int index
            objectName: "asset-activity-notice-" + index
            Layout.fillWidth: true
            text: modelData
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: panel.VN.small.pixelSize
            color: Qt.alpha(panel.VN.ink, 0.7)
        }
    }
    Button {
        objectName: "asset-activity-retry"
        visible: panel.activity.error !== "" || panel.activity.notices.length > 0
        flat: true
        text: "Retry activity"
        onClicked: panel.activity.retry()
    }
    ColumnLayout {
        visible: panel.activity.emptyText !== ""
        Layout.fillWidth: true
        spacing: 4
        VNIcon { name: "event_busy"; size: 28; color: panel.VN.muted; Layout.alignment: Qt.AlignHCenter }
        Text {
            objectName: "asset-activity-empty"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: panel.activity.emptyText
            textFormat: Text.PlainText
            font.pixelSize: panel.VN.body.pixelSize
            color: Qt.alpha(panel.VN.ink, 0.7)
        }
    }
    Repeater {
        model: panel.activity.rowModel
        ColumnLayout {
            id: row
            required property var entry
            readonly property color colour: panel.itemColour(row.entry.colour)
            Layout.fillWidth: true
            spacing: 4
            Text {
                objectName: "asset-activity-day-" + row.entry.id
                visible: row.entry.day !== ""
                text: row.entry.day
                textFormat: Text.PlainText
                font.pixelSize: panel.VN.small.pixelSize
                font.weight: 700
                font.letterSpacing: 0.4
                color: Qt.alpha(panel.VN.ink, 0.7)
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                ColumnLayout {
                    Layout.preferredWidth: 50
                    Layout.alignment: Qt.AlignTop
                    spacing: 0
                    Text {
                        text: row.entry.clock
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: 700
                        color: panel.VN.ink
                    }
                    Text {
                        visible: text !== ""
                        text: row.entry.endClock
                        textFormat: Text.PlainText
                        font.pixelSize: panel.VN.small.pixelSize
                        color: Qt.alpha(panel.VN.ink, 0.7)
                    }
                }
                ItemDelegate {
                    objectName: "asset-activity-item-" + row.entry.id
                    Layout.fillWidth: true
                    enabled: row.entry.actionable
                    onClicked: panel.activity.activate(row.entry.index)
                    background: Rectangle {
                        objectName: "asset-activity-card-" + row.entry.id
                        radius: 12
                        color: panel.faded(row.colour, 0.06)
                        border.width: 1
                        border.color: panel.faded(row.colour, 0.22)
                    }
                    contentItem: RowLayout {
                        spacing: 10
                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            implicitWidth: 32
                            implicitHeight: 32
                            radius: 16
                            color: panel.faded(row.colour, 0.15)
                            VNIcon {
                                objectName: "asset-activity-icon-" + row.entry.id
                                anchors.centerIn: parent
                                name: row.entry.icon
                                size: 17
                                color: row.colour
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                text: row.entry.title
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: panel.VN.body.pixelSize
                                font.weight: 600
                                color: panel.VN.ink
                            }
                            Text {
                                Layout.fillWidth: true
                                text: row.entry.times
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: panel.VN.small.pixelSize
                                color: Qt.alpha(panel.VN.ink, 0.7)
                            }
                            Text {
                                visible: text !== ""
                                Layout.fillWidth: true
                                text: row.entry.subtitle
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: panel.VN.small.pixelSize
                                color: Qt.alpha(panel.VN.ink, 0.7)
                            }
                            AssetActivityPlaces {
                                visible: row.entry.places.length > 0
                                Layout.fillWidth: true
                                model: row.entry.places
                                itemId: row.entry.id
                            }
                            Rectangle {
                                objectName: "asset-activity-status-" + row.entry.id
                                visible: row.entry.status !== ""
                                implicitWidth: status.implicitWidth + 12
                                implicitHeight: status.implicitHeight + 4
                                radius: height / 2
                                color: panel.faded(row.colour, 0.14)
                                Text {
                                    id: status
                                    anchors.centerIn: parent
                                    text: row.entry.status
                                    textFormat: Text.PlainText
                                    font.pixelSize: 12
                                    font.weight: 600
                                    color: row.colour
                                }
                            }
                            Text {
                                visible: row.entry.preview
                                text: "Calculated preview"
                                textFormat: Text.PlainText
                                font.pixelSize: panel.VN.small.pixelSize
                                font.italic: true
                                color: Qt.alpha(panel.VN.ink, 0.7)
                            }
                            Text {
                                visible: row.entry.prestartTime
                                Layout.fillWidth: true
                                text: "Time shown is the pre-start start time."
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: panel.VN.small.pixelSize
                                color: Qt.alpha(panel.VN.ink, 0.7)
                            }
                        }
                        VNIcon {
                            visible: row.entry.actionable
                            name: "chevron_right"
                            size: 18
                            color: Qt.alpha(panel.VN.ink, 0.7)
                        }
                    }
                }
            }
        }
    }
    Text {
        objectName: "asset-activity-attribution"
        visible: panel.activity.attribution
        text: "Address and places © Mapbox"
        textFormat: Text.PlainText
        font.pixelSize: panel.VN.small.pixelSize
        color: Qt.alpha(panel.VN.ink, 0.7)
    }
    AssetDateRangePopup {
        picker: panel.activity.picker
    }
}
