import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// One asset's full page, in place of the fleet browser: on wide layouts a column of the search
// and the asset cards beside it, with its resizer; the Back button, the header, the tabs and the
// current tab's content, each tab keeping its own scroll.
Item {
    id: pane
    required property AssetControlTabItem tab
    readonly property QtObject workspace: pane.tab ? pane.tab.workspace : null
    readonly property bool wide: pane.width >= 1040
    readonly property real inset: pane.wide ? 20 : 12
    readonly property bool dark: VN.theme !== VNTheme.VNTheme.light
    readonly property color link: view.linkColour(VN.accentText, VN.glass, dark)
    readonly property color quiet: view.quietColour(VN.muted, VN.ink, VN.glass, dark)

    AssetPageState {
        id: view
        tab: pane.tab
        page: true
        rowWidth: pane.width - 32
        // The header's width as the page lays it out: beside the list column and the Back button
        // on wide layouts, the page's width less its insets otherwise.
        headerWidth: pane.wide ? pane.width - 48 - view.listWidth - 2 * pane.inset - back.implicitWidth - 16
                               : pane.width - 2 * pane.inset
    }
    AssetControlToolbarState {
        id: toolbar
        workspace: pane.workspace
        wide: pane.wide
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: pane.wide ? 16 : 0
        anchors.rightMargin: pane.wide ? 16 : 0
        anchors.bottomMargin: pane.wide ? 16 : 0
        spacing: 0

        VNCard {
            objectName: "asset-control-page-list"
            visible: pane.wide
            Layout.preferredWidth: view.listWidth
            Layout.fillHeight: true
            padding: 0
            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                AssetControlSearchField {
                    Layout.fillWidth: true
                    Layout.margins: 12
                    Layout.bottomMargin: 4
                    tab: pane.tab
                    toolbar: toolbar
                }
                AssetControlCollection {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    tab: pane.tab
                    cardsOnly: true
                    visible: pane.wide
                }
            }
        }
        AssetControlResizer {
            objectName: "asset-control-page-list-resizer"
            visible: pane.wide
            Layout.preferredWidth: 16
            Layout.fillHeight: true
            tip: "Drag to resize the asset list. Double-click to reset."
            onDragged: (delta) => view.listDragged(delta)
            onDragEnded: view.listDragEnded()
            onReset: view.resetList()
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            VNCard {
                anchors.fill: parent
                visible: pane.wide
                padding: 0
            }

            ColumnLayout {
                objectName: "asset-control-page"
                anchors.fill: parent
                spacing: 0

                GridLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: pane.inset
                    Layout.rightMargin: pane.inset
                    Layout.topMargin: 16
                    Layout.bottomMargin: 10
                    columns: pane.wide ? 2 : 1
                    columnSpacing: 16
                    rowSpacing: 12
                    VNTextButton {
                        id: back
                        objectName: "asset-control-page-back"
                        Layout.alignment: Qt.AlignTop | Qt.AlignLeft
                        text: "Back"
                        iconName: "arrow_back"
                        outlined: true
                        ink: pane.link
                        onClicked: view.closePage()
                    }
                    AssetPageHeader {
                        // Its width is the row's, never its texts': a long title would otherwise
                        // widen the row it is measured in.
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        visible: view.content === "asset"
                        measured: false
                        asset: view
                    }
                    Item { visible: pane.wide && view.content !== "asset"; Layout.fillWidth: true }
                }

                Flickable {
                    objectName: "asset-control-page-tabs"
                    visible: view.content === "asset"
                    Layout.fillWidth: true
                    Layout.leftMargin: pane.inset - 12
                    Layout.rightMargin: pane.inset - 12
                    Layout.preferredHeight: tabRow.implicitHeight
                    contentWidth: tabRow.implicitWidth
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    Row {
                        id: tabRow
                        Repeater {
                            model: view.tabs
                            AbstractButton {
                                id: tabButton
                                required property var modelData
                                objectName: "asset-control-page-tab-" + tabButton.modelData.key
                                implicitHeight: 44
                                implicitWidth: tabContent.implicitWidth + 24
                                onClicked: view.chooseTab(tabButton.modelData.key)
                                contentItem: Item {
                                    implicitWidth: tabContent.implicitWidth
                                    Row {
                                        id: tabContent
                                        anchors.centerIn: parent
                                        spacing: 6
                                        VNIcon {
                                            anchors.verticalCenter: parent.verticalCenter
                                            name: tabButton.modelData.icon
                                            size: 16
                                            color: tabButton.modelData.current ? pane.link : pane.quiet
                                        }
                                        Text {
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: tabButton.modelData.label
                                            textFormat: Text.PlainText
                                            color: tabButton.modelData.current ? pane.link : pane.quiet
                                            font.pixelSize: 14
                                            font.weight: tabButton.modelData.current ? Font.DemiBold : Font.Medium
                                        }
                                    }
                                }
                                background: Item {
                                    Rectangle {
                                        visible: tabButton.modelData.current
                                        anchors.bottom: parent.bottom
                                        width: parent.width
                                        height: 2.5
                                        color: pane.link
                                    }
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: pane.VN.border
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    AssetControlMessage {
                        objectName: "asset-control-page-error"
                        anchors.fill: parent
                        visible: view.content === "error"
                        icon: "error_outline"
                        title: "Asset unavailable"
                        text: view.errorText
                        retry: view.retryShown
                        onRetryClicked: view.retry()
                    }
                    AssetPageSkeleton {
                        anchors.fill: parent
                        visible: view.content === "skeleton"
                    }

                    // Each tab in a scroll of its own, made when first shown and kept, so each
                    // keeps its place.
                    Repeater {
                        model: ["overview", "bluetooth", "history", "activity", "stats", "log", "documents"]
                        Loader {
                            id: tabPage
                            required property string modelData
                            readonly property bool current: view.content === "asset" && view.currentTab === tabPage.modelData
                            property bool seen: false
                            onCurrentChanged: if (tabPage.current) tabPage.seen = true
                            Component.onCompleted: if (tabPage.current) tabPage.seen = true
                            anchors.fill: parent
                            visible: tabPage.current
                            active: tabPage.seen
                            sourceComponent: Flickable {
                                id: scroll
                                objectName: "asset-page-" + tabPage.modelData
                                contentWidth: width
                                contentHeight: tabBody.implicitHeight + 2 * pane.inset
                                clip: true
                                boundsBehavior: Flickable.StopAtBounds
                                ScrollBar.vertical: ScrollBar { }
                                ColumnLayout {
                                    id: tabBody
                                    x: pane.inset
                                    y: pane.inset
                                    width: scroll.width - 2 * pane.inset
                                    spacing: 0
                                    Loader {
                                        Layout.fillWidth: true
                                        sourceComponent: tabPage.modelData === "overview" ? overviewTab
                                            : tabPage.modelData === "stats" ? statsTab
                                            : tabPage.modelData === "log" ? logTab
                                            : tabPage.modelData === "history" ? historyTab
                                            : tabPage.modelData === "documents" ? documentsTab : laterTab
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: overviewTab
        AssetPageOverview { asset: view; tab: pane.tab }
    }
    Component {
        id: statsTab
        ColumnLayout {
            spacing: 0
            AssetPageStatsTab {
                Layout.fillWidth: true
                tab: pane.tab
                assetId: view.assetId
            }
            // The asset's insights follow the statistics.
            Item { objectName: "asset-page-insights-slot" }
        }
    }
    Component {
        id: logTab
        AssetPageLogTab { tab: pane.tab; assetId: view.assetId }
    }
    Component {
        id: historyTab
        AssetPageHistoryTab { tab: pane.tab; assetId: view.assetId }
    }
    Component {
        id: documentsTab
        AssetPageWebOnly {
            asset: view
            title: "Documents"
            icon: "description"
            message: "Asset documents are managed on the web page for now. Open it to view, upload or download files."
        }
    }
    // The Bluetooth and activity tabs stand here.
    Component {
        id: laterTab
        Item { objectName: "asset-page-" + view.currentTab + "-slot" }
    }
}
