import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Desktop
import Vantorel.Launcher
import Vantorel.Theme

// The native home on the desktop: a header with the sidebar toggle, the sidebar with the
// platform's menu, and the content: logo, quick buttons, the way back to open web tabs, the
// option grids and the footer.
Rectangle {
    id: home

    required property LauncherScreenState launcher

    color: VN.surface
    onWidthChanged: home.launcher.windowWidth = width
    Component.onCompleted: home.launcher.windowWidth = width

    Connections {
        target: home.launcher
        function onScrollToTopRequested() { scrollTop.start() }
    }

    RowLayout {
        id: header
        objectName: "launcher-desktop-header"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 52
        spacing: 0
        ToolButton {
            objectName: "launcher-sidebar-toggle"
            Layout.leftMargin: 6
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            focusPolicy: Qt.StrongFocus
            contentItem: VNIcon { name: "menu"; color: home.VN.ink }
            ToolTip.text: home.launcher.sidebarToggleTooltip
            ToolTip.visible: hovered
            background: Rectangle {
                radius: 8
                color: home.launcher.sidebarOpen ? Qt.rgba(home.VN.accent.r, home.VN.accent.g, home.VN.accent.b, 0.15)
                                                 : "transparent"
                border.width: parent.visualFocus ? 2 : 0
                border.color: home.VN.focusRing
            }
            onClicked: home.launcher.toggleSidebar()
        }
        Item { Layout.fillWidth: true }
        WindowsUpdateButton { Layout.rightMargin: 8; foreground: home.VN.ink }
    }

    HomeSidebar {
        id: sidebar
        objectName: "desktop-home-sidebar"
        launcher: home.launcher
        anchors { left: parent.left; top: header.bottom; bottom: parent.bottom }
        width: home.launcher.sidebarWidth
        visible: home.launcher.sidebarOpen
        z: 2
    }
    Rectangle {
        anchors { left: sidebar.right; right: parent.right; top: header.bottom; bottom: parent.bottom }
        visible: home.launcher.sidebarOpen && home.launcher.sidebarOverlays
        color: "#33000000"
        z: 1
        TapHandler { onTapped: home.launcher.closeSidebar() }
    }

    Flickable {
        id: flick
        anchors {
            left: home.launcher.sidebarOpen && !home.launcher.sidebarOverlays ? sidebar.right : parent.left
            right: parent.right; top: header.bottom; bottom: parent.bottom
        }
        contentWidth: width
        contentHeight: Math.max(column.implicitHeight, height)
        clip: true
        ScrollBar.vertical: ScrollBar {}
        NumberAnimation {
            id: scrollTop
            target: flick
            property: "contentY"
            to: 0
            duration: 260
            easing.type: Easing.OutCubic
        }

        ColumnLayout {
            id: column
            width: Math.min(flick.width - 44, 600)
            x: (flick.width - width) / 2
            height: Math.max(implicitHeight, flick.height)
            spacing: 0

            Item { Layout.fillHeight: true; Layout.preferredHeight: 2 }
            Item {
                objectName: "launcher-logo-padding"
                Layout.fillWidth: true
                Layout.preferredHeight: 76
                Image {
                    anchors.fill: parent
                    source: home.launcher.logoUrl
                    fillMode: Image.PreserveAspectFit
                }
            }
            Item { Layout.fillHeight: true; Layout.preferredHeight: 1 }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: visible ? 12 : 0
                visible: !home.launcher.hostToolbarMirrors
                         && (home.launcher.searchOffered || home.launcher.inboxOffered)
                spacing: 12
                HomeButton {
                    objectName: "launcher-search"
                    visible: home.launcher.searchOffered
                    text: "Search"
                    iconName: "search"
                    onClicked: home.launcher.search()
                }
                HomeButton {
                    objectName: "launcher-inbox"
                    iconName: "inbox"
                    visible: home.launcher.inboxOffered
                    text: home.launcher.inboxBadge === "" ? "Inbox" : "Inbox (" + home.launcher.inboxBadge + ")"
                    onClicked: home.launcher.inbox()
                }
            }
            HomeButton {
                objectName: "launcher-resume"
                iconName: "tab"
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: visible ? 12 : 0
                visible: home.launcher.resumeOffered
                flat: true
                text: "Resume web tabs"
                onClicked: home.launcher.resumeWebTabs()
            }

            // The cards keep their own height (a row's cards share the tallest's); what the window
            // has to spare goes to the spacers around the logo and below the cards.
            OptionsGrid {
                objectName: "launcher-options"
                Layout.fillWidth: true
                Layout.fillHeight: false
                options: home.launcher.optionRows
                columnCount: home.launcher.gridColumns(column.width, 1)
                onActivated: (key) => home.launcher.activateOption(key)
            }
            OptionsGrid {
                objectName: "launcher-extra-options"
                Layout.fillWidth: true
                Layout.fillHeight: false
                Layout.topMargin: 12
                options: home.launcher.extraOptionRows
                columnCount: home.launcher.gridColumns(column.width, 1)
                onActivated: (key) => home.launcher.activateOption(key)
            }

            Item { Layout.fillHeight: true; Layout.preferredHeight: 2 }

            ColumnLayout {
                Layout.fillWidth: true
                visible: !home.launcher.hostToolbarMirrors
                spacing: 0
                HomeButton {
                    objectName: "launcher-profile"
                    Layout.fillWidth: true
                    flat: true
                    iconName: "person"
                    text: "My profile"
                    onClicked: home.launcher.openProfile()
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: home.VN.border }
                HomeButton {
                    objectName: "launcher-logout"
                    Layout.fillWidth: true
                    flat: true
                    iconName: "logout"
                    text: "Log out"
                    onClicked: home.launcher.logOut()
                }
            }
            Item { Layout.preferredHeight: 10 }
        }
    }
}
