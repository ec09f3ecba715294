import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The Overview of one asset, in the inspector or on the page: notices, the page's cards or the
// inspector's glance, readings, site and tracker, specifications, and on the page the latest
// pre-start. A section with nothing to show takes no room.
ColumnLayout {
    id: overview

    required property AssetPageState asset
    required property AssetControlTabItem tab
    readonly property bool page: overview.asset.page
    readonly property bool dark: VN.theme !== VNTheme.VNTheme.light
    readonly property color link: overview.asset.linkColour(VN.accentText, VN.glass, dark)
    readonly property color quiet: overview.asset.quietColour(VN.muted, VN.ink, VN.glass, dark)
    readonly property bool pairs: overview.asset.sideBySide(overview.width)

    objectName: "asset-control-overview"
    spacing: 15

    component Rows: ColumnLayout {
        id: rows
        property var model: []
        Layout.fillWidth: true
        spacing: 0
        Repeater {
            model: rows.model
            AssetPageFact {
                required property var modelData
                required property int index
                asset: overview.asset
                row: modelData
                divided: index > 0
            }
        }
    }

    Repeater {
        model: overview.asset.notices
        Rectangle {
            id: notice
            required property var modelData
            readonly property color colour: overview.asset.toneColour(notice.modelData.tone, overview.VN.muted)
            objectName: "asset-control-notice-" + notice.modelData.key
            Layout.fillWidth: true
            implicitHeight: noticeRow.implicitHeight + 24
            radius: 8
            color: Qt.alpha(notice.colour, 0.1)
            RowLayout {
                id: noticeRow
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 10
                VNIcon {
                    Layout.alignment: Qt.AlignTop
                    name: notice.modelData.icon
                    size: 19
                    color: notice.colour
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        Layout.fillWidth: true
                        text: notice.modelData.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: overview.asset.readable(notice.colour, overview.VN.glass, overview.dark)
                        font.weight: Font.DemiBold
                        font.pixelSize: 14
                    }
                    Text {
                        objectName: "asset-control-notice-message"
                        Layout.fillWidth: true
                        text: notice.modelData.message
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: overview.VN.ink
                        font.pixelSize: 12
                    }
                }
            }
        }
    }

    // The page's cards: location and images, status and telematics.
    GridLayout {
        visible: overview.page
        Layout.fillWidth: true
        columns: overview.pairs ? 3 : 1
        columnSpacing: 15
        rowSpacing: 15
        AssetPageBlock {
            title: "Live location"
            Layout.fillWidth: true
            Layout.columnSpan: overview.pairs ? 2 : 1
            Layout.preferredWidth: 2
            Layout.alignment: Qt.AlignTop
            AssetControlLocationMap {
                objectName: "asset-location-" + overview.asset.assetId
                Layout.fillWidth: true
                Layout.preferredHeight: 290
                asset: overview.asset
                colour: overview.link
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                Text {
                    objectName: "asset-control-location-caption"
                    Layout.fillWidth: true
                    text: overview.asset.locationCaption
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: overview.quiet
                    font.pixelSize: 12
                }
                VNTextButton {
                    objectName: "asset-control-overview-map"
                    visible: overview.asset.mapShown
                    text: "View in map"
                    iconName: "map"
                    ink: overview.link
                    onClicked: overview.asset.trigger("map")
                }
            }
        }
        AssetPageBlock {
            title: "Images"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 290
                radius: 10
                // Glass's own field is too light under white text.
                color: overview.VN.glass ? Qt.rgba(0, 0, 0, 0.25) : overview.VN.field
                VNIcon {
                    anchors.centerIn: parent
                    name: "local_shipping"
                    size: Math.max(40, Math.min(96, parent.width / 3))
                    color: overview.VN.muted
                    Accessible.name: overview.asset.title
                }
            }
        }
    }
    GridLayout {
        visible: overview.page
        Layout.fillWidth: true
        columns: overview.pairs ? 2 : 1
        columnSpacing: 15
        rowSpacing: 15
        AssetPageBlock {
            title: "Status"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            Rows { model: overview.asset.statusRows }
        }
        AssetPageBlock {
            title: "Telematics"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            Rows { model: overview.asset.telematicsRows }
        }
    }
    // The gauges and the latest pre-start stand here on the page.
    Item { objectName: "asset-page-gauges-slot"; visible: false }
    Item { objectName: "asset-page-prestart-slot"; visible: false }

    // The inspector's glance.
    Flow {
        objectName: "asset-control-glance"
        visible: !overview.page && overview.asset.glance.length > 0
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: overview.page ? [] : overview.asset.glance
            Rectangle {
                id: chip
                required property var modelData
                readonly property color colour: chip.modelData.colour === "brand" ? overview.VN.brand
                    : overview.asset.toneColour(chip.modelData.colour, overview.VN.muted)
                readonly property color shown: overview.asset.readable(chip.colour, overview.VN.glass, overview.dark)
                objectName: "asset-control-glance-" + chip.modelData.key
                implicitWidth: chipRow.implicitWidth + 20
                implicitHeight: chipRow.implicitHeight + 10
                radius: 20
                color: Qt.alpha(chip.colour, 0.1)
                border.color: Qt.alpha(chip.colour, 0.25)
                Row {
                    id: chipRow
                    x: 10
                    y: 5
                    spacing: 6
                    VNIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: chip.modelData.icon
                        size: 15
                        color: chip.shown
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.modelData.text
                        textFormat: Text.PlainText
                        color: chip.modelData.colour === "muted" ? overview.VN.ink : chip.shown
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
    }

    AssetPageBlock {
        id: readings
        objectName: "asset-control-readings"
        title: "Readings"
        visible: overview.asset.readings.length > 0
        Layout.fillWidth: true
        readonly property int columns: overview.asset.readingColumns(readings.width - 28)
        Flow {
            Layout.fillWidth: true
            spacing: 12
            Repeater {
                model: overview.asset.readings
                Rectangle {
                    id: card
                    required property var modelData
                    readonly property color colour: !card.modelData.hasValue ? overview.VN.muted
                        : card.modelData.key === "engine_hours" ? overview.link
                        : overview.asset.readable(overview.asset.toneColour(
                              card.modelData.key === "odometer_km" ? "indigo"
                              : card.modelData.key === "fuel_percent" ? "amber" : "purple", overview.VN.muted),
                              overview.VN.glass, overview.dark)
                    objectName: "asset-control-reading-" + card.modelData.key
                    width: (readings.width - 28 - (readings.columns - 1) * 12) / readings.columns
                    implicitHeight: cardColumn.implicitHeight + 24
                    radius: 12
                    color: Qt.alpha(card.colour, card.modelData.hasValue ? 0.07 : 0.04)
                    border.color: Qt.alpha(card.colour, 0.18)
                    ColumnLayout {
                        id: cardColumn
                        x: 12
                        y: 12
                        width: card.width - 24
                        spacing: 6
                        RowLayout {
                            spacing: 8
                            Rectangle {
                                Layout.preferredWidth: 30
                                Layout.preferredHeight: 30
                                radius: 15
                                color: Qt.alpha(card.colour, 0.15)
                                VNIcon {
                                    anchors.centerIn: parent
                                    name: card.modelData.key === "engine_hours" ? "timer"
                                        : card.modelData.key === "odometer_km" ? "speed"
                                        : card.modelData.key === "fuel_percent" ? "local_gas_station" : "bolt"
                                    size: 16
                                    color: overview.dark || overview.VN.glass ? card.colour : Qt.darker(card.colour, 1.4)
                                }
                            }
                            Text {
                                Layout.fillWidth: true
                                text: card.modelData.label
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: overview.quiet
                                font.pixelSize: 12
                                font.weight: Font.Medium
                            }
                        }
                        Row {
                            spacing: 4
                            Text {
                                id: readingValue
                                objectName: "asset-control-reading-value"
                                text: card.modelData.value
                                textFormat: Text.PlainText
                                color: card.modelData.hasValue ? overview.VN.ink : overview.quiet
                                font.pixelSize: 21
                                font.weight: Font.Bold
                            }
                            Text {
                                visible: card.modelData.hasValue
                                anchors.baseline: readingValue.baseline
                                text: card.modelData.unit
                                textFormat: Text.PlainText
                                color: overview.quiet
                                font.pixelSize: 13
                            }
                        }
                        Rectangle {
                            objectName: "asset-control-reading-bar"
                            visible: card.modelData.fill >= 0
                            Layout.fillWidth: true
                            Layout.preferredHeight: 5
                            radius: 2.5
                            color: Qt.alpha(card.colour, 0.15)
                            Rectangle {
                                width: parent.width * Math.max(0, card.modelData.fill)
                                height: parent.height
                                radius: 2.5
                                color: card.colour
                            }
                        }
                        Text {
                            objectName: "asset-control-reading-bottom"
                            Layout.fillWidth: true
                            text: card.modelData.bottom
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: overview.quiet
                            font.pixelSize: 11
                        }
                    }
                }
            }
        }
    }

    GridLayout {
        Layout.fillWidth: true
        columns: overview.pairs ? 2 : 1
        columnSpacing: 15
        rowSpacing: 15
        AssetPageBlock {
            objectName: "asset-control-site-block"
            title: "Site allocation"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            Rows { model: overview.asset.siteRows }
            VNTextButton {
                objectName: "asset-control-move"
                visible: overview.asset.moveShown
                Layout.topMargin: 10
                text: "Move asset"
                iconName: "drive_file_move"
                outlined: true
                ink: overview.link
                onClicked: overview.asset.trigger("move")
            }
        }
        AssetPageBlock {
            objectName: "asset-control-tracker-block"
            title: "Tracker & subscription"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            Rows { model: overview.asset.trackerRows }
        }
    }

    AssetPageBlock {
        title: "Asset specifications"
        visible: overview.asset.specificationRows.length > 0
        Layout.fillWidth: true
        Rows { model: overview.asset.specificationRows }
    }

    AssetPageLatestPrestart {
        visible: overview.page
        Layout.fillWidth: true
        asset: overview.asset
    }

    VNTextButton {
        objectName: "asset-control-open-page-link"
        visible: !overview.page
        text: "Open full asset page"
        iconName: "open_in_full"
        ink: overview.link
        onClicked: overview.asset.trigger("open-page")
    }
}
