import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.Desktop
import Vantorel.PrestartParts
import Vantorel.PrestartAnswers

// The read-only page of one pre-start as the platform recorded it: the summary, the
// signature, every answer with its photos, and the documents. It redraws from its state's
// record; close and refresh show only when the opener gives them.
VNThemeHost {
    id: page

    required property PrestartAnswersScreenState state

    objectName: "prestart-answers-page"

    PrestartScaffold {
        id: frame
        anchors.fill: parent
        backgroundColor: frame.VN.surface

        appBar: MacosAppBar {
            id: appBar
            objectName: "prestart-answers-app-bar"
            title: page.state.title
            backgroundColor: frame.VN.headerColour
            foregroundColor: "white"
            leading: page.state.closable ? closeButton : null
            canGoBack: !page.state.closable && page.state.pushed
            onBackRequested: page.Navigation.route.pop()
            actions: page.state.refreshable ? [refreshButton] : []
            // Declared in the bar, not in the page, whose slot would size it to the whole page
            // before the bar takes it as its leading control.
            NativeWorkspaceBackButton {
                id: closeButton
                objectName: "prestart-answers-close"
                visible: page.state.closable
                tooltip: "Close pre-start"
                foreground: "white"
                onBackPressed: page.state.close()
            }
        }

        body: Flickable {
            id: scroller
            objectName: "prestart-answers-list"
            clip: true
            contentWidth: width
            contentHeight: column.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: column
                x: 16
                y: 16
                width: scroller.width - 32
                spacing: 12

                VNCard {
                    id: summary
                    objectName: "prestart-answers-summary"
                    width: parent.width
                    implicitHeight: summaryColumn.implicitHeight + topPadding + bottomPadding

                    Column {
                        id: summaryColumn
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: page.state.summaryRows
                            delegate: PrestartAnswerRow {
                                required property var modelData
                                objectName: "prestart-answers-row-" + modelData.key
                                width: summaryColumn.width
                                label: modelData.label
                                value: modelData.value
                            }
                        }
                        Loader {
                            objectName: "prestart-answers-signature"
                            width: summaryColumn.width
                            active: page.state.mediaReader !== null && page.state.signatureUrl !== ""
                            visible: active
                            sourceComponent: PrestartProtectedHistoryImage {
                                url: page.state.signatureUrl
                                label: "Operator signature"
                                reader: page.state.mediaReader
                            }
                        }
                    }
                }

                VNBanner {
                    objectName: "prestart-answers-photos-notice"
                    width: parent.width
                    visible: page.state.showsPhotosNotice
                    height: visible ? implicitHeight : 0
                    text: page.state.photosNotice
                    colour: frame.VN.brandLight
                }

                Repeater {
                    model: page.state.answers
                    delegate: PrestartAnswerCard {
                        required property var modelData
                        required property int index
                        objectName: "prestart-answers-answer-" + index
                        width: column.width
                        answer: modelData
                        reader: page.state.mediaReader
                    }
                }

                VNCard {
                    objectName: "prestart-answers-none"
                    width: parent.width
                    visible: page.state.answers.length === 0
                    height: visible ? implicitHeight : 0
                    implicitHeight: noneText.implicitHeight + topPadding + bottomPadding
                    Text {
                        id: noneText
                        width: parent.width
                        text: "No answers recorded."
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: frame.VN.ink
                        font.pixelSize: frame.VN.body.pixelSize
                    }
                }

                VNCard {
                    objectName: "prestart-answers-documents"
                    width: parent.width
                    visible: page.state.documents.length > 0
                    height: visible ? implicitHeight : 0
                    implicitHeight: documentsColumn.implicitHeight + topPadding + bottomPadding
                    Column {
                        id: documentsColumn
                        width: parent.width
                        spacing: 8
                        Text {
                            text: "Documents"
                            textFormat: Text.PlainText
                            color: frame.VN.ink
                            font.pixelSize: 17
                            font.weight: Font.DemiBold
                        }
                        Repeater {
                            model: page.state.documents
                            delegate: PrestartAnswerRow {
                                required property var modelData
                                required property int index
                                objectName: "prestart-answers-document-" + index
                                width: documentsColumn.width
                                label: modelData.label
                                value: modelData.value
                            }
                        }
                    }
                }
            }
        }
    }

    VNTextButton {
        id: refreshButton
        objectName: "prestart-answers-refresh"
        visible: page.state.refreshable
        iconName: "refresh"
        tip: "Refresh pre-start"
        ink: "white"
        onClicked: page.state.refresh()
    }
}
