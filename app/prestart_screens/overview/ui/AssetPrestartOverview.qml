import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.PrestartParts
import Vantorel.PrestartOverview

// The page frame of an asset's pre-start entry: the app bar with the asset's reference and the
// history button, the strip that warns of recent pre-starts that reported issues, then the
// host's own content, which takes the remaining height, and the optional bottom bar.
Item {
    id: frame

    required property AssetPrestartOverviewState overview
    property Item bottomBar: null
    // Whether the app bar offers back (the page's route can go back), and the back button's
    // name for the host's tests and walks.
    property bool canGoBack: true
    property string backName: "asset-prestart-overview-back"
    default property alias content: contentSlot.data

    objectName: "asset-prestart-overview"
    Binding {
        target: frame.overview
        property: "route"
        value: frame.Navigation.route
        when: frame.Navigation.route !== null
    }

    PrestartScaffold {
        id: scaffold
        anchors.fill: parent
        bottomBar: frame.bottomBar

        appBar: MacosAppBar {
            id: appBar
            objectName: "asset-prestart-overview-app-bar"
            title: frame.overview.title
            foregroundColor: "white"
            leading: frame.canGoBack ? backButton : null
            VNTextButton {
                id: backButton
                objectName: frame.backName
                visible: frame.canGoBack
                iconName: "arrow_back"
                tip: "Back"
                ink: appBar.foregroundColor
                onClicked: frame.Navigation.route.pop(null)
            }
            actions: [
                VNTextButton {
                    objectName: "asset-prestart-history"
                    iconName: "history"
                    tip: "Asset pre-start history"
                    Accessible.name: "Asset pre-start history"
                    ink: appBar.foregroundColor
                    enabled: !frame.overview.opening
                    onClicked: frame.overview.openHistory()
                }
            ]
        }

        body: ColumnLayout {
            spacing: 0

            AssetPrestartIssuesStrip {
                Layout.fillWidth: true
                overview: frame.overview
            }
            Item {
                id: contentSlot
                objectName: "asset-prestart-overview-content"
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
        }
    }
}
