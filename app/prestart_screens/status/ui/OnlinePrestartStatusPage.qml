import QtQuick
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.Kiosk
import Vantorel.PrestartParts
import Vantorel.PrestartCurrent
import Vantorel.PrestartStatus

// The standalone live status page that follows a checklist's online submit: the app bar with
// the asset's reference over its name ("Pre-starts" once the session has ended), the status
// body, and with a kiosk operator the signed-in bar at the bottom. The page claims the asset's
// status, so the banner over the app stands aside while it is on top.
VNThemeHost {
    id: page

    required property OnlinePrestartStatusScreen state

    objectName: "online-status-page"

    CurrentPrestartStatusOwner {
        anchors.fill: parent
        assetId: page.state.assetId
        claimsStatus: true

        PrestartScaffold {
            id: scaffold
            anchors.fill: parent
            // The scaffold's own theme: the page host's is the one outside it.
            backgroundColor: scaffold.VN.surface

            appBar: MacosAppBar {
                id: appBar
                objectName: "online-status-app-bar"
                title: page.state.showsLockedCard ? "Pre-starts" : ""
                canGoBack: page.Navigation.stack ? page.Navigation.stack.canPop : false
                onBackRequested: page.Navigation.route.pop()
                Column {
                    visible: !page.state.showsLockedCard
                    anchors { left: parent.left; leftMargin: appBar.canGoBack ? 68 : 16; right: parent.right; rightMargin: 16
                              verticalCenter: parent.verticalCenter }
                    Text {
                        objectName: "online-status-reference"
                        width: parent.width
                        text: page.state.assetReference
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: appBar.foregroundColor
                        font.pixelSize: 17
                        font.weight: Font.DemiBold
                    }
                    Text {
                        objectName: "online-status-app-bar-name"
                        width: parent.width
                        text: page.state.assetName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: appBar.foregroundColor
                        opacity: 0.85
                        font.pixelSize: 12
                    }
                }
            }

            body: OnlinePrestartStatusView {
                state: page.state
            }

            // One bar for the page's life: the state notifies every live change, and a bar made
            // in this binding would be made again on each, over the ones before.
            bottomBar: Loader {
                active: page.state.hasKioskOperator
                sourceComponent: KioskSignedInBar {}
            }
        }
    }
}
