import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.PrestartParts
import Vantorel.PrestartOverview

// The pre-starts of one asset by every operator, newest first, page by page; a pull-down or
// the refresh button loads from the first page again.
VNThemeHost {
    id: page

    required property AssetPrestartHistoryScreen screen

    objectName: "asset-prestart-history-page"
    Binding {
        target: page.screen
        property: "route"
        value: page.Navigation.route
        when: page.Navigation.route !== null
    }

    // Colours come from inside the host: the host's own VN is the scope around it, not its theme.
    PrestartScaffold {
        id: frame
        anchors.fill: parent

        appBar: MacosAppBar {
            id: appBar
            objectName: "asset-prestart-history-app-bar"
            title: "Previous pre-starts"
            canGoBack: true
            foregroundColor: "white"
            onBackRequested: page.Navigation.route.pop()
            actions: [
                VNTextButton {
                    objectName: "asset-prestart-history-refresh"
                    iconName: "refresh"
                    tip: "Refresh pre-start history"
                    ink: appBar.foregroundColor
                    enabled: !page.screen.loading
                    onClicked: page.screen.load()
                }
            ]
        }

        body: ListView {
            id: list
            objectName: "asset-prestart-history-list"
            clip: true
            spacing: 10
            topMargin: 16
            bottomMargin: 16
            // Always pullable, also when the list is shorter than the page.
            boundsBehavior: Flickable.DragOverBounds
            model: page.screen.rows
            onDragEnded: if (list.contentY < list.originY - list.topMargin - 64) page.screen.load()

            header: ColumnLayout {
                width: list.width
                spacing: 2
                Text {
                    objectName: "asset-prestart-history-title"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    text: page.screen.title
                    textFormat: Text.PlainText
                    color: frame.VN.ink
                    font.pixelSize: frame.VN.heading.pixelSize
                    font.weight: frame.VN.heading.weight
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "asset-prestart-history-subtitle"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 10
                    text: "Pre-starts from all operators"
                    textFormat: Text.PlainText
                    // On the page's surface, not a card: the muted grey is too faint there.
                    color: frame.VN.ink
                    font.pixelSize: frame.VN.small.pixelSize
                    wrapMode: Text.Wrap
                }
            }
            delegate: AssetHistoryTile {
                required property var model
                required property int index
                objectName: "asset-history-tile-" + index
                x: 16
                width: list.width - 32
                entry: model
                onTapped: page.screen.openEntry(index)
            }
            footer: ColumnLayout {
                width: list.width
                spacing: 12
                BusyIndicator {
                    objectName: "asset-prestart-history-busy"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 12
                    visible: page.screen.loading
                    running: visible
                    palette.dark: frame.VN.accent
                }
                VNCard {
                    objectName: "asset-prestart-history-empty"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    visible: page.screen.showEmpty
                    Text {
                        width: parent.width
                        text: "No pre-starts recorded for this asset."
                        textFormat: Text.PlainText
                        color: frame.VN.ink
                        font.pixelSize: frame.VN.body.pixelSize
                        wrapMode: Text.Wrap
                    }
                }
                VNTextButton {
                    objectName: "asset-prestart-history-more"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 4
                    visible: page.screen.showLoadMore
                    outlined: true
                    iconName: "expand_more"
                    text: "Load more"
                    onClicked: page.screen.loadMore()
                }
                AssetHistoryUnavailable {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 24
                    visible: !page.screen.loading && page.screen.errorText !== ""
                    error: page.screen.errorText
                    onRetry: page.screen.load()
                }
            }
        }
    }
}
