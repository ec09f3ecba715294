import QtQuick
import Vantorel.LiveMapSync
import Vantorel.Webview

// The web workspace of the main window: the title bar with the back control, the tab strip
// (one per pane once split) and every pane's tabs. Everything it shows comes from the shell state.
Item {
    id: root

    property QtObject shell: null
    readonly property color barColour: shell ? shell.topColour : "black"
    readonly property color foreground: shell && !shell.darkTop ? "black" : "white"

    // What the title bar shows and offers.
    readonly property WorkspaceTitleBar bar: WorkspaceTitleBar {
        shell: root.shell
        windowId: 0
    }

    Rectangle {
        id: titleBar
        objectName: "workspaceTitleBar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 52
        color: root.barColour

        WorkspaceBarButton {
            id: sidebarToggle
            objectName: "workspace-native-sidebar-toggle"
            visible: root.bar.sidebarToggle
            anchors { left: parent.left; leftMargin: 6; verticalCenter: parent.verticalCenter }
            width: visible ? 40 : 0
            iconName: "menu"
            tooltip: root.bar.sidebarTooltip
            foreground: root.foreground
            highlighted: root.bar.sidebarShown
            onActivated: root.shell.titleBarAction(0, "sidebar", root.width)
        }

        Text {
            id: backControl
            objectName: "workspace-back"
            visible: root.shell ? root.shell.backShown : false
            anchors { left: sidebarToggle.right; leftMargin: 12; verticalCenter: parent.verticalCenter }
            text: root.shell ? root.shell.backLabel : ""
            color: root.foreground
            font.pixelSize: 14
            TapHandler { onTapped: root.shell.titleBarAction(0, "back", root.width) }
        }

        Text {
            objectName: "workspaceTitle"
            // With several panes the summary names the selected tab: once is enough.
            visible: root.bar.paneCount <= 1
            anchors.centerIn: parent
            width: Math.max(0, parent.width - 2 * Math.max(trailing.width + 24, 120))
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: root.shell ? root.shell.title : "Workspace"
            textFormat: Text.PlainText
            color: root.foreground
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }

        // With several panes the title shows a pane summary and a merge button over the focused
        // pane's bar; every pane's own header is the pane surface's. The summary fills the free
        // width from the left.
        Text {
            objectName: "workspace-pane-summary"
            visible: root.bar.paneCount > 1
            anchors { left: backControl.visible ? backControl.right : sidebarToggle.right; leftMargin: 12
                      right: mergePanes.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
            text: root.bar.summary
            textFormat: Text.PlainText
            color: root.foreground
            font.pixelSize: 13
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Text {
            id: mergePanes
            objectName: "workspace-merge-panes"
            visible: root.bar.paneCount > 1
            anchors { right: trailing.left; rightMargin: 16; verticalCenter: parent.verticalCenter }
            text: "Merge panes"
            color: root.foreground
            font.pixelSize: 12
            TapHandler { onTapped: root.shell.titleBarAction(0, "mergePanes", root.width) }
        }

        // The trailing group: shortcuts to the home and the native workspaces, the account
        // controls, then the controls of the selected native screen or platform page.
        Row {
            id: trailing
            objectName: "workspace-title-trailing"
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 0

            Item {
                objectName: "workspace-home-divider"
                visible: root.bar.homeDivider
                width: 16
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                Rectangle { anchors.centerIn: parent; width: 1; height: parent.height; color: root.foreground; opacity: 0.3 }
            }
            WorkspaceBarButton {
                objectName: "workspace-app-home"
                visible: root.bar.appHome
                iconName: "home"
                tooltip: "App home"
                foreground: root.foreground
                onActivated: root.shell.titleBarAction(0, "home", root.width)
            }
            WorkspaceBarButton {
                objectName: "workspace-open-map"
                visible: root.bar.openMap
                iconName: "my_location"
                tooltip: "Open map"
                foreground: root.foreground
                onActivated: root.shell.titleBarAction(0, "map", root.width)
            }
            Repeater {
                model: root.bar.areaButtons
                delegate: WorkspaceBarButton {
                    required property string buttonName
                    required property string buttonAction
                    required property string buttonIcon
                    required property string buttonTooltip
                    objectName: buttonName
                    iconName: buttonIcon
                    tooltip: buttonTooltip
                    foreground: root.foreground
                    onActivated: root.shell.titleBarAction(0, buttonAction, root.width)
                }
            }

            Row {
                objectName: "workspace-account-controls"
                visible: root.bar.accountControls
                anchors.verticalCenter: parent.verticalCenter
                Item {
                    width: 16
                    height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    Rectangle { anchors.centerIn: parent; width: 1; height: parent.height; color: root.foreground; opacity: 0.3 }
                }
                WorkspaceBarButton {
                    objectName: "workspace-account-search"
                    visible: root.bar.accountSearch
                    iconName: "search"
                    tooltip: "Search my account"
                    foreground: root.foreground
                    onActivated: root.shell.titleBarAction(0, "search", root.width)
                }
                WorkspaceBarButton {
                    objectName: "workspace-inbox"
                    visible: root.bar.inbox
                    iconName: "mail"
                    tooltip: root.bar.inboxTooltip
                    badge: root.bar.inboxBadge
                    foreground: root.foreground
                    onActivated: root.shell.titleBarAction(0, "inbox", root.width)
                }
                AccountSyncIndicator { indicator: root.shell ? root.shell.syncIndicator : null; colour: root.foreground }
            }

            Row {
                objectName: "workspace-native-controls"
                visible: root.bar.nativeControls
                anchors.verticalCenter: parent.verticalCenter
                Item {
                    objectName: "workspace-native-controls-divider"
                    width: 20
                    height: 24
                    anchors.verticalCenter: parent.verticalCenter
                    Rectangle { anchors.centerIn: parent; width: 1; height: parent.height; color: root.foreground; opacity: 0.35 }
                }
                WorkspaceBarButton {
                    objectName: "workspace-native-ai"
                    visible: root.bar.nativeAssistant
                    width: 36
                    height: 36
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "auto_awesome"
                    iconSize: 17
                    tooltip: "Vantorel AI"
                    foreground: root.foreground
                    highlighted: root.bar.nativeAssistantShown
                    onActivated: root.shell.titleBarAction(0, "assistant", root.width)
                }
                Item { width: 4; height: 1 }
                DesktopNativeProfileButtonView {
                    anchors.verticalCenter: parent.verticalCenter
                    shell: root.shell
                    windowId: 0
                    foreground: root.foreground
                }
            }

            Row {
                objectName: "workspace-web-controls"
                visible: root.bar.webHeader
                anchors.verticalCenter: parent.verticalCenter
                Item {
                    width: 16
                    height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    Rectangle { anchors.centerIn: parent; width: 1; height: parent.height; color: root.foreground; opacity: 0.3 }
                }
                Repeater {
                    model: root.bar.webButtons
                    delegate: WorkspaceBarButton {
                        id: webButton
                        required property string buttonName
                        required property string buttonAction
                        required property string buttonIcon
                        required property string buttonTooltip
                        required property string buttonLabel
                        required property string buttonBadge
                        required property bool buttonSelected
                        objectName: buttonName
                        width: buttonLabel !== "" ? Math.max(40, accountLabel.implicitWidth + 20) : 40
                        iconName: buttonIcon
                        tooltip: buttonTooltip
                        badge: buttonBadge
                        highlighted: buttonSelected
                        foreground: root.foreground
                        onActivated: root.shell.chromeAction(0, buttonAction)
                        Text {
                            id: accountLabel
                            anchors.centerIn: parent
                            visible: webButton.buttonLabel !== ""
                            text: webButton.buttonLabel
                            textFormat: Text.PlainText
                            color: root.foreground
                            font.pixelSize: 13
                        }
                    }
                }
            }
        }
    }

    // With one pane the window's own strip serves; with several each pane has its header.
    WebviewTabsBar {
        id: tabStrip
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom }
        visible: surface.paneCount <= 1
        height: visible ? implicitHeight : 0
        shell: root.shell
        windowId: 0
        paneId: root.shell ? root.shell.focusedPane : ""
        integrated: true
    }

    // The title bar shows the account's sync indicator, so the screens inside show none of their own.
    NativePreferencesSyncIndicatorScope {
        objectName: "workspace-sync-indicator-scope"
        anchors { left: parent.left; right: parent.right; top: tabStrip.bottom; bottom: parent.bottom }
        present: root.shell && root.shell.syncIndicator ? root.shell.syncIndicator.engineLive : false

        // The platform's menu beside (or, over native tabs in a narrow window, above) the panes.
        WorkspaceNativeSidebarSurface {
            shell: root.shell
            windowId: 0

            // The assistant panel beside or over the panes.
            WorkspaceAiSidebarSurface {
                anchors.fill: parent
                shell: root.shell
                windowId: 0

                WorkspacePaneSurfaceView {
                    id: surface
                    objectName: "workspaceContent"
                    anchors.fill: parent
                    shell: root.shell
                    windowId: 0
                }
            }
        }
    }

    // The window's overlay: a map tab's toolbar is drawn here, over its slot in the tab strip.
    Item {
        id: toolbarOverlay
        objectName: "workspace-toolbar-overlay"
        anchors.fill: parent
        z: 10
    }
    Binding {
        target: root.shell ? root.shell.mapToolbar : null
        property: "overlay"
        value: toolbarOverlay
        when: root.shell !== null
    }

    // Meta shortcuts of other hosts use Ctrl here; every key acts in the main window (id 0).
    Shortcut { sequence: "Ctrl+Tab"; onActivated: root.shell.runShortcut("nextTab", 0, null) }
    Shortcut { sequence: "Ctrl+Shift+Tab"; onActivated: root.shell.runShortcut("previousTab", 0, null) }
    Shortcut { sequence: "Ctrl+T"; onActivated: root.shell.runShortcut("newTab", 0, null) }
    Shortcut { sequence: "Ctrl+W"; onActivated: root.shell.runShortcut("closeTab", 0, null) }
    Shortcut { sequence: "Ctrl+D"; onActivated: root.shell.runShortcut("saveTab", 0, null) }
    Shortcut { sequence: "Ctrl+Shift+D"; onActivated: root.shell.runShortcut("saveSet", 0, null) }
    Shortcut { sequence: "Ctrl+["; onActivated: root.shell.runShortcut("back", 0, null) }
    Shortcut { sequence: "Alt+Left"; onActivated: root.shell.runShortcut("altBack", 0, root.Window.activeFocusItem) }
}
