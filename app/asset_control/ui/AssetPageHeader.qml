import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The asset's header: its photo in its status ring, title and status, where it is allocated, its
// serial, tracker and categories, the stored meter totals, when it last reported, the star, the
// action menu and the quick actions. Its width decides its sizes and where the chips stand.
ColumnLayout {
    id: header

    required property AssetPageState asset
    readonly property bool dark: VN.theme !== VNTheme.VNTheme.light
    readonly property color link: header.asset.linkColour(VN.accentText, VN.glass, dark)
    readonly property color quiet: header.asset.quietColour(VN.muted, VN.ink, VN.glass, dark)

    /// The header tells the state its width, which decides its sizes; a header placed by a layout
    /// has its owner tell it instead, from its own geometry, so that the sizes are settled before
    /// the layout runs rather than changed again inside it.
    property bool measured: true

    objectName: "asset-control-detail-header"
    spacing: 0
    onWidthChanged: if (header.measured) header.asset.headerWidth = header.width
    Component.onCompleted: if (header.measured) header.asset.headerWidth = header.width

    component MetricChips: Flow {
        objectName: "asset-control-headline-metrics"
        spacing: 8
        Repeater {
            model: header.asset.metrics
            Rectangle {
                id: chip
                required property var modelData
                readonly property color colour: chip.modelData.key === "engine_hours" ? header.link
                    : header.asset.readable(header.asset.toneColour("indigo", header.VN.muted), header.VN.glass,
                                            header.dark)
                objectName: "asset-control-metric-" + chip.modelData.key
                implicitWidth: chipRow.implicitWidth + 16
                implicitHeight: chipRow.implicitHeight + 12
                radius: 12
                color: Qt.alpha(chip.colour, 0.08)
                border.color: Qt.alpha(chip.colour, 0.25)
                HoverHandler { id: chipHover }
                ToolTip.visible: chipHover.hovered
                ToolTip.text: chip.modelData.label
                Row {
                    id: chipRow
                    x: 8
                    y: 6
                    spacing: 8
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: header.asset.roomy ? 28 : 22
                        height: width
                        radius: width / 2
                        color: Qt.alpha(chip.colour, 0.15)
                        VNIcon {
                            anchors.centerIn: parent
                            name: chip.modelData.key === "engine_hours" ? "timer" : "speed"
                            size: header.asset.roomy ? 16 : 13
                            color: chip.colour
                        }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            visible: header.asset.roomy
                            text: chip.modelData.label
                            textFormat: Text.PlainText
                            color: header.quiet
                            font.pixelSize: 11
                        }
                        Row {
                            spacing: 4
                            Text {
                                objectName: "asset-control-metric-value"
                                text: chip.modelData.value
                                textFormat: Text.PlainText
                                color: header.VN.ink
                                font.pixelSize: header.asset.roomy ? 16 : 14
                                font.weight: Font.Bold
                            }
                            Text {
                                anchors.baseline: parent.children[0].baseline
                                text: chip.modelData.unit
                                textFormat: Text.PlainText
                                color: header.quiet
                                font.pixelSize: 11
                            }
                        }
                    }
                }
            }
        }
    }

    RowLayout {
        objectName: "asset-control-identity-row"
        Layout.fillWidth: true
        spacing: 0

        Rectangle {
            objectName: "asset-control-header-photo"
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: header.asset.photoSize
            Layout.preferredHeight: header.asset.photoSize
            radius: 14
            color: header.VN.field
            border.width: header.asset.ringTone !== "" ? 2.5 : 0
            border.color: header.asset.toneColour(header.asset.ringTone, header.VN.muted)
            VNIcon {
                anchors.centerIn: parent
                name: "local_shipping"
                size: header.asset.photoSize / 2
                color: header.VN.muted
            }
        }
        Item { Layout.preferredWidth: 14 }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 0
            // A row rather than a wrap: a wrap's height follows its width, which a long title
            // would keep changing while the page is laid out.
            RowLayout {
                Layout.fillWidth: true
                spacing: 2
                HoverHandler { id: titleHover }
                Text {
                    objectName: "asset-control-header-title"
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    text: header.asset.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: header.link
                    font.pixelSize: header.asset.titleSize
                    font.weight: Font.Bold
                }
                AssetPageCopyButton {
                    asset: header.asset
                    value: header.asset.title
                    description: "reference"
                    shown: titleHover.hovered
                }
                Item { Layout.preferredWidth: 8 }
                AssetPagePill {
                    asset: header.asset
                    tone: header.asset.statusTone
                    label: header.asset.statusText
                }
                Item { Layout.fillWidth: true; Layout.preferredWidth: 0 }
            }
            Text {
                objectName: "asset-control-header-subtitle"
                Layout.fillWidth: true
                Layout.topMargin: 3
                visible: header.asset.subtitle !== ""
                text: header.asset.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: header.quiet
                font.pixelSize: 13
            }
            Flow {
                Layout.fillWidth: true
                Layout.topMargin: 6
                visible: header.asset.facts.length > 0
                spacing: 14
                Repeater {
                    model: header.asset.facts
                    Row {
                        id: factRow
                        required property var modelData
                        spacing: 4
                        HoverHandler { id: factHover }
                        VNIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: factRow.modelData.icon
                            size: 14
                            color: header.quiet
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, 260)
                            text: factRow.modelData.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: header.quiet
                            font.pixelSize: 12
                        }
                        AssetPageCopyButton {
                            visible: factRow.modelData.copy !== ""
                            anchors.verticalCenter: parent.verticalCenter
                            asset: header.asset
                            value: factRow.modelData.text
                            description: factRow.modelData.copy
                            shown: factHover.hovered
                        }
                    }
                }
            }
        }

        Item { visible: header.asset.chipsBeside && header.asset.metrics.length > 0; Layout.preferredWidth: 12 }
        MetricChips {
            visible: header.asset.chipsBeside && header.asset.metrics.length > 0
            Layout.alignment: Qt.AlignTop
            Layout.maximumWidth: 320
        }

        AssetControlIconButton {
            objectName: "asset-control-favourite-" + header.asset.assetId
            Layout.alignment: Qt.AlignTop
            implicitWidth: 36
            implicitHeight: 36
            iconName: header.asset.favourite ? "star" : "star_border"
            iconSize: 20
            iconColour: header.asset.favourite ? header.asset.toneColour("amber", header.VN.muted) : header.VN.muted
            spinning: header.asset.favouritePending
            tip: header.asset.favourite ? "Remove from favourites" : "Add to favourites"
            enabled: header.asset.favouriteEnabled
            onClicked: header.asset.toggleFavourite()
        }
        AssetControlIconButton {
            id: menuButton
            objectName: "asset-control-actions"
            visible: header.asset.menu.length > 0
            Layout.alignment: Qt.AlignTop
            implicitWidth: 36
            implicitHeight: 36
            iconName: "more_vert"
            iconSize: 20
            iconColour: header.VN.ink
            tip: "Asset actions"
            onClicked: menu.open()

            Popup {
                id: menu
                objectName: "asset-control-actions-menu"
                y: menuButton.height
                x: menuButton.width - width
                padding: 4
                background: Rectangle {
                    radius: 8
                    color: menu.VN.glass ? Qt.rgba(0.2, 0.2, 0.2, 1) : menu.VN.cardColour
                    border.color: menu.VN.border
                }
                contentItem: Column {
                    Repeater {
                        model: header.asset.menu
                        Item {
                            id: entry
                            required property var modelData
                            width: 240
                            height: entry.modelData.value === "" ? 16 : 48
                            Rectangle {
                                visible: entry.modelData.value === ""
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width
                                height: 1
                                color: menu.VN.border
                            }
                            ItemDelegate {
                                objectName: "asset-control-action-" + entry.modelData.value
                                visible: entry.modelData.value !== ""
                                anchors.fill: parent
                                contentItem: Row {
                                    spacing: 12
                                    VNIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: entry.modelData.icon !== ""
                                        name: entry.modelData.icon
                                        size: 18
                                        color: menu.VN.ink
                                    }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: entry.modelData.label
                                        textFormat: Text.PlainText
                                        color: menu.VN.ink
                                        font.pixelSize: 14
                                    }
                                }
                                onClicked: {
                                    menu.close()
                                    header.asset.trigger(entry.modelData.value)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    MetricChips {
        visible: !header.asset.chipsBeside && header.asset.metrics.length > 0
        Layout.fillWidth: true
        Layout.topMargin: 10
    }

    Flow {
        Layout.fillWidth: true
        Layout.topMargin: 10
        spacing: 10
        AssetPagePill {
            asset: header.asset
            tone: header.asset.operationTone
            label: header.asset.operationText
        }
        Row {
            objectName: "asset-control-header-received"
            spacing: 4
            VNIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "schedule"
                size: 14
                color: header.quiet
            }
            Text {
                objectName: "asset-control-header-received-text"
                anchors.verticalCenter: parent.verticalCenter
                text: header.asset.reportAge
                textFormat: Text.PlainText
                color: header.quiet
                font.pixelSize: 12
            }
        }
    }

    Flow {
        objectName: "asset-control-header-actions"
        Layout.fillWidth: true
        Layout.topMargin: 14
        visible: header.asset.actions.length > 0
        spacing: 8
        Repeater {
            model: header.asset.actions
            VNTextButton {
                id: action
                required property var modelData
                readonly property color danger: header.asset.readable(header.asset.toneColour("red", header.VN.muted),
                                                                      header.VN.glass, header.dark)
                objectName: "asset-control-" + action.modelData.key
                text: action.modelData.label
                iconName: action.modelData.icon
                outlined: true
                ink: action.modelData.danger ? action.danger : header.link
                onClicked: header.asset.trigger(action.modelData.key)
            }
        }
    }
}
