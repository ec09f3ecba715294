import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.PrestartAnswers

// One answer of a pre-start record: the question with its Yes or No, for a No whether the
// asset may still be operated, the question's context, the fault and, with a reader, the photos.
VNCard {
    id: card

    // An answer as the page's state gives it (question, yes, operable, operabilityText,
    // context, fault, photos).
    required property var answer
    property PrestartMediaReader reader: null
    // The meaningful colours; on dark and glass cards their light forms, and the amber a shade
    // deeper on white, so that each still reads.
    readonly property bool light: card.VN.theme === VNTheme.VNTheme.light
    readonly property color yesColour: card.VN.glass ? "#D5F5E3" : light ? "#1E8449" : "#7DCEA0"
    readonly property color noColour: card.VN.glass ? "#FFD2CC" : light ? "#C0392B" : "#FFB3AA"
    readonly property color operableColour: card.VN.glass ? "#FDEBD0" : light ? "#8A5A0B" : "#F5CBA7"

    objectName: "answer-card"
    implicitHeight: column.implicitHeight + topPadding + bottomPadding

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            VNIcon {
                objectName: "answer-icon"
                Layout.alignment: Qt.AlignTop
                name: card.answer.yes ? "check_circle" : "cancel"
                size: 22
                color: card.answer.yes ? card.yesColour : card.noColour
            }
            Text {
                objectName: "answer-question"
                Layout.fillWidth: true
                text: card.answer.question
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: card.VN.ink
                font.pixelSize: card.VN.body.pixelSize
            }
            Text {
                objectName: "answer-value"
                Layout.alignment: Qt.AlignTop
                text: card.answer.yes ? "Yes" : "No"
                textFormat: Text.PlainText
                color: card.answer.yes ? card.yesColour : card.noColour
                font.pixelSize: card.VN.body.pixelSize
                font.weight: Font.Bold
            }
        }
        Text {
            objectName: "answer-operability"
            Layout.fillWidth: true
            Layout.leftMargin: 32
            visible: !card.answer.yes
            text: card.answer.operabilityText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: card.answer.operable ? card.operableColour : card.noColour
            font.pixelSize: card.VN.small.pixelSize
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "answer-context"
            Layout.fillWidth: true
            Layout.leftMargin: 32
            visible: card.answer.context !== ""
            text: card.answer.context
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: card.VN.mutedOnCard
            font.pixelSize: card.VN.small.pixelSize
        }
        Text {
            objectName: "answer-fault"
            Layout.fillWidth: true
            Layout.leftMargin: 32
            visible: card.answer.fault !== ""
            text: "Fault: " + card.VN.isolated(card.answer.fault)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: card.noColour
            font.pixelSize: card.VN.small.pixelSize
        }
        Repeater {
            model: card.reader ? card.answer.photos : []
            delegate: PrestartProtectedHistoryImage {
                required property var modelData
                Layout.fillWidth: true
                Layout.leftMargin: 32
                url: modelData.url
                label: modelData.label
                reader: card.reader
            }
        }
    }
}
