import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.Desktop
import Vantorel.PrestartParts
import Vantorel.PrestartAnswers

// A native pre-start tab: the answers page of the last good load (a fresh one per load), or
// the pre-start frame with a spinner while it loads and the failure with "Retry" after.
VNThemeHost {
    id: workspace

    required property NativePrestartWorkspaceState state

    objectName: "native-prestart-workspace"

    Loader {
        objectName: "native-prestart-answers"
        anchors.fill: parent
        active: workspace.state.answers !== null
        sourceComponent: PrestartAnswersScreen {
            state: workspace.state.answers
        }
    }

    PrestartScaffold {
        id: frame
        anchors.fill: parent
        visible: workspace.state.answers === null
        backgroundColor: frame.VN.surface

        appBar: MacosAppBar {
            objectName: "native-prestart-app-bar"
            title: "Pre-start"
            backgroundColor: frame.VN.headerColour
            foregroundColor: "white"
            leading: workspace.state.closable ? closeButton : null
            // Declared in the bar, not in the page, whose slot would size it to the whole page
            // before the bar takes it as its leading control.
            NativeWorkspaceBackButton {
                id: closeButton
                objectName: "native-prestart-close"
                visible: workspace.state.closable
                tooltip: "Close pre-start"
                foreground: "white"
                onBackPressed: workspace.state.close()
            }
        }

        body: Item {
            BusyIndicator {
                objectName: "native-prestart-loading"
                anchors.centerIn: parent
                visible: workspace.state.loading
                running: visible
                palette.dark: frame.VN.accent
            }

            Column {
                objectName: "native-prestart-failure"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 480)
                spacing: 16
                visible: !workspace.state.loading

                Text {
                    objectName: "native-prestart-failure-text"
                    width: parent.width
                    text: workspace.state.shownFailure
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: frame.VN.ink
                    font.pixelSize: frame.VN.body.pixelSize
                }
                VNTextButton {
                    objectName: "native-prestart-retry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    outlined: true
                    iconName: "refresh"
                    text: "Retry"
                    ink: frame.VN.accentText
                    onClicked: workspace.state.load()
                }
            }
        }
    }
}
