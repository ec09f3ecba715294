import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.PrestartParts
import Vantorel.PrestartAnswers

// A platform pre-start opened from the merged history: read by its id, then shown on the
// answers page; a failed read offers Retry.
VNThemeHost {
    id: page
    objectName: "prestart-history-entry-page"

    required property QtObject loader

    Loader {
        anchors.fill: parent
        active: page.loader.answers !== null
        sourceComponent: PrestartAnswersScreen {
            state: page.loader.answers
        }
    }

    PrestartScaffold {
        id: frame
        anchors.fill: parent
        visible: page.loader.answers === null
        backgroundColor: frame.VN.surface

        appBar: MacosAppBar {
            objectName: "prestart-history-entry-app-bar"
            title: "Pre-start"
            backgroundColor: frame.VN.headerColour
            foregroundColor: "white"
            canGoBack: true
            onBackRequested: page.Navigation.route.pop()
        }

        body: Item {
            BusyIndicator {
                objectName: "prestart-history-entry-loading"
                anchors.centerIn: parent
                visible: page.loader.loading
                running: visible
            }
            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                visible: !page.loader.loading
                spacing: 12
                Text {
                    objectName: "prestart-history-entry-failure"
                    Layout.fillWidth: true
                    text: page.loader.failure
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: page.VN.ink
                    font.pixelSize: page.VN.body.pixelSize
                }
                VNTextButton {
                    objectName: "prestart-history-entry-retry"
                    Layout.alignment: Qt.AlignHCenter
                    outlined: true
                    text: "Retry"
                    iconName: "refresh"
                    onClicked: page.loader.retry()
                }
            }
        }
    }
}
