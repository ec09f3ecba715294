import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.Kiosk
import Vantorel.PrestartCurrent
import Vantorel.PrestartOverview
import Vantorel.PrestartStatus
import Vantorel.PrestartEntry

// The online entry page: the asset's pre-start frame (app bar with the history button, the
// recent-issues strip) around either the live status or the entry's own body, and the kiosk's
// signed-in bar for an operator's pre-start. While the status is the body the page claims it,
// so the banner over the app stands aside.
VNThemeHost {
    id: page

    required property OnlinePrestartEntryScreen state

    objectName: "online-entry-page"

    CurrentPrestartStatusOwner {
        anchors.fill: parent
        assetId: page.state.assetId
        claimsStatus: page.state.statusIsBody

        AssetPrestartOverview {
            id: frame
            overview: page.state.overview
            bottomBar: page.state.kioskMode ? signedInBar.createObject(frame) : null

            OnlinePrestartStatusView {
                anchors.fill: parent
                visible: page.state.statusIsBody
                state: page.state.status
            }
            OnlinePrestartEntryBody {
                anchors.fill: parent
                visible: !page.state.statusIsBody
                state: page.state
            }
        }
    }

    Component {
        id: signedInBar
        KioskSignedInBar {}
    }
}
