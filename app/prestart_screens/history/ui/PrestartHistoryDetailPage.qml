import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.PrestartParts
import Vantorel.PrestartAnswers

// One pre-start kept on this device: a notice when the platform refused it, the summary and
// the answers. Photos stay with the platform's record, so none show here.
VNThemeHost {
    id: page
    objectName: "prestart-history-detail-page"

    required property QtObject screen
    readonly property bool light: VN.theme === VNTheme.VNTheme.light
    readonly property color red: light ? "#C0392B" : "#FFB3AA"

    PrestartScaffold {
        id: frame
        anchors.fill: parent
        backgroundColor: frame.VN.surface

        appBar: MacosAppBar {
            objectName: "prestart-history-detail-app-bar"
            title: page.screen.title
            backgroundColor: frame.VN.headerColour
            foregroundColor: "white"
            canGoBack: true
            onBackRequested: page.Navigation.route.pop()
        }

        body: Flickable {
            id: scroller
            objectName: "prestart-history-detail-list"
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
                    id: notice
                    objectName: "prestart-history-notice"
                    width: parent.width
                    visible: page.screen.refused
                    height: visible ? implicitHeight : 0
                    implicitHeight: noticeColumn.implicitHeight + topPadding + bottomPadding

                    ColumnLayout {
                        id: noticeColumn
                        width: parent.width
                        spacing: 8
                        Text {
                            Layout.fillWidth: true
                            text: "Pre-start not accepted"
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: page.red
                            font.pixelSize: page.VN.heading.pixelSize
                            font.weight: page.VN.heading.weight
                        }
                        Text {
                            Layout.fillWidth: true
                            text: "This saved attempt cannot be uploaded again. Start a new pre-start using the asset\u2019s current checks. Dismissing the notice keeps this record and its photos in history."
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: page.VN.ink
                            font.pixelSize: page.VN.body.pixelSize
                        }
                        Text {
                            objectName: "prestart-history-notice-message"
                            Layout.fillWidth: true
                            visible: page.screen.message !== ""
                            text: page.screen.message
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: page.red
                            font.pixelSize: page.VN.small.pixelSize
                        }
                        VNButton {
                            objectName: "prestart-history-start-new"
                            Layout.fillWidth: true
                            visible: page.screen.canStartNew
                            enabled: !page.screen.dismissing
                            text: "Start a new pre-start"
                            onClicked: page.screen.startNew()
                        }
                        Text {
                            objectName: "prestart-history-notice-dismissed"
                            visible: page.screen.dismissed
                            text: "Notice dismissed"
                            textFormat: Text.PlainText
                            color: page.VN.muted
                            font.pixelSize: page.VN.small.pixelSize
                        }
                        VNTextButton {
                            objectName: "prestart-history-dismiss"
                            visible: !page.screen.dismissed
                            enabled: !page.screen.dismissing
                            text: page.screen.dismissing ? "Dismissing\u2026" : "Dismiss notice"
                            iconName: "check_circle"
                            ink: page.VN.accent
                            onClicked: page.screen.dismissNoticeNow()
                        }
                    }
                }

                VNCard {
                    objectName: "prestart-history-summary"
                    width: parent.width
                    implicitHeight: summaryColumn.implicitHeight + topPadding + bottomPadding
                    Column {
                        id: summaryColumn
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: page.screen.summaryRows
                            delegate: PrestartAnswerRow {
                                required property var modelData
                                width: summaryColumn.width
                                label: modelData.label
                                value: modelData.value
                            }
                        }
                    }
                }

                Repeater {
                    model: page.screen.answers
                    delegate: PrestartAnswerCard {
                        required property var modelData
                        required property int index
                        objectName: "prestart-history-answer-" + index
                        width: column.width
                        answer: modelData
                    }
                }

                VNCard {
                    objectName: "prestart-history-no-answers"
                    width: parent.width
                    visible: page.screen.answers.length === 0
                    height: visible ? implicitHeight : 0
                    implicitHeight: noneText.implicitHeight + topPadding + bottomPadding
                    Text {
                        id: noneText
                        width: parent.width
                        text: "No answers recorded."
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: page.VN.ink
                        font.pixelSize: page.VN.body.pixelSize
                    }
                }
            }
        }
    }
}
