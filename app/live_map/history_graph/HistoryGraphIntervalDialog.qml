import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme

// "Set graph interval": the loaded range, then From and To in local time, the sentence of a
// refused pair under them.
Popup {
    id: dialog

    property var formState: null
    signal applyRequested()

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(460, parent ? parent.width - 24 : 460)
    background: Rectangle { color: VN.cardColour; radius: 8; border.color: VN.border }

    ColumnLayout {
        objectName: "history-graph-interval-dialog"
        anchors.fill: parent
        spacing: 8
        Text {
            text: "Set graph interval"
            textFormat: Text.PlainText
            color: VN.ink
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        Text {
            Layout.fillWidth: true
            text: dialog.formState ? dialog.formState.loadedLine : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: VN.muted
            font.pixelSize: 12
        }
        Text { text: "From"; textFormat: Text.PlainText; color: VN.ink }
        TextField {
            objectName: "history-graph-interval-from"
            Layout.fillWidth: true
            placeholderText: "DD/MM/YYYY HH:mm:ss"
            text: dialog.formState ? dialog.formState.from : ""
            onTextEdited: dialog.formState.from = text
        }
        Text { text: "To"; textFormat: Text.PlainText; color: VN.ink }
        TextField {
            objectName: "history-graph-interval-to"
            Layout.fillWidth: true
            placeholderText: "DD/MM/YYYY HH:mm:ss"
            text: dialog.formState ? dialog.formState.to : ""
            onTextEdited: dialog.formState.to = text
            onAccepted: dialog.applyRequested()
        }
        Text {
            objectName: "history-graph-interval-error"
            Layout.fillWidth: true
            visible: text !== ""
            text: dialog.formState ? dialog.formState.error : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#C0392B"
            font.pixelSize: 12
        }
        Row {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                text: "Cancel"
                flat: true
                onClicked: dialog.close()
            }
            Button {
                objectName: "history-graph-interval-apply"
                text: "Apply"
                highlighted: true
                onClicked: dialog.applyRequested()
            }
        }
    }
}
