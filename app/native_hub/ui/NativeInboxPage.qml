import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.NativeHub

// The notification hub's inbox: the toolbar, the summary of the account's other notifications,
// and the feed of asset alerts with their cards. Everything it shows and enables is read from
// the screen's state; every control runs one of the state's operations.
Item {
    id: page

    required property NativeInboxScreen screen
    // The app's message bar when the opener has one; the page shows its own otherwise.
    property MessageBarHost messages: ownMessages

    readonly property bool feedBusy: screen.loading || screen.loadingMore
    readonly property var sections: screen.hasSummary ? screen.summarySections() : []
    readonly property int sectionsWithItems: sections.filter(section => section.count > 0).length
    readonly property bool feedEmpty: !screen.loading && screen.error === "" && screen.items.count === 0

    objectName: "native-inbox-page"
    palette.highlight: hub.primary
    palette.highlightedText: hub.onPrimary
    palette.button: hub.primary
    palette.buttonText: hub.onPrimary

    NativeHubAccents { id: hub; vn: page.VN }
    MessageBarHost { id: ownMessages }
    Connections {
        target: page.screen
        function onMessage(text, durationMs) { page.messages.show(text) }
        function onScrollToTopRequested() { feed.positionViewAtBeginning() }
    }

    // The light theme's grey ground would pale the accent and the muted lines under AA; its
    // cards keep their shadow on white.
    Rectangle {
        anchors.fill: parent
        color: page.VN.glass ? "transparent" : hub.light ? page.VN.cardColour : page.VN.surface
    }

    MacosAppBar {
        id: bar
        objectName: "native-inbox-app-bar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "Notifications · My account"
        backgroundColor: page.VN.headerColour
        // Pushed by the router: its back arrow closes the page without a choice.
        canGoBack: page.Navigation.route !== null
        onBackRequested: if (page.Navigation.route) page.Navigation.route.pop(null)
        actions: [refreshButton]
        VNTextButton {
            id: refreshButton
            objectName: "native-inbox-refresh"
            enabled: !page.screen.loading && !page.screen.bulkRunning && !page.screen.mutating
            iconName: "refresh"
            tip: "Refresh notifications"
            ink: bar.foregroundColor
            onClicked: page.screen.refresh()
        }
    }

    NativeInboxToolbar {
        id: toolbar
        objectName: "native-inbox-toolbar"
        // Over the feed's column, so the controls line up with the cards on a wide window.
        anchors { top: bar.bottom; topMargin: 8; horizontalCenter: parent.horizontalCenter }
        width: Math.min(1000, page.width - 16)
        screen: page.screen
        accent: hub.accent
        primary: hub.primary
    }

    ProgressBar {
        id: progress
        objectName: "native-inbox-progress"
        anchors { left: parent.left; right: parent.right; top: toolbar.bottom; topMargin: 8 }
        height: 4
        visible: page.screen.loading || page.screen.summaryLoading
        indeterminate: visible
        Accessible.name: "Loading notifications"
    }

    ListView {
        id: feed
        objectName: "native-inbox-feed"
        anchors { left: parent.left; right: parent.right; top: progress.bottom; bottom: parent.bottom }
        clip: true
        // Pulled down past its top by more than this and let go, the feed refreshes.
        readonly property real pullToRefresh: 72
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (contentY < originY - pullToRefresh && refreshButton.enabled) page.screen.refresh()
        ScrollBar.vertical: ScrollBar {}
        readonly property real columnWidth: Math.min(1000, width - 32)
        readonly property real columnX: (width - columnWidth) / 2
        spacing: 12
        model: page.screen.items
        keyNavigationEnabled: false
        activeFocusOnTab: false

        header: Item {
            id: feedTop
            width: feed.width
            height: top.implicitHeight + 28
            // How far below the top a reader who sees part of this is, followed as the list moves.
            property real below: 0
            Connections {
                target: feed
                function onContentYChanged() {
                    if (feed.contentY < 0)
                        feedTop.below = Math.max(0, feed.contentY - feed.originY)
                }
            }
            // A reader among the cards keeps them where they were when this grows or shrinks (the
            // list's own way); one who sees part of this keeps its top where it was, so a section
            // opened or closed here stays under the finger and a reader at the top stays there.
            onHeightChanged: if (!feed.moving && feed.contentY < 0) feed.contentY = feed.originY + below
            ColumnLayout {
                id: top
                x: feed.columnX
                y: 16
                width: feed.columnWidth
                spacing: 12

                NativeInboxSelectionCard {
                    visible: page.screen.selecting
                    Layout.fillWidth: true
                    screen: page.screen
                    accent: hub.accent
                    primary: hub.primary
                }
                Text {
                    objectName: "native-inbox-unacknowledge-notice"
                    visible: !page.screen.offersUnacknowledge
                             && (page.screen.selecting || page.screen.items.acknowledgedCount > 0)
                    Layout.fillWidth: true
                    text: "Unacknowledge needs a server update."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: page.VN.muted
                    font.pixelSize: page.VN.small.pixelSize
                }
                ColumnLayout {
                    objectName: "native-inbox-bulk-progress"
                    visible: page.screen.bulkRunning
                    Layout.fillWidth: true
                    spacing: 4
                    ProgressBar {
                        Layout.fillWidth: true
                        from: 0
                        to: Math.max(1, page.screen.bulkTotal)
                        value: page.screen.bulkDone
                        indeterminate: page.screen.bulkRunning && page.screen.bulkTotal === 0
                        Accessible.name: bulkText.text
                    }
                    Text {
                        id: bulkText
                        objectName: "native-inbox-bulk-progress-text"
                        Layout.fillWidth: true
                        text: "Updating " + page.screen.bulkDone + " of " + page.screen.bulkTotal + " selected alerts…"
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: page.VN.ink
                        font.pixelSize: page.VN.body.pixelSize
                    }
                }
                Text {
                    objectName: "native-inbox-bulk-status"
                    visible: page.screen.bulkStatus !== ""
                    Layout.fillWidth: true
                    text: page.screen.bulkStatus
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: page.VN.ink
                    font.pixelSize: page.VN.body.pixelSize
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
                Text {
                    objectName: "native-inbox-test-guide"
                    visible: page.screen.testGuide !== ""
                    Layout.fillWidth: true
                    text: page.screen.testGuide
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: page.VN.muted
                    font.pixelSize: page.VN.small.pixelSize
                }
                Text {
                    objectName: "native-inbox-push-status"
                    visible: page.screen.pushStatus !== ""
                    Layout.fillWidth: true
                    text: page.screen.pushStatus
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: page.VN.ink
                    font.pixelSize: page.VN.body.pixelSize
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
                ColumnLayout {
                    visible: page.screen.clientNotice !== ""
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        objectName: "native-inbox-client-notice"
                        Layout.fillWidth: true
                        text: page.screen.clientNotice
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: page.VN.ink
                        font.pixelSize: page.VN.body.pixelSize
                    }
                    VNTextButton {
                        objectName: "native-inbox-retry-client-filter"
                        visible: !page.screen.clientFilterSupported
                        enabled: !page.screen.clientFilterLoading && !page.screen.bulkRunning
                        text: "Retry client filtering"
                        iconName: "refresh"
                        outlined: true
                        ink: hub.accent
                        onClicked: page.screen.retryClientFilter()
                    }
                }
                Text {
                    objectName: "native-inbox-client-scope"
                    visible: page.screen.clientChosen
                    Layout.fillWidth: true
                    text: "Platform issues apply to all clients."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: page.VN.muted
                    font.pixelSize: page.VN.small.pixelSize
                }
                ColumnLayout {
                    objectName: "native-inbox-summary"
                    visible: !page.screen.selecting && !page.screen.unreadOnly && !page.screen.narrowedToOne
                    Layout.fillWidth: true
                    spacing: 12
                    NativeHubFailure {
                        objectName: "native-inbox-summary-failure"
                        visible: page.screen.summaryError !== ""
                        Layout.fillWidth: true
                        message: page.screen.summaryError
                        ink: hub.accent
                        onRetry: page.screen.retrySummary()
                    }
                    Loader {
                        id: sectionsLoader
                        objectName: "native-inbox-sections"
                        Layout.fillWidth: true
                        active: page.screen.hasSummary
                        visible: active
                        // A lone section of an empty feed opens by itself: the list is made anew when that changes.
                        readonly property bool expandSingle: page.feedEmpty && page.sectionsWithItems === 1
                        onExpandSingleChanged: if (active) { active = false; active = Qt.binding(() => page.screen.hasSummary) }
                        sourceComponent: NativeNotificationSections {
                            sections: page.sections
                            expandSingle: sectionsLoader.expandSingle
                            accent: hub.accent
                            onOpen: (kind, previewIndex) => page.screen.openSection(kind, previewIndex)
                        }
                    }
                }
                NativeHubSection {
                    objectName: "native-inbox-feed-heading"
                    visible: page.screen.items.count > 0 || page.screen.loading
                    Layout.fillWidth: true
                    title: page.screen.unreadOnly ? "Unread asset alerts" : "Asset alerts"
                }
                NativeHubFailure {
                    objectName: "native-inbox-failure"
                    visible: page.screen.error !== ""
                    Layout.fillWidth: true
                    message: page.screen.error
                    ink: hub.accent
                    onRetry: page.screen.refresh()
                }
                Text {
                    objectName: "native-inbox-empty"
                    visible: !page.feedBusy && !page.screen.summaryLoading && page.screen.error === ""
                             && page.screen.items.count === 0
                             && (page.screen.unreadOnly || page.screen.narrowedToOne
                                 || page.screen.sectionCount === 0)
                    Layout.fillWidth: true
                    text: "No notifications to show."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: page.VN.muted
                    font.pixelSize: page.VN.body.pixelSize
                }
            }
        }

        // Cards scrolled away are kept and given the next alerts: scrolling a long feed
        // makes few cards.
        reuseItems: true
        delegate: NativeInboxCard {
            x: feed.columnX
            width: feed.columnWidth
            screen: page.screen
            accent: hub.accent
            ListView.onPooled: setAside()
            ListView.onReused: renew()
        }

        footer: Item {
            width: feed.width
            height: more.visible ? more.implicitHeight + 32 : 16
            VNTextButton {
                id: more
                objectName: "native-inbox-load-more"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 16
                visible: page.screen.hasMore
                enabled: !page.screen.bulkRunning && !page.screen.mutating && !page.screen.loadingMore
                         && !page.screen.anyPending
                text: page.screen.loadingMore ? "Loading…" : "Load more"
                outlined: true
                ink: hub.accent
                onClicked: page.screen.loadMore()
            }
        }
    }

    // The client picker over the page, inside its theme (a popup would sit outside it): a shade
    // that cancels on a press, the dialog 16 px from the edges at most 560 wide and 80 % high.
    FocusScope {
        id: pickerLayer
        objectName: "native-client-picker-layer"
        anchors.fill: parent
        z: 10
        visible: page.screen.clientPicker !== null
        focus: visible
        Keys.onEscapePressed: page.screen.clientPicker.cancel()

        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.45)
        }
        MouseArea {
            anchors.fill: parent
            onClicked: page.screen.clientPicker.cancel()
        }
        // Presses on the dialog stay in it.
        MouseArea {
            anchors.fill: pickerLoader
        }
        Loader {
            id: pickerLoader
            anchors.centerIn: parent
            width: Math.min(560, parent.width - 32)
            height: Math.min(parent.height * 0.8, parent.height - 32)
            active: pickerLayer.visible
            focus: true
            sourceComponent: NativeNotificationClientPicker {
                picker: page.screen.clientPicker
                accent: hub.accent
            }
        }
    }

    MessageBar {
        anchors.fill: parent
        host: page.messages
        visible: page.messages === ownMessages
    }
}
