import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.PrestartChecklist
import Vantorel.PrestartParts

// One question of the checklist: its reference image, number, title and context, the answer
// choices, and for a No (or a question that needs a photo) the notes, the photos and the work
// order line. Every change goes back to the screen state.
VNCard {
    id: card

    required property PrestartScreenState screen
    required property int index
    required property int number
    required property string title
    required property string context
    required property bool critical
    required property bool noStillOperates
    required property bool raisesWorkOrder
    required property string imageUrl
    required property string imageVersion
    required property var answer
    required property bool answered
    required property bool stillOperational
    required property string description
    required property string notesKey
    required property string notesHint
    required property string notesError
    required property bool showsFollowUp
    required property bool showsPhotoRow
    required property bool offersNoPhoto
    required property var photos
    required property string addPhotoLabel

    readonly property color green: "#1E8449"
    readonly property color red: "#C0392B"
    readonly property color amber: "#B9770E"
    readonly property bool light: card.VN.theme === VNTheme.VNTheme.light
    readonly property color redInk: light ? "#A93226" : "#FFD2CC"
    readonly property color amberInk: light ? "#8A5A0B" : "#F5C26B"

    objectName: "prestart-question-" + index
    implicitHeight: column.implicitHeight + topPadding + bottomPadding

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12

        // Made only for a question with a link.
        Loader {
            Layout.fillWidth: true
            active: card.imageUrl.trim() !== ""
            visible: active
            sourceComponent: PrestartQuestionImage {
                objectName: "prestart-question-image"
                imageUrl: card.imageUrl
                baseUrl: card.screen.imageBaseUrl
                imageVersion: card.imageVersion
                cache: card.screen.questionImageCache
                onAvailability: unavailable => card.screen.setReferenceImageUnavailable(card.index, unavailable)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Text {
                objectName: "prestart-question-number"
                Layout.alignment: Qt.AlignTop
                text: card.number
                textFormat: Text.PlainText
                color: card.VN.accentText
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Text {
                    objectName: "prestart-question-title"
                    Layout.fillWidth: true
                    text: card.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: card.VN.ink
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "prestart-question-context"
                    Layout.fillWidth: true
                    visible: card.context !== ""
                    text: card.context
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: card.VN.mutedOnCard
                    font.pixelSize: 13
                }
            }
            Rectangle {
                objectName: "prestart-question-critical"
                visible: card.critical
                Layout.alignment: Qt.AlignTop
                implicitWidth: criticalText.implicitWidth + 14
                implicitHeight: criticalText.implicitHeight + 6
                radius: 6
                color: Qt.alpha(card.red, 0.10)
                Text {
                    id: criticalText
                    anchors.centerIn: parent
                    text: "CRITICAL"
                    textFormat: Text.PlainText
                    color: card.redInk
                    font.pixelSize: 11
                    font.weight: Font.Bold
                    font.letterSpacing: 0.6
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            PrestartChoice {
                objectName: "prestart-answer-yes"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                colour: card.green
                text: "Yes"
                selected: card.answer === true
                onClicked: card.screen.chooseAnswer(card.index, true, false)
            }
            PrestartChoice {
                objectName: "prestart-answer-no"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                colour: card.red
                text: "No"
                selected: card.answer === false && !card.stillOperational
                onClicked: card.screen.chooseAnswer(card.index, false, false)
            }
        }
        PrestartChoice {
            objectName: "prestart-answer-still-operational"
            Layout.fillWidth: true
            visible: card.noStillOperates
            colour: card.amber
            text: "No, but still operational"
            selected: card.answer === false && card.stillOperational
            onClicked: card.screen.chooseAnswer(card.index, false, true)
        }

        // The notes field is made afresh whenever the answer flips, so it starts from the notes.
        Repeater {
            model: card.showsFollowUp && card.answered ? [card.notesKey] : []
            delegate: ColumnLayout {
                required property string modelData
                Layout.fillWidth: true
                spacing: 4
                TextArea {
                    id: notes
                    objectName: "prestart-question-notes"
                    Layout.fillWidth: true
                    placeholderText: card.notesHint
                    text: card.description
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    color: card.VN.ink
                    placeholderTextColor: card.light ? "#4F5B66" : card.VN.mutedOnCard
                    font.pixelSize: 14
                    // Two lines at most: a longer text scrolls inside.
                    Layout.maximumHeight: 2 * font.pixelSize * 1.45 + topPadding + bottomPadding
                    onTextChanged: if (text !== card.description) card.screen.setDescription(card.index, text)
                    background: Rectangle {
                        radius: 8
                        color: card.VN.field
                        border.width: notes.activeFocus ? 2 : 1
                        border.color: card.notesError !== "" ? card.redInk : notes.activeFocus ? card.VN.accent : card.VN.border
                    }
                }
                Text {
                    objectName: "prestart-question-notes-error"
                    visible: card.notesError !== ""
                    text: card.notesError
                    textFormat: Text.PlainText
                    color: card.redInk
                    font.pixelSize: 12
                }
            }
        }

        PrestartPhotoRow {
            Layout.fillWidth: true
            visible: card.showsFollowUp && card.showsPhotoRow
            screen: card.screen
            row: card.index
            photos: card.photos
            addLabel: card.addPhotoLabel
        }
        VNTextButton {
            objectName: "prestart-no-photo"
            visible: card.showsFollowUp && card.showsPhotoRow && card.offersNoPhoto
            text: "I can't add a photo"
            ink: card.VN.mutedOnCard
            onClicked: card.screen.setPhotoUnavailable(card.index, true)
        }
        PrestartNoPhotoNotice {
            Layout.fillWidth: true
            visible: card.showsFollowUp && !card.showsPhotoRow
            ink: card.amberInk
            onAdd: card.screen.setPhotoUnavailable(card.index, false)
        }

        RowLayout {
            objectName: "prestart-work-order"
            visible: card.answer === false && card.raisesWorkOrder
            spacing: 8
            VNIcon {
                name: "build"
                size: 18
                color: card.amberInk
            }
            Text {
                text: "Raises a work order"
                textFormat: Text.PlainText
                color: card.amberInk
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
    }
}
