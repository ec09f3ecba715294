import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapDetails

// The details header's recent movement button and its menu. Everything it shows and every choice
// goes through its state; a menu the state calls stale is closed after the frame.
ToolButton {
    id: button

    required property RecentMovementMenuState menuState
    property real size: 44
    property var entries: []
    property int menuGeneration: -1

    objectName: "asset-recent-movement"
    implicitWidth: size
    implicitHeight: size
    enabled: menuState.enabled
    padding: 0
    ToolTip.text: menuState.tooltip
    ToolTip.visible: hovered && !menu.visible
    Accessible.name: menuState.tooltip
    Accessible.description: menuState.semanticValue

    readonly property color iconColour: !enabled ? button.VN.muted
                                                 : (menuState.active ? button.VN.accent : button.VN.ink)

    contentItem: Item {
        Accessible.ignored: true
        Item {
            anchors.centerIn: parent
            width: 32
            height: 32
            VNIcon {
                anchors.centerIn: parent
                name: "route"
                size: 24
                color: button.iconColour
            }
            BusyIndicator {
                objectName: "recent-movement-progress"
                visible: button.menuState.loading
                running: visible
                anchors.fill: parent
            }
            VNIcon {
                objectName: "recent-movement-error"
                visible: !button.menuState.loading && button.menuState.failed
                anchors { right: parent.right; bottom: parent.bottom }
                name: "error"
                size: 14
                color: "#FFCF56"
            }
            Rectangle {
                objectName: "recent-movement-badge"
                visible: !button.menuState.loading && !button.menuState.failed && button.menuState.active
                anchors { right: parent.right; bottom: parent.bottom; rightMargin: -6 }
                width: 25
                height: 14
                radius: 4
                color: button.VN.accent
                Text {
                    anchors.fill: parent
                    text: button.menuState.badgeText
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    fontSizeMode: Text.Fit
                    minimumPixelSize: 6
                    font.pixelSize: 10
                    font.bold: true
                    color: button.VN.onColour(button.VN.accent)
                }
            }
        }
    }

    onClicked: {
        button.entries = button.menuState.openMenu()
        button.menuGeneration = button.menuState.generation
        menu.open()
    }

    Connections {
        target: button.menuState
        function onCloseMenuRequested() { closeLater.start() }
    }
    // After the current frame, as the state asks.
    Timer { id: closeLater; interval: 0; onTriggered: menu.close() }

    // One window of the menu, from the entries the state built when it opened.
    component RecentMovementEntry: MenuItem {
        required property int index
        readonly property var entry: button.entries[index] ?? ({})
        objectName: entry.key ?? ""
        height: 48
        text: entry.label ?? ""
        checkable: true
        checked: entry.ticked ?? false
        onTriggered: button.menuState.choose(button.menuGeneration, entry.minutes)
    }

    Menu {
        id: menu
        objectName: "recent-movement-menu"
        y: button.height
        width: Math.min(320, Math.max(240, implicitWidth))
        onClosed: button.menuState.menuCancelled()

        MenuItem {
            enabled: false
            height: 48
            text: "Recent movement"
            font.weight: Font.DemiBold
        }
        RecentMovementEntry { index: 0 }
        RecentMovementEntry { index: 1 }
        RecentMovementEntry { index: 2 }
        RecentMovementEntry { index: 3 }
        MenuSeparator { height: 16 }
        MenuItem {
            objectName: "recent-movement-refresh"
            height: 48
            enabled: button.menuState.refreshEnabled
            text: button.menuState.failed ? "Retry recent movement" : "Refresh recent movement"
            onTriggered: button.menuState.choose(button.menuGeneration, -1)
        }
        MenuItem {
            objectName: "recent-movement-status"
            enabled: false
            height: 48
            contentItem: Text {
                text: button.menuState.statusText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: button.menuState.failed ? (button.VN.theme === VNTheme.VNTheme.light ? "#885400" : "#FFCF56")
                                               : button.VN.muted
            }
        }
    }
}
