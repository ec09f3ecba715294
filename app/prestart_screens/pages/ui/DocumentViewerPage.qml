import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.PrestartParts
import Vantorel.PrestartPages

// One checklist document: the app bar with its title, then a spinner while it opens, the
// reason and "Try again" when it cannot be shown, or the document with its context above it.
// "I have read this" closes the page with true, offered only once the document has shown.
VNThemeHost {
    id: page

    required property DocumentViewerScreenState state

    PrestartScaffold {
        id: frame
        anchors.fill: parent
        backgroundColor: frame.VN.surface

        appBar: MacosAppBar {
            objectName: "document-app-bar"
            title: page.state.title
            backgroundColor: frame.VN.headerColour
            foregroundColor: "white"
            canGoBack: true
            onBackRequested: page.Navigation.route.pop()
        }

        body: Item {
            BusyIndicator {
                objectName: "document-loading"
                anchors.centerIn: parent
                visible: page.state.loading
                running: visible
                palette.dark: frame.VN.accent
            }

            Column {
                objectName: "document-failure"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 480)
                spacing: 16
                visible: !page.state.loading && page.state.failure !== ""

                VNIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "cloud_off"
                    size: 48
                    color: frame.VN.muted
                }
                Text {
                    objectName: "document-failure-text"
                    width: parent.width
                    text: page.state.failure
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: frame.VN.ink
                    font.pixelSize: frame.VN.body.pixelSize
                }
                VNButton {
                    objectName: "document-try-again"
                    width: parent.width
                    text: "Try again"
                    onClicked: page.state.open()
                }
            }

            Item {
                objectName: "document-shown"
                anchors.fill: parent
                visible: !page.state.loading && page.state.failure === "" && page.state.controller !== null

                VNBanner {
                    id: contextBanner
                    objectName: "document-context"
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                    visible: page.state.showsContext
                    height: visible ? implicitHeight : 0
                    text: page.state.context
                    // The brand colour; on the dark page, its form that reads there.
                    colour: frame.VN.theme === VNTheme.VNTheme.dark ? frame.VN.accentText : frame.VN.brand
                }

                Loader {
                    anchors {
                        left: parent.left; right: parent.right; bottom: parent.bottom
                        top: contextBanner.visible ? contextBanner.bottom : parent.top
                        topMargin: contextBanner.visible ? 4 : 0
                    }
                    active: page.state.controller !== null
                    sourceComponent: PrestartPdfView {
                        objectName: "document-pdf-view"
                        controller: page.state.controller
                        // The opening it shows; a later one makes a new view.
                        property int generation: -1
                        Component.onCompleted: generation = page.state.generation
                        onLoaded: page.state.viewLoaded(generation)
                        onFailed: page.state.viewFailed(generation)
                    }
                }
            }
        }

        // Offered only once the view has shown the document.
        bottomBar: Rectangle {
            objectName: "document-bottom-bar"
            visible: page.state.loaded
            implicitHeight: visible ? confirm.implicitHeight + 24 : 0
            color: frame.VN.cardColour

            VNButton {
                id: confirm
                objectName: "document-confirm"
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 16 }
                text: "I have read this"
                onClicked: page.Navigation.route.pop(true)
            }
        }
    }
}
