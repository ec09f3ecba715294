import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.PrestartChecklist
import Vantorel.PrestartParts

// The signature the guide asks for, drawn on the pad; "Clear" starts it again.
VNCard {
    id: card

    required property PrestartScreenState screen

    objectName: "prestart-signature-card"
    implicitHeight: column.implicitHeight + topPadding + bottomPadding

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: "Signature"
                textFormat: Text.PlainText
                color: card.VN.ink
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
            VNTextButton {
                objectName: "prestart-signature-clear"
                text: "Clear"
                ink: card.VN.accentText
                enabled: card.screen.signature !== null && !card.screen.signature.empty
                onClicked: card.screen.clearSignature()
            }
        }
        Text {
            text: "Required for this guide."
            textFormat: Text.PlainText
            color: card.VN.mutedOnCard
            font.pixelSize: 13
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 170
            radius: 10
            color: "white"
            border.color: card.VN.border
            SignaturePad {
                anchors.fill: parent
                controller: card.screen.signature
            }
        }
    }
}
