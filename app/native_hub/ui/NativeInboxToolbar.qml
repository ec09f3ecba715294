import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.NativeHub

// The inbox's controls, wrapping onto further lines when the page is narrow.
Flow {
    id: toolbar

    required property NativeInboxScreen screen
    property color accent: VN.accent
    property color primary: VN.accent

    readonly property bool feedBusy: screen.loading || screen.loadingMore

    spacing: 8

    VNTextButton {
        objectName: "native-inbox-all-notifications"
        visible: toolbar.screen.narrowedToOne
        enabled: !toolbar.screen.bulkRunning
        text: "All notifications"
        iconName: "inbox"
        ink: toolbar.accent
        onClicked: toolbar.screen.showAllNotifications()
    }
    Row {
        id: segments
        objectName: "native-inbox-read-filter"
        enabled: !toolbar.screen.bulkRunning
        spacing: 0
        Accessible.role: Accessible.PageTabList
        Accessible.name: "Show notifications"
        VNTextButton {
            objectName: "native-inbox-filter-all"
            text: "All"
            iconName: !toolbar.screen.unreadOnly ? "check" : ""
            checked: !toolbar.screen.unreadOnly
            filled: checked
            fill: toolbar.primary
            outlined: true
            ink: toolbar.accent
            Accessible.role: Accessible.PageTab
            onClicked: toolbar.screen.setUnreadOnly(false)
        }
        VNTextButton {
            objectName: "native-inbox-filter-unread"
            text: "Unread"
            iconName: toolbar.screen.unreadOnly ? "check" : ""
            checked: toolbar.screen.unreadOnly
            filled: checked
            fill: toolbar.primary
            outlined: true
            ink: toolbar.accent
            Accessible.role: Accessible.PageTab
            onClicked: toolbar.screen.setUnreadOnly(true)
        }
    }
    VNTextButton {
        objectName: "native-inbox-device-alerts"
        text: "Device alerts"
        iconName: "notifications_active"
        ink: toolbar.accent
        onClicked: toolbar.screen.openDeviceAlerts()
    }
    VNTextButton {
        objectName: "native-inbox-test-push"
        enabled: !toolbar.screen.testing && toolbar.screen.testGuide === ""
        text: toolbar.screen.testing ? "Testing…" : "Test push notification"
        iconName: "send"
        ink: toolbar.accent
        onClicked: toolbar.screen.testNotifications()
    }
    VNTextButton {
        id: clientFilter
        objectName: "native-inbox-client-filter"
        visible: toolbar.screen.clientFilterSupported
        enabled: !toolbar.screen.bulkRunning
        implicitWidth: contentItem.implicitWidth + 24
        ink: toolbar.accent
        Accessible.name: "Filter notifications by client: " + toolbar.screen.clientName
        onClicked: toolbar.screen.chooseClient()
        contentItem: Item {
            implicitWidth: clientName.x + clientName.width
            implicitHeight: 24
            VNIcon {
                id: businessIcon
                anchors.verticalCenter: parent.verticalCenter
                name: "business"
                size: 20
                color: clientFilter.label
            }
            Text {
                id: clientName
                objectName: "native-inbox-client-filter-name"
                x: businessIcon.width + 6
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 280 - 24 - x)
                text: toolbar.screen.clientName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: clientFilter.label
                font.pixelSize: 14
            }
        }
    }
    VNTextButton {
        objectName: "native-inbox-select"
        enabled: !toolbar.screen.bulkRunning && !toolbar.screen.mutating && !toolbar.feedBusy && !toolbar.screen.anyPending
        text: toolbar.screen.selecting ? "Done selecting" : "Select alerts"
        iconName: "checklist"
        ink: toolbar.accent
        onClicked: toolbar.screen.toggleSelection()
    }
}
