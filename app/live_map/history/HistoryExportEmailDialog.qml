import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistory

// "Email trips and stops": the recipients as typed and the attachment's format; the send button
// names the format and does nothing while the recipients are blank.
Popup {
    id: dialog

    required property HistoryExportMenu exports

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 32 : 420)
    modal: true
    padding: 20
    visible: dialog.exports.emailOpen
    closePolicy: Popup.CloseOnEscape
    onClosed: dialog.exports.cancelEmail()
    onOpened: recipients.forceActiveFocus()
    background: Rectangle {
        color: "#242930"
        radius: 16
    }

    contentItem: Column {
        objectName: "history-export-email-dialog"
        spacing: 12

        Text {
            text: "Email trips and stops"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        Text {
            text: "Recipients"
            textFormat: Text.PlainText
            color: "#C9D1D9"
            font.pixelSize: 12
        }
        TextField {
            id: recipients

            objectName: "history-export-recipients"
            width: parent.width
            placeholderText: "Comma-separated email addresses"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            text: dialog.exports.recipients
            onTextEdited: dialog.exports.recipients = text
            color: "white"
            placeholderTextColor: "#8B949E"
            background: Rectangle {
                implicitHeight: 40
                radius: 8
                color: "#1AFFFFFF"
                border.color: recipients.activeFocus ? "#2F81B7" : "#33FFFFFF"
            }
        }
        Text {
            text: "Attachment"
            textFormat: Text.PlainText
            color: "#C9D1D9"
            font.pixelSize: 12
        }
        ComboBox {
            objectName: "history-export-attachment"
            width: parent.width
            textRole: "label"
            valueRole: "format"
            model: [
                { format: "pdf", label: "PDF" },
                { format: "excel", label: "Excel" }
            ]
            currentIndex: dialog.exports.attachment === "excel" ? 1 : 0
            onActivated: (index) => dialog.exports.attachment = index === 1 ? "excel" : "pdf"
        }
        Row {
            anchors.right: parent.right
            spacing: 8

            HistoryTextButton {
                objectName: "history-export-email-cancel"
                label: "Cancel"
                onClicked: dialog.exports.cancelEmail()
            }
            HistoryTextButton {
                objectName: "history-export-send"
                label: dialog.exports.sendLabel
                filled: true
                onClicked: dialog.exports.send()
            }
        }
    }
}
