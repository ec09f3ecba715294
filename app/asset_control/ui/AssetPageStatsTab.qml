import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The asset page's Stats tab: the platform's tiles, or the local summary when there are none.
Item {
    id: pane
    required property AssetControlTabItem tab
    property string assetId

    readonly property bool dark: pane.VN.theme === VNTheme.VNTheme.dark
    readonly property bool tilesShown: stats.status === "tiles"
    // Muted words on the page's ground: darker on the light theme so they keep their contrast.
    readonly property color quiet: pane.VN.glass ? pane.VN.ink
        : pane.VN.theme === VNTheme.VNTheme.light ? Qt.darker(pane.VN.muted, 1.25) : pane.VN.muted

    implicitHeight: body.implicitHeight

    function readable(colour) {
        if (pane.VN.glass)
            return "white"
        return pane.dark ? Qt.tint(colour, Qt.rgba(1, 1, 1, 0.4)) : colour
    }
    function toneColour(tone, strong) {
        if (tone === "ok" || tone === "green")
            return pane.readable("#1E8449")
        if (tone === "warn" || tone === "amber")
            return pane.readable("#B9770E")
        if (tone === "danger" || tone === "red")
            return pane.readable("#C0392B")
        if (tone === "purple")
            return pane.readable("#8B3FBF")
        if (tone === "info")
            return pane.VN.glass || pane.dark ? pane.readable(pane.VN.linkOnPaper) : Qt.darker(pane.VN.linkOnPaper, 1.3)
        return strong ? pane.VN.ink : pane.quiet
    }
    // The words of a tinted chip: lighter than the tint on the dark theme.
    function chipInk(tone) {
        const colour = pane.toneColour(tone, false)
        return pane.dark ? Qt.tint(colour, Qt.rgba(1, 1, 1, 0.5)) : colour
    }
    function iconOf(name) {
        const icons = {
            satellite: "satellite_alt", bars: "bar_chart", shield: "health_and_safety",
            battery: "battery_charging_full", warning: "warning", fuel: "local_gas_station",
            clock: "schedule", route: "route", speedometer: "speed", checklist: "checklist",
            wrench: "build", dial: "shutter_speed", monitor: "monitor_heart", bolt: "bolt",
            signal: "signal_cellular_alt"
        }
        return icons[name] !== undefined ? icons[name] : "insights"
    }

    AssetStatsPanelState {
        id: stats
        tab: pane.tab
        assetId: pane.assetId
        shown: pane.visible && pane.width > 0
        width: pane.width
    }

    ColumnLayout {
        id: body
        width: pane.width
        spacing: 12

        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            visible: stats.status === "loading"
            running: visible
            Accessible.name: "Loading stats"
        }

        ColumnLayout {
            objectName: "asset-stats-panel"
            Layout.fillWidth: true
            visible: pane.tilesShown
            spacing: 8

            AbstractButton {
                objectName: "asset-stats-refresh"
                Layout.alignment: Qt.AlignRight
                implicitWidth: refreshRow.implicitWidth + 12
                implicitHeight: 28
                onClicked: stats.refresh()
                contentItem: Row {
                    id: refreshRow
                    spacing: 4
                    VNIcon { name: "refresh"; size: 16; color: pane.quiet; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: "Refresh"
                        textFormat: Text.PlainText
                        color: pane.quiet
                        font.pixelSize: 13
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            Grid {
                id: grid
                Layout.fillWidth: true
                columns: stats.columns
                spacing: 12
                readonly property real cellWidth: (width - spacing * (columns - 1)) / columns
                Repeater {
                    model: stats.tileKeys
                    delegate: Rectangle {
                        id: tile
                        required property string modelData
                        readonly property string tileKey: modelData
                        width: grid.cellWidth
                        property var view: stats.tileView(tileKey)
                        objectName: "asset-stats-tile-" + tileKey
                        implicitHeight: tileColumn.implicitHeight + 24
                        height: implicitHeight
                        radius: 12
                        color: pane.VN.cardColour
                        border.width: 1
                        border.color: pane.VN.border

                        Connections {
                            target: stats
                            function onTileChanged(key) {
                                if (key === tile.tileKey)
                                    tile.view = stats.tileView(tile.tileKey)
                            }
                        }

                        ColumnLayout {
                            id: tileColumn
                            x: 12
                            y: 12
                            width: tile.width - 24
                            spacing: 10
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                VNIcon { name: pane.iconOf(tile.view.icon || ""); size: 18; color: pane.toneColour("info", false) }
                                Text {
                                    Layout.fillWidth: true
                                    text: tile.view.title || ""
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: pane.VN.ink
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                }
                                BusyIndicator {
                                    implicitWidth: 16
                                    implicitHeight: 16
                                    visible: tile.view.busy === true
                                    running: visible
                                }
                            }
                            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: pane.VN.border }
                            BusyIndicator {
                                implicitWidth: 20
                                implicitHeight: 20
                                visible: tile.view.phase === "waiting"
                                running: visible
                            }
                            RowLayout {
                                visible: tile.view.phase === "failed"
                                spacing: 6
                                Text {
                                    text: "Could not load."
                                    textFormat: Text.PlainText
                                    color: pane.quiet
                                    font.pixelSize: pane.VN.small.pixelSize
                                }
                                AssetControlIconButton {
                                    iconName: "refresh"
                                    iconColour: pane.quiet
                                    tip: "Retry " + (tile.view.title || "")
                                    onClicked: stats.retryTile(tile.tileKey)
                                }
                            }
                            Repeater {
                                model: tile.view.phase === "content" ? tile.view.blocks : []
                                delegate: Loader {
                                    required property var modelData
                                    required property int index
                                    Layout.fillWidth: true
                                    Layout.topMargin: index === tile.view.trailingFeet ? 6 : 0
                                    property var block: modelData
                                    sourceComponent: modelData.kind === "kpis" ? kpisBlock
                                        : modelData.kind === "hero" ? heroBlock
                                        : modelData.kind === "barRow" ? barRowBlock
                                        : modelData.kind === "bar" ? barBlock
                                        : modelData.kind === "table" ? tableBlock
                                        : modelData.kind === "limit" ? limitBlock
                                        : modelData.kind === "foot" ? footBlock
                                        : modelData.kind === "loading" ? loadingBlock : textBlock
                                }
                            }
                            Text {
                                objectName: "asset-stats-status-" + tile.tileKey
                                Layout.fillWidth: true
                                Layout.topMargin: 8
                                visible: (tile.view.message || "") !== ""
                                text: tile.view.message || ""
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: pane.quiet
                                font.pixelSize: 12
                            }
                        }

                        Component {
                            id: kpisBlock
                            Flow {
                                spacing: 22
                                Repeater {
                                    model: parent.parent.block.items
                                    delegate: Column {
                                        required property var modelData
                                        spacing: 2
                                        ToolTip.text: modelData.title
                                        ToolTip.visible: kpiHover.hovered && modelData.title !== ""
                                        HoverHandler { id: kpiHover }
                                        Text {
                                            text: modelData.value
                                            textFormat: Text.PlainText
                                            color: pane.toneColour(modelData.tone, true)
                                            font.pixelSize: modelData.textValue ? 18 : 22
                                            font.weight: Font.Bold
                                        }
                                        Text {
                                            text: modelData.label
                                            textFormat: Text.PlainText
                                            color: pane.quiet
                                            font.pixelSize: 12
                                        }
                                    }
                                }
                            }
                        }
                        Component {
                            id: heroBlock
                            Column {
                                spacing: 4
                                Text {
                                    text: parent.parent.block.value
                                    textFormat: Text.PlainText
                                    color: pane.toneColour(parent.parent.block.tone, true)
                                    font.pixelSize: 26
                                    font.weight: Font.Bold
                                }
                                Text {
                                    text: parent.parent.block.label
                                    textFormat: Text.PlainText
                                    color: pane.quiet
                                    font.pixelSize: 12
                                }
                            }
                        }
                        Component {
                            id: barRowBlock
                            RowLayout {
                                readonly property var row: parent.block
                                spacing: 8
                                Text {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 5
                                    text: parent.row.label
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: pane.VN.ink
                                    font.pixelSize: 12
                                }
                                AssetStatsBar {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 4
                                    segments: [{ fraction: parent.row.fraction,
                                                 colour: parent.row.colour !== "" ? parent.row.colour
                                                       : pane.toneColour(parent.row.tone === "neutral" ? "warn" : parent.row.tone, false) }]
                                }
                                Text {
                                    Layout.preferredWidth: 30
                                    text: parent.row.count
                                    textFormat: Text.PlainText
                                    horizontalAlignment: Text.AlignRight
                                    color: pane.VN.ink
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                }
                            }
                        }
                        Component {
                            id: barBlock
                            AssetStatsBar {
                                segments: parent.block.segments.map(s => ({ fraction: s.fraction, colour: pane.toneColour(s.tone, false) }))
                            }
                        }
                        Component {
                            id: textBlock
                            Text {
                                text: parent.block.text
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: pane.quiet
                                font.pixelSize: 13
                            }
                        }
                        Component {
                            id: loadingBlock
                            Row {
                                spacing: 8
                                BusyIndicator { implicitWidth: 16; implicitHeight: 16; running: true }
                                Text {
                                    text: parent.parent.block.text
                                    textFormat: Text.PlainText
                                    color: pane.quiet
                                    font.pixelSize: 13
                                }
                            }
                        }
                        Component {
                            id: tableBlock
                            GridLayout {
                                readonly property var table: parent.block
                                columns: Math.max(1, table.columns)
                                rowSpacing: 0
                                columnSpacing: 0
                                visible: table.columns > 0
                                Repeater {
                                    model: parent.table.headers.length > 0 ? parent.table.headers : []
                                    delegate: Text {
                                        required property string modelData
                                        required property int index
                                        Layout.fillWidth: parent.table.flexible[index] === true
                                        Layout.preferredWidth: Layout.fillWidth ? (index === 0 ? 14 : 10) : -1
                                        leftPadding: index === 0 ? 0 : 8
                                        topPadding: 6
                                        bottomPadding: 6
                                        horizontalAlignment: index === 0 ? Text.AlignLeft : Text.AlignRight
                                        text: modelData
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        color: pane.quiet
                                        font.pixelSize: 11
                                        font.weight: Font.DemiBold
                                    }
                                }
                                Repeater {
                                    model: {
                                        const cells = []
                                        const rows = parent.table.rows
                                        for (let r = 0; r < rows.length; ++r)
                                            for (let c = 0; c < rows[r].cells.length; ++c)
                                                cells.push({ text: rows[r].cells[c], column: c, tone: rows[r].tone })
                                        return cells
                                    }
                                    delegate: Text {
                                        required property var modelData
                                        Layout.fillWidth: parent.table.flexible[modelData.column] === true
                                        Layout.preferredWidth: Layout.fillWidth ? (modelData.column === 0 ? 14 : 10) : -1
                                        leftPadding: modelData.column === 0 ? 0 : 8
                                        topPadding: 6
                                        bottomPadding: 6
                                        horizontalAlignment: modelData.column === 0 ? Text.AlignLeft : Text.AlignRight
                                        text: modelData.text
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        color: modelData.column === 0 && modelData.tone !== "neutral" ? pane.toneColour(modelData.tone, false) : pane.VN.ink
                                        font.pixelSize: 12
                                    }
                                }
                            }
                        }
                        Component {
                            id: limitBlock
                            ColumnLayout {
                                spacing: 4
                                RowLayout {
                                    spacing: 8
                                    Text {
                                        text: "Speed limit (km/h)"
                                        textFormat: Text.PlainText
                                        color: pane.VN.ink
                                        font.pixelSize: 12
                                    }
                                    TextField {
                                        objectName: "asset-stats-limit-" + tile.tileKey
                                        implicitWidth: 64
                                        implicitHeight: 32
                                        text: tile.view.limitText || ""
                                        maximumLength: 3
                                        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,3}/ }
                                        inputMethodHints: Qt.ImhDigitsOnly
                                        color: pane.VN.ink
                                        font.pixelSize: 13
                                        background: Rectangle {
                                            radius: 6
                                            color: pane.VN.field
                                            border.width: 1
                                            border.color: parent.activeFocus ? pane.VN.brand : pane.VN.border
                                        }
                                        onTextEdited: stats.setLimitText(tile.tileKey, text)
                                        onAccepted: stats.applyLimit(tile.tileKey)
                                    }
                                    AssetStatsChip {
                                        objectName: "asset-stats-apply-" + tile.tileKey
                                        label: "Apply"
                                        iconName: "search"
                                        neutral: false
                                        ink: pane.chipInk("info")
                                        onClicked: stats.applyLimit(tile.tileKey)
                                    }
                                }
                                Text {
                                    Layout.fillWidth: true
                                    visible: parent.parent.block.note !== ""
                                    text: parent.parent.block.note
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    color: pane.quiet
                                    font.pixelSize: 12
                                }
                            }
                        }
                        Component {
                            id: footBlock
                            Flow {
                                spacing: 6
                                Repeater {
                                    model: parent.parent.block.items
                                    delegate: Loader {
                                        required property var modelData
                                        property var footItem: modelData
                                        sourceComponent: modelData.kind === "window" ? windowItem
                                            : modelData.kind === "email" ? emailItem
                                            : modelData.kind === "chip" ? (modelData.href !== "" ? linkChipItem : pillItem)
                                            : noteItem
                                    }
                                }
                            }
                        }
                        Component {
                            id: windowItem
                            Rectangle {
                                objectName: "asset-stats-window-" + tile.tileKey
                                implicitWidth: windowBox.implicitWidth + 2
                                implicitHeight: 28
                                radius: 6
                                color: pane.VN.glass ? Qt.rgba(0, 0, 0, 0.28) : "transparent"
                                border.width: 1
                                border.color: pane.VN.border
                                AssetControlComboBox {
                                    id: windowBox
                                    anchors.fill: parent
                                    anchors.margins: 1
                                    implicitHeight: 26
                                    implicitWidth: 150
                                    font.pixelSize: 12
                                    model: parent.parent.footItem.options
                                    textRole: "label"
                                    valueRole: "value"
                                    currentIndex: parent.parent.footItem.current
                                    onActivated: index => {
                                        const picked = parent.parent.footItem.options[index].value
                                        if (picked !== parent.parent.footItem.selected)
                                            stats.chooseWindow(tile.tileKey, picked)
                                    }
                                }
                            }
                        }
                        Component {
                            id: emailItem
                            AssetStatsChip {
                                objectName: "asset-stats-email-" + tile.tileKey
                                label: tile.view.sending ? "Sending…" : "Email PDF"
                                iconName: "mail"
                                onClicked: stats.email(tile.tileKey, parent.footItem.index)
                            }
                        }
                        Component {
                            id: linkChipItem
                            AssetStatsChip {
                                label: parent.footItem.text
                                neutral: parent.footItem.tone === "neutral"
                                ink: parent.footItem.tone === "neutral" ? pane.VN.ink : pane.chipInk(parent.footItem.tone)
                                iconName: parent.footItem.schedule ? "event_repeat" : "description"
                                onClicked: stats.openLink(parent.footItem.href)
                            }
                        }
                        Component {
                            id: pillItem
                            Rectangle {
                                readonly property var chip: parent.footItem
                                implicitWidth: pillText.implicitWidth + 16
                                implicitHeight: 24
                                radius: height / 2
                                color: chip.background !== "" ? chip.background
                                     : chip.tone === "neutral" ? Qt.alpha(pane.VN.border, 0.45) : Qt.alpha(pane.toneColour(chip.tone, false), 0.14)
                                Text {
                                    id: pillText
                                    anchors.centerIn: parent
                                    text: parent.chip.text
                                    textFormat: Text.PlainText
                                    color: parent.chip.colour !== "" ? parent.chip.colour
                                         : parent.chip.tone === "neutral" ? pane.VN.ink : pane.toneColour(parent.chip.tone, false)
                                    font.pixelSize: 12
                                    font.weight: Font.Medium
                                }
                            }
                        }
                        Component {
                            id: noteItem
                            Text {
                                readonly property var note: parent.footItem
                                text: note.text
                                textFormat: Text.PlainText
                                font.underline: note.href !== ""
                                color: note.href !== "" ? pane.toneColour("info", false) : pane.VN.muted
                                font.pixelSize: 12
                                TapHandler {
                                    enabled: parent.note.href !== ""
                                    onTapped: stats.openLink(parent.note.href)
                                }
                            }
                        }
                    }
                }
            }
        }

        // The page lists no tiles or cannot be read: the summary stands in.
        ColumnLayout {
            objectName: "asset-control-stats-summary"
            Layout.fillWidth: true
            visible: stats.status === "empty" || stats.status === "failed"
            spacing: 12

            Flow {
                id: cards
                Layout.fillWidth: true
                spacing: 12
                readonly property int perRow: stats.summaryColumns(width)
                readonly property real cardWidth: (width - spacing * (perRow - 1)) / perRow
                Repeater {
                    model: stats.summary
                    delegate: Rectangle {
                        id: summaryCard
                        required property var modelData
                        readonly property var card: modelData
                        width: cards.cardWidth
                        readonly property bool muted: card.tone === "muted"
                        readonly property color tone: pane.toneColour(card.tone, false)
                        objectName: "asset-control-stat-" + card.key
                        implicitHeight: cardColumn.implicitHeight + 24
                        radius: 12
                        color: Qt.alpha(summaryCard.tone, summaryCard.muted ? 0.04 : 0.07)
                        border.width: 1
                        border.color: Qt.alpha(summaryCard.tone, 0.22)
                        ColumnLayout {
                            id: cardColumn
                            x: 12
                            y: 12
                            width: summaryCard.width - 24
                            spacing: 6
                            RowLayout {
                                spacing: 8
                                Rectangle {
                                    implicitWidth: 28
                                    implicitHeight: 28
                                    radius: 14
                                    color: Qt.alpha(summaryCard.tone, 0.15)
                                    VNIcon {
                                        anchors.centerIn: parent
                                        name: pane.iconOf(summaryCard.card.icon)
                                        size: 16
                                        color: pane.readable(summaryCard.tone)
                                    }
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: summaryCard.card.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: pane.VN.ink
                                    font.pixelSize: pane.VN.small.pixelSize
                                    font.weight: Font.DemiBold
                                }
                            }
                            Text {
                                Layout.fillWidth: true
                                text: summaryCard.card.value
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                color: summaryCard.muted ? pane.VN.ink : pane.readable(summaryCard.tone)
                                font.pixelSize: 17
                                font.weight: Font.Bold
                            }
                            Text {
                                Layout.fillWidth: true
                                text: summaryCard.card.subtitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: pane.quiet
                                font.pixelSize: pane.VN.small.pixelSize
                            }
                        }
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: notice.implicitHeight + 20
                radius: 10
                color: Qt.alpha(pane.VN.linkOnPaper, 0.07)
                border.width: 1
                border.color: Qt.alpha(pane.VN.linkOnPaper, 0.22)
                RowLayout {
                    id: notice
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 8
                    VNIcon { name: "open_in_browser"; size: 18; color: pane.readable(pane.VN.linkOnPaper); Layout.alignment: Qt.AlignTop }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: "More on the web page"
                            textFormat: Text.PlainText
                            color: pane.readable(pane.VN.linkOnPaper)
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                        Text {
                            Layout.fillWidth: true
                            text: "Driver behaviour, CANbus faults, speeding and service notifications are on the web asset page for now."
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: pane.readable(pane.VN.linkOnPaper)
                            font.pixelSize: 13
                        }
                    }
                }
            }
            Item { implicitHeight: 4 }
        }
    }
}
