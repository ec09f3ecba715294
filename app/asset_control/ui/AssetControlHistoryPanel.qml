import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// One asset's change history or device log: dates, refresh and filters, the changes as cards or
// the records as a table, Load more and the way to the full asset page. Its state loads, checks
// and pages; the embedder is told of failures and of the web page.
Item {
    id: panel

    property AssetControlTabItem tab
    property string assetId
    property string clientId
    property string kind: "changes"
    readonly property alias history: history
    readonly property bool deviceLog: kind === "deviceLog"
    readonly property bool dark: panel.VN.theme !== VNTheme.VNTheme.light
    // Over glass the colours give way to the ink, which alone reads on any wallpaper.
    readonly property color addedColour: panel.VN.glass ? panel.VN.ink : dark ? "#6fd29a" : "#1e8449"
    readonly property color errorColour: panel.VN.glass ? panel.VN.ink : dark ? "#f1948a" : "#c0392b"

    signal failed(string sentence, bool sessionLost, int status)
    signal openWebRequested()

    objectName: "asset-control-history-" + kind

    AssetControlHistoryPanelState {
        id: history
        workspace: panel.tab ? panel.tab.workspace : null
        assetId: panel.assetId
        clientId: panel.clientId
        kind: panel.kind
        screenActive: panel.visible && panel.width > 0
        onFailed: (sentence, sessionLost, status) => panel.failed(sentence, sessionLost, status)
        onCloseOverlay: columnsPopup.close()
    }

    component SmallText: Text {
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: panel.VN.muted
        font.pixelSize: panel.VN.small.pixelSize
    }

    ColumnLayout {
        id: body
        anchors.fill: parent
        spacing: 8

        Flow {
            Layout.fillWidth: true
            spacing: 6
            VNTextButton {
                objectName: "asset-control-history-dates"
                iconName: "date_range"
                text: history.datesLabel
                outlined: true
                enabled: !history.blocked
                onClicked: history.chooseDates()
            }
            VNTextButton {
                objectName: "asset-control-history-clear-dates"
                visible: history.hasDates
                text: "Clear dates"
                enabled: !history.blocked
                onClicked: history.clearDates()
            }
            VNTextButton {
                objectName: "asset-control-history-columns"
                visible: panel.deviceLog && history.loaded
                iconName: "view_column"
                text: "Columns"
                onClicked: columnsPopup.openWith(history.columnChoices)
            }
            VNTextButton {
                objectName: "asset-control-history-refresh"
                iconName: "refresh"
                tip: history.refreshTip
                enabled: !history.pageLoading && !history.blocked
                onClicked: history.load()
            }
        }

        SmallText {
            Layout.fillWidth: true
            visible: history.loaded
            text: history.timeZoneText
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: !panel.deviceLog && !history.blocked
            spacing: 6
            TextField {
                id: who
                objectName: "asset-control-history-who"
                Layout.fillWidth: true
                Layout.maximumWidth: 420
                placeholderText: "Filter changes by author"
                placeholderTextColor: panel.VN.mutedOnCard
                maximumLength: 120
                text: history.who
                Accessible.name: "Person or system"
                onTextEdited: history.who = text
                onAccepted: history.load()
                rightPadding: 40
                VNTextButton {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "search"
                    tip: "Apply author filter"
                    onClicked: history.load()
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: history.chips
                    delegate: VNTextButton {
                        id: chip
                        required property var modelData
                        objectName: "asset-control-history-chip-" + modelData.name.toLowerCase()
                        text: modelData.text
                        tip: modelData.tip
                        trailingIconName: "arrow_drop_down"
                        outlined: true
                        onClicked: chipMenu.open()
                        // The choices are the platform's labels: drawn as plain text.
                        Menu {
                            id: chipMenu
                            objectName: chip.objectName + "-menu"
                            y: chip.height
                            Repeater {
                                model: chip.modelData.entries
                                delegate: MenuItem {
                                    id: entry
                                    required property var modelData
                                    objectName: chipMenu.objectName + "-" + modelData.value
                                    checkable: true
                                    checked: modelData.value === chip.modelData.value
                                    text: modelData.label
                                    contentItem: Text {
                                        leftPadding: entry.indicator ? entry.indicator.width + 8 : 0
                                        text: entry.text
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        verticalAlignment: Text.AlignVCenter
                                        color: panel.VN.ink
                                    }
                                    onTriggered: history.chooseFilter(chip.modelData.name, modelData.value)
                                }
                            }
                        }
                    }
                }
            }
        }

        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            visible: history.pageLoading
            running: visible
            Accessible.name: "Loading asset history"
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: history.errorText !== ""
            spacing: 6
            Text {
                objectName: "asset-control-history-error"
                Layout.fillWidth: true
                text: history.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: panel.errorColour
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            VNTextButton {
                objectName: "asset-control-history-retry"
                visible: !history.blocked
                text: "Retry history"
                outlined: true
                enabled: !history.moreLoading
                onClicked: history.load()
            }
        }

        readonly property bool bodyShown: history.loaded && !history.pageLoading && !history.blocked

        SmallText {
            objectName: "asset-control-history-count"
            Layout.fillWidth: true
            visible: body.bodyShown
            text: history.countText
            color: panel.VN.ink
        }
        SmallText {
            Layout.fillWidth: true
            visible: body.bodyShown && panel.deviceLog
            text: "Newest stored records first. Stored record time, device / GPS time and received time can differ. Canonical map corrections are applied."
        }
        SmallText {
            objectName: "asset-control-history-empty"
            Layout.fillWidth: true
            visible: body.bodyShown && history.emptyText !== ""
            text: history.emptyText
        }

        ListView {
            id: changeList
            objectName: "asset-control-history-change-list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !panel.deviceLog && body.bodyShown && count > 0
            clip: true
            spacing: 8
            model: history.changes
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            ScrollBar.vertical: ScrollBar {}
            delegate: AssetControlChangeCard {
                width: changeList.width - 12
                addedColour: panel.addedColour
                removedColour: panel.errorColour
            }
            footer: SmallText {
                width: changeList.width
                topPadding: 8
                visible: history.startedText !== ""
                text: history.startedText
            }
        }

        AssetControlDeviceLogGrid {
            objectName: "asset-control-history-device-table"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: panel.deviceLog && body.bodyShown && rows > 0
            tableModel: history.deviceTable
            headings: history.headings
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            VNTextButton {
                objectName: "asset-control-history-more"
                visible: history.hasMore
                text: history.moreLoading ? "Loading…" : "Load more"
                outlined: true
                enabled: history.moreEnabled
                onClicked: history.more()
            }
            BusyIndicator {
                visible: history.moreLoading
                running: visible
                implicitWidth: 20
                implicitHeight: 20
            }
            Item { Layout.fillWidth: true }
            VNTextButton {
                objectName: "asset-control-history-web"
                text: "Open full asset page"
                trailingIconName: "open_in_new"
                onClicked: panel.openWebRequested()
            }
        }
    }

    AssetDateRangePopup {
        picker: history.datePicker
    }

    Popup {
        id: columnsPopup
        objectName: "asset-control-history-columns-dialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 16
        property var working: []
        property var choices: []
        function openWith(choices) {
            columnsPopup.choices = choices
            columnsPopup.working = choices.filter(c => c.shown).map(c => c.key)
            history.overlayOpened()
            columnsPopup.open()
        }
        onClosed: history.overlayClosed()
        background: Rectangle {
            color: columnsPopup.VN.cardColour
            radius: 16
            border.color: columnsPopup.VN.border
        }
        contentItem: ColumnLayout {
            spacing: 8
            Text {
                text: "Device log columns"
                textFormat: Text.PlainText
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: columnsPopup.VN.ink
            }
            ListView {
                implicitWidth: 360
                implicitHeight: Math.min(contentHeight, 360)
                clip: true
                model: columnsPopup.choices
                delegate: CheckDelegate {
                    id: choice
                    required property var modelData
                    width: 360
                    text: modelData.label
                    contentItem: Text {
                        rightPadding: choice.indicator.width + choice.spacing
                        text: choice.text
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                        color: columnsPopup.VN.ink
                    }
                    checked: columnsPopup.working.indexOf(modelData.key) >= 0
                    onToggled: {
                        const kept = columnsPopup.working.filter(k => k !== modelData.key)
                        if (checked)
                            kept.push(modelData.key)
                        columnsPopup.working = kept
                    }
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                VNTextButton {
                    text: "Cancel"
                    onClicked: columnsPopup.close()
                }
                VNTextButton {
                    text: "Apply"
                    filled: true
                    enabled: columnsPopup.working.length > 0
                    onClicked: {
                        history.applyColumns(columnsPopup.working)
                        columnsPopup.close()
                    }
                }
            }
        }
    }
}
