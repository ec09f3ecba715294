import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.PrestartChecklist

// The documents of the checklist: each opens in the viewer, and is confirmed as read once it
// was opened.
VNCard {
    id: card

    required property PrestartScreenState screen
    readonly property bool light: card.VN.theme === VNTheme.VNTheme.light
    readonly property color greenInk: light ? "#1E8449" : "#7DCEA0"
    readonly property color redInk: light ? "#A93226" : "#FFD2CC"

    objectName: "prestart-documents-card"
    implicitHeight: column.implicitHeight + topPadding + bottomPadding

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 8
        Text {
            text: "Documents"
            textFormat: Text.PlainText
            color: card.VN.ink
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Text {
            Layout.fillWidth: true
            text: "Open each document, then confirm you have read it."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: card.VN.mutedOnCard
            font.pixelSize: 13
        }
        Repeater {
            model: card.screen.documents
            delegate: ColumnLayout {
                id: row
                required property var modelData
                required property int index
                objectName: "prestart-document-" + index
                Layout.fillWidth: true
                spacing: 2
                VNTextButton {
                    id: open
                    objectName: "prestart-document-open"
                    Layout.fillWidth: true
                    outlined: true
                    iconName: row.modelData.opened ? "check_circle" : "picture_as_pdf"
                    text: row.modelData.label
                    ink: row.modelData.opened ? card.greenInk : card.VN.accentText
                    onClicked: card.screen.openDocument(row.modelData.id)
                    // Long titles end in an ellipsis within the button.
                    contentItem: RowLayout {
                        spacing: 6
                        VNIcon {
                            name: open.iconName
                            size: 20
                            color: open.label
                        }
                        Text {
                            objectName: "prestart-document-title"
                            Layout.fillWidth: true
                            text: open.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: open.label
                            font.pixelSize: 14
                        }
                    }
                }
                CheckBox {
                    objectName: "prestart-document-read"
                    Layout.fillWidth: true
                    enabled: row.modelData.opened
                    checked: row.modelData.signed
                    text: row.modelData.opened ? "I have read this document" : "Open it to confirm"
                    onToggled: card.screen.setDocumentSigned(row.modelData.id, checked)
                    contentItem: Text {
                        leftPadding: parent.indicator.width + parent.spacing
                        text: parent.text
                        textFormat: Text.PlainText
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.Wrap
                        color: card.VN.ink
                        opacity: parent.enabled ? 1 : 0.6
                        font.pixelSize: 14
                    }
                }
                Text {
                    objectName: "prestart-document-required"
                    visible: row.modelData.required
                    leftPadding: 8
                    text: "Required"
                    textFormat: Text.PlainText
                    color: card.redInk
                    font.pixelSize: 12
                }
            }
        }
    }
}
