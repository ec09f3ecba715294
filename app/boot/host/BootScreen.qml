import QtQuick
import Vantorel.Boot
import Vantorel.BootHost

// The root's home: makes the boot screen's state with the app's services and shows it. The
// root hands over its route stack, message bar, deep links, tracker link and current pre-start
// and follows the unread count and the current pre-start banner's actions; the root's callbacks
// reach the boot screen's state through its bootScreen.
Item {
    id: screen

    required property QtObject appState

    BootScreenHost {
        id: host
        routes: screen.appState.routes
        messageBar: screen.appState.messageBar
        deepLinks: screen.appState.deepLinks
        window: screen.Window.window
        trackerSession: screen.appState.trackerLink
        currentPrestart: screen.appState.currentPrestart
    }
    Binding {
        target: screen.appState
        property: "unreadCount"
        value: host.unreadCount
    }
    Binding {
        target: screen.appState
        property: "bootScreen"
        value: host.bootState
    }
    Binding {
        target: screen.appState
        property: "currentPrestartActions"
        value: host.currentPrestartActions
    }
    Loader {
        anchors.fill: parent
        active: host.bootState !== null
        sourceComponent: BootScreenView {
            bootState: host.bootState
        }
    }
}
