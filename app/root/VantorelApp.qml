import QtQuick
import QtQuick.Controls
import Vantorel.Navigation
import Vantorel.Root

// The application root: one window, the app-wide layers around the whole navigator, and the
// message bar over everything.
ApplicationWindow {
    id: root

    required property VantorelAppState appState
    // The screen the navigator starts with, given the root's state; the application entry sets
    // it. Without one the root shows its splash.
    property url homeUrl
    // The current pre-start's strip over every route, from the pre-start screens; the
    // application entry sets it. Without one no strip shows.
    property url prestartStripUrl
    property Component home: Component {
        Loader {
            Component.onCompleted: {
                if (root.homeUrl.toString().length > 0)
                    setSource(root.homeUrl, { appState: root.appState })
                else
                    sourceComponent = splash
            }
        }
    }

    Component {
        id: splash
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
        trackerLink: root.appState.trackerLink
        prestartStrip: root.prestartStripUrl
        prestartActions: root.appState.currentPrestartActions
        onTrackerTapped: root.appState.openTrackerLink()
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
