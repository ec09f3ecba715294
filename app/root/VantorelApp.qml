import QtQuick
import QtQuick.Controls
import Vantorel.Navigation
import Vantorel.Root

// The application root: one window, the app-wide layers around the whole navigator, and the
// message bar over everything.
ApplicationWindow {
    id: root

    required property VantorelAppState appState
    // The root's home; the application entry sets it.
    property Component home: Component {
        RootSplash {
            appName: root.appState.appName
            logo: root.appState.logoUrl
        }
    }

    x: 10
    y: 10
    width: 1280
    height: 720
    visible: true
    title: appState.appName

    AppLayers {
        anchors.fill: parent
        Navigator {
            anchors.fill: parent
            stack: root.appState.routes
            home: root.home
        }
    }

    MessageBar {
        anchors.fill: parent
        host: root.appState.messageBar
    }
}
