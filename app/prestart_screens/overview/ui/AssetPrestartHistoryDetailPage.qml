import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.PrestartParts
import Vantorel.PrestartOverview
import Vantorel.PrestartAnswers

// One pre-start of an asset's history: a progress ring or the failure with Retry until the
// record is in, then the record's answers with its photos and signature.
VNThemeHost {
    id: page

    required property AssetPrestartHistoryDetailScreen screen

    objectName: "asset-prestart-history-detail-page"

    PrestartScaffold {
        id: frame
        anchors.fill: parent
        visible: !page.screen.hasRecord

        appBar: MacosAppBar {
            objectName: "asset-prestart-history-detail-app-bar"
            title: "Pre-start"
            canGoBack: true
            foregroundColor: "white"
            onBackRequested: page.Navigation.route.pop()
        }

        body: Item {
            BusyIndicator {
                objectName: "asset-prestart-history-detail-busy"
                anchors.centerIn: parent
                visible: page.screen.loading
                running: visible
                palette.dark: frame.VN.accent
            }
            AssetHistoryUnavailable {
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 480)
                visible: !page.screen.loading && page.screen.errorText !== ""
                error: page.screen.errorText
                onRetry: page.screen.load()
            }
        }
    }

    Loader {
        objectName: "asset-prestart-history-detail-answers"
        anchors.fill: parent
        active: page.screen.hasRecord
        sourceComponent: PrestartAnswersScreen {
            state: page.screen.answers
        }
    }
}
