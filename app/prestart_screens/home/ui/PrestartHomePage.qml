import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation

// The pre-start home: the header with the sync state and the search, the notices, and the
// cached assets (favourites first) in a list that is always pulled to refresh. Everything it
// shows and does is the screen state's.
VNThemeHost {
    id: page
    objectName: "prestart-home-page"

    required property QtObject screen
    readonly property var chrome: MacosChrome.metrics
    // The sync text gives way to the web button on a narrow window.
    readonly property bool showSyncText: !page.screen.hasWebPrestarts || page.width >= 480

    Rectangle {
        id: body
        // The notices' amber and red, in shades that read on their own tint in each theme.
        readonly property bool lightTheme: VN.theme === VNTheme.VNTheme.light
        readonly property color amber: lightTheme ? "#7a4f08" : "#e9a94a"
        readonly property color red: lightTheme ? "#a02a1e" : "#f08070"

        anchors.fill: parent
        color: VN.surface

        Rectangle {
            id: header
            objectName: "prestart-home-header"
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: headerColumn.implicitHeight
            color: VN.headerColour

            ColumnLayout {
                id: headerColumn
                anchors { left: parent.left; right: parent.right; top: parent.top }
                spacing: 0

                RowLayout {
                    objectName: "prestart-home-toolbar"
                    Layout.fillWidth: true
                    Layout.preferredHeight: page.chrome.enabled ? Math.max(page.chrome.height, 52) : 60
                    Layout.leftMargin: page.chrome.enabled ? page.chrome.leadingInset : 8
                    Layout.rightMargin: page.chrome.enabled ? page.chrome.trailingInset : 8
                    spacing: 4

                    VNTextButton {
                        objectName: "prestart-home-back"
                        visible: page.screen.canGoBack()
                        iconName: "arrow_back"
                        tip: page.screen.backTooltip
                        ink: "white"
                        ToolTip.text: tip
                        ToolTip.visible: hovered
                        onClicked: page.screen.goBack()
                    }
                    Text {
                        objectName: "prestart-home-title"
                        Layout.fillWidth: true
                        Layout.leftMargin: 8
                        text: "Pre-starts"
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: page.chrome.enabled ? 17 : 26
                        font.bold: true
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    VNTextButton {
                        objectName: "prestart-home-sync"
                        iconName: page.screen.stale ? "cloud_off" : "cloud_done"
                        tip: page.screen.lastSyncText
                        ink: Qt.rgba(1, 1, 1, 0.9)
                        ToolTip.text: tip
                        ToolTip.visible: hovered
                    }
                    Text {
                        objectName: "prestart-home-sync-text"
                        visible: page.showSyncText
                        text: page.screen.lastSyncText
                        textFormat: Text.PlainText
                        color: Qt.rgba(1, 1, 1, 0.9)
                        font.pixelSize: 12
                    }
                    VNTextButton {
                        objectName: "prestart-home-history"
                        visible: page.screen.hasHistory
                        iconName: "history"
                        tip: "Completed pre-starts"
                        ink: "white"
                        ToolTip.text: tip
                        ToolTip.visible: hovered
                        onClicked: page.screen.openHistoryNow()
                    }
                    VNTextButton {
                        objectName: "prestart-home-web"
                        visible: page.screen.hasWebPrestarts
                        enabled: !page.screen.busy
                        iconName: "open_in_browser"
                        tip: "Open web pre-starts"
                        ink: "white"
                        ToolTip.text: tip
                        ToolTip.visible: hovered
                        onClicked: page.screen.openWebPrestarts()
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 14
                    implicitHeight: 48
                    radius: 12
                    color: VN.cardColour

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 4
                        spacing: 6
                        VNIcon {
                            name: "search"
                            size: 22
                            color: VN.mutedOnCard
                        }
                        TextField {
                            id: search
                            objectName: "prestart-home-search"
                            Layout.fillWidth: true
                            placeholderText: "Name, reference, sticker or tracker"
                            placeholderTextColor: VN.mutedOnCard
                            color: VN.ink
                            background: null
                            inputMethodHints: Qt.ImhNoPredictiveText
                            EnterKey.type: Qt.EnterKeySearch
                            Accessible.name: "Search assets"
                            onTextEdited: page.screen.searchText = text
                            Connections {
                                target: page.screen
                                function onSearchTextChanged() {
                                    if (search.text !== page.screen.searchText)
                                        search.text = page.screen.searchText
                                }
                            }
                        }
                        VNTextButton {
                            objectName: "prestart-home-scan"
                            iconName: "qr_code_scanner"
                            tip: "Scan a VQX sticker"
                            ink: VN.accentText
                            ToolTip.text: tip
                            ToolTip.visible: hovered
                            onClicked: page.screen.scanNow()
                        }
                    }
                }
            }
        }

        ColumnLayout {
            id: notices
            anchors { left: parent.left; right: parent.right; top: header.bottom }
            spacing: 0

            PrestartHomeNotice {
                objectName: "prestart-home-stale"
                Layout.fillWidth: true
                visible: text !== ""
                text: page.screen.staleNotice
                colour: body.amber
                iconName: "sync_problem"
            }
            Rectangle {
                objectName: "prestart-home-progress"
                Layout.fillWidth: true
                visible: page.screen.syncing || page.screen.openingOnline
                implicitHeight: 3
                color: Qt.alpha(VN.brandLight, 0.35)
                Rectangle {
                    id: runner
                    width: parent.width / 3
                    height: parent.height
                    color: VN.brandLight
                    NumberAnimation on x {
                        running: runner.parent.visible
                        loops: Animation.Infinite
                        from: -runner.width
                        to: runner.parent.width
                        duration: 1200
                    }
                }
            }
            PrestartHomeNotice {
                objectName: "prestart-home-message"
                Layout.fillWidth: true
                visible: text !== ""
                text: page.screen.message
                colour: body.amber
                iconName: "info"
            }
            PrestartHomeNotice {
                objectName: "prestart-home-rejected"
                Layout.fillWidth: true
                visible: text !== ""
                text: page.screen.rejectedNotice
                colour: body.red
                iconName: "error"
            }
            VNTextButton {
                objectName: "prestart-home-review"
                Layout.alignment: Qt.AlignRight
                Layout.rightMargin: 8
                visible: page.screen.rejectedNotice !== "" && page.screen.hasHistory
                text: "Review saved pre-starts"
                iconName: "history"
                ink: VN.ink
                onClicked: page.screen.openHistoryNow()
            }
            PrestartHomeNotice {
                objectName: "prestart-home-awaiting"
                Layout.fillWidth: true
                visible: text !== ""
                text: page.screen.awaitingNotice
                colour: body.amber
                iconName: "pending_actions"
            }
            PrestartHomeNotice {
                objectName: "prestart-home-waiting"
                Layout.fillWidth: true
                visible: text !== ""
                text: page.screen.waitingNotice
                colour: body.lightTheme ? VN.brand : VN.accentText
                iconName: "cloud_upload"
            }
        }

        ListView {
            id: list
            objectName: "prestart-home-list"
            anchors { left: parent.left; right: parent.right; top: notices.bottom; bottom: parent.bottom }
            visible: count > 0
            clip: true
            spacing: 10
            topMargin: 14
            bottomMargin: 14
            // A short list is pulled too.
            boundsBehavior: Flickable.DragOverBounds
            flickableDirection: Flickable.VerticalFlick
            model: page.screen.assets
            onDragEnded: if (contentY < -topMargin - 70) page.screen.refreshNow()
            delegate: PrestartAssetTile {
                objectName: "prestart-asset-" + assetId
                x: 16
                width: list.width - 32
                photoBase: page.screen.photoBase
                imageCache: page.screen.imageCache
                onOpened: page.screen.openTile(assetId)
            }
        }

        Flickable {
            id: empty
            objectName: "prestart-home-empty"
            anchors { left: parent.left; right: parent.right; top: notices.bottom; bottom: parent.bottom }
            visible: list.count === 0
            clip: true
            contentWidth: width
            contentHeight: Math.max(height + 1, 320)
            boundsBehavior: Flickable.DragOverBounds
            onDragEnded: if (contentY < -70) page.screen.refreshNow()

            ColumnLayout {
                width: empty.width
                height: empty.contentHeight
                spacing: 12
                Item { Layout.fillHeight: true }
                VNIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "inbox"
                    size: 44
                    color: VN.muted
                }
                Text {
                    objectName: "prestart-home-empty-text"
                    Layout.fillWidth: true
                    Layout.leftMargin: 24
                    Layout.rightMargin: 24
                    horizontalAlignment: Text.AlignHCenter
                    text: page.screen.emptyText
                    textFormat: Text.PlainText
                    color: VN.muted
                    font.pixelSize: VN.body.pixelSize
                    wrapMode: Text.Wrap
                }
                Item { Layout.fillHeight: true }
            }
        }
    }
}
