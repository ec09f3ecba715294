import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.PrestartChecklist
import Vantorel.Navigation
import Vantorel.Kiosk
import Vantorel.PrestartParts

// The checklist page: the app bar with the asset, the notices, the progress, the question cards
// followed by the meters, observer, documents and signature cards, and the footer. A locked
// kiosk checklist is kept behind its lock gate.
VNThemeHost {
    id: page

    required property PrestartScreenState state

    objectName: "prestart-checklist-page"
    Component.onCompleted: page.state.setDialogHost(page)

    MessageBarHost {
        id: messages
    }
    Connections {
        target: page.state
        function onMessageBarRequested(text, durationMs) { messages.show(text) }
    }

    Item {
        PrestartScaffold {
            id: scaffold
            anchors.fill: parent
            visible: !page.state.locked

            appBar: MacosAppBar {
                id: appBar
                objectName: "prestart-checklist-app-bar"
                canGoBack: page.state.backAllowed
                onBackRequested: page.Navigation.route.pop()
                actions: [
                    VNTextButton {
                        objectName: "prestart-checklist-history"
                        iconName: "history"
                        tip: "History for this asset"
                        ink: appBar.foregroundColor
                        enabled: !page.state.historyOpen
                        onClicked: page.state.openHistory()
                    }
                ]
                Column {
                    anchors { left: parent.left; leftMargin: appBar.canGoBack ? 68 : 16; right: parent.right; rightMargin: 64
                              verticalCenter: parent.verticalCenter }
                    Text {
                        objectName: "prestart-checklist-reference"
                        width: parent.width
                        text: page.state.assetReference
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: appBar.foregroundColor
                        font.pixelSize: 17
                        font.weight: Font.DemiBold
                    }
                    Text {
                        objectName: "prestart-checklist-asset-name"
                        width: parent.width
                        text: page.state.assetName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: appBar.foregroundColor
                        opacity: 0.85
                        font.pixelSize: 13
                    }
                }
            }

            body: ColumnLayout {
                spacing: 0

                KioskSignedInBar {
                    Layout.fillWidth: true
                    visible: page.state.kioskMode && implicitHeight > 0
                }
                PrestartChecklistBanner {
                    objectName: "prestart-live-banner"
                    Layout.fillWidth: true
                    visible: page.state.liveBannerShown
                    colour: "#B9770E"
                    iconName: "cloud_off"
                    text: page.state.liveBannerText
                }
                PrestartChecklistBanner {
                    objectName: "prestart-message-banner"
                    Layout.fillWidth: true
                    visible: page.state.message !== ""
                    colour: "#B9770E"
                    iconName: "info"
                    text: page.state.message
                }
                Rectangle {
                    objectName: "prestart-progress"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 4
                    color: Qt.alpha(page.VN.brand, 0.18)
                    Rectangle {
                        width: parent.width * Math.max(0, Math.min(1, page.state.progress))
                        height: parent.height
                        color: page.VN.brandAccent
                        Behavior on width { NumberAnimation { duration: 200 } }
                    }
                }
                PrestartChecklistBanner {
                    objectName: "prestart-standard-banner"
                    Layout.fillWidth: true
                    visible: page.state.standardBannerText !== ""
                    colour: page.VN.brand
                    iconName: "info"
                    text: page.state.standardBannerText
                }
                PrestartDraftNotice {
                    Layout.fillWidth: true
                    visible: page.state.draftNoticeShown
                    screen: page.state
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    ListView {
                        id: list
                        objectName: "prestart-checklist-list"
                        anchors.fill: parent
                        clip: true
                        interactive: !page.state.inputBlocked
                        spacing: 12
                        topMargin: 16
                        bottomMargin: 16
                        model: page.state.questions
                        readonly property real cardWidth: Math.min(width - 32, 760)
                        delegate: PrestartQuestionCard {
                            x: (list.width - width) / 2
                            width: list.cardWidth
                            screen: page.state
                        }
                        footer: Column {
                            width: list.width
                            topPadding: 12
                            spacing: 12
                            PrestartMetersCard {
                                x: (list.width - width) / 2
                                width: list.cardWidth
                                visible: page.state.showMeters
                                screen: page.state
                            }
                            PrestartObserverCard {
                                x: (list.width - width) / 2
                                width: list.cardWidth
                                visible: page.state.needsObserver
                                screen: page.state
                            }
                            PrestartDocumentsCard {
                                x: (list.width - width) / 2
                                width: list.cardWidth
                                visible: page.state.hasDocuments
                                screen: page.state
                            }
                            PrestartSignatureCard {
                                x: (list.width - width) / 2
                                width: list.cardWidth
                                visible: page.state.signatureRequired
                                screen: page.state
                            }
                        }
                        ScrollBar.vertical: ScrollBar {}
                    }
                    // While a draft is looked up, waits, resumes or the checklist is sent, the
                    // list takes no pointer at all, scrolling included.
                    MouseArea {
                        objectName: "prestart-list-blocker"
                        anchors.fill: parent
                        enabled: page.state.inputBlocked
                        visible: enabled
                        hoverEnabled: true
                        preventStealing: true
                        onWheel: wheel => wheel.accepted = true
                    }
                }
            }

            bottomBar: PrestartChecklistFooter {
                screen: page.state
            }
        }

        Loader {
            anchors.fill: parent
            active: page.state.locked
            sourceComponent: PrestartLockGate {
                screen: page.state
            }
        }

        MessageBar {
            anchors.fill: parent
            host: messages
        }
    }
}
