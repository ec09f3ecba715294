import QtQuick
import Vantorel.Webview

// A window's desktop native sidebar laid beside or over its content: the content moved by the
// sidebar's inset, a scrim under a floating sidebar that closes it, and the sidebar's slot, kept
// built (hidden, not hit, out of focus) once it was shown so its search and scroll survive.
Item {
    id: surface

    property QtObject shell: null
    property int windowId: 0
    default property alias content: contentArea.data

    readonly property WorkspaceNativeSidebar state: WorkspaceNativeSidebar {
        shell: surface.shell
        windowId: surface.windowId
        availableWidth: surface.width
    }

    Item {
        id: contentArea
        objectName: "workspace-native-sidebar-content"
        x: surface.state.contentInset
        width: Math.max(0, surface.width - x)
        height: surface.height
    }

    MouseArea {
        objectName: "workspace-native-sidebar-scrim"
        anchors.fill: parent
        visible: surface.state.scrim
        hoverEnabled: true
        onClicked: surface.state.dismiss()
        Rectangle {
            anchors.fill: parent
            color: "black"
            opacity: surface.state.dark ? 0.45 : 0.26
        }
    }

    Loader {
        id: slot
        objectName: "workspace-native-sidebar-slot"
        active: surface.state.retained
        visible: surface.state.visible
        enabled: visible
        width: surface.state.slotWidth
        height: surface.height
        sourceComponent: Item {
            // The shadow: a soft band at the right edge, stronger while floating.
            Rectangle {
                x: parent.width - 2
                width: surface.state.docked ? 8 : 28
                height: parent.height
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.rgba(0, 0, 0, surface.state.docked ? (surface.state.dark ? 0.18 : 0.06)
                                                                                       : (surface.state.dark ? 0.45 : 0.2)) }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
            WorkspaceDrawerView {
                objectName: "desktop-native-sidebar"
                anchors.fill: parent
                drawer: surface.state.drawer
                dark: surface.state.dark
                quickActions: [
                    { key: "desktop-sidebar-quick-home", label: "Home", tooltip: "App home", icon: "home",
                      action: "home", enabled: surface.state.homeEnabled, selected: false },
                    { key: "desktop-sidebar-quick-dash", label: "Dash", tooltip: "Dashboard", icon: "speed",
                      action: "dash", enabled: true, selected: surface.state.dashSelected },
                    { key: "desktop-sidebar-quick-apps", label: "Apps", tooltip: "All apps", icon: "grid_view",
                      action: "apps", enabled: true, selected: surface.state.appsSelected }
                ]
                onQuickAction: (action) => surface.state.quickAction(action)
                onBrandTapped: surface.state.openDashboard()
                onRetryAsked: surface.state.retry()
            }
        }
    }
}
