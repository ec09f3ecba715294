import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.PrestartChecklist

// The draft kept on this device: loading, saving or saved, a saved draft waiting to be resumed
// or discarded, or what went wrong with it and the way to try again.
Rectangle {
    id: notice

    required property PrestartScreenState screen

    objectName: "prestart-draft-notice"
    implicitHeight: column.implicitHeight + 16
    color: Qt.tint(notice.VN.surface, Qt.alpha(notice.VN.brand, 0.06))

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8; leftMargin: 16; rightMargin: 16 }
        spacing: 6

        ProgressBar {
            objectName: "prestart-draft-loading"
            Layout.fillWidth: true
            visible: notice.screen.draftsLoading
            indeterminate: true
        }
        Text {
            objectName: "prestart-draft-saved"
            Layout.fillWidth: true
            visible: !notice.screen.draftPending && text !== ""
            text: notice.screen.draftSavedLine
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: notice.VN.muted
            font.pixelSize: 13
        }
        RowLayout {
            Layout.fillWidth: true
            visible: notice.screen.draftPending
            spacing: 8
            Text {
                objectName: "prestart-draft-pending"
                Layout.fillWidth: true
                text: notice.screen.draftPendingLine
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: notice.VN.ink
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            VNTextButton {
                objectName: "prestart-draft-discard"
                text: "Discard draft"
                ink: notice.VN.ink
                enabled: notice.screen.draftActionsEnabled
                onClicked: notice.screen.removeSavedDraft()
            }
            VNTextButton {
                objectName: "prestart-draft-resume"
                text: "Resume draft"
                iconName: "restore"
                filled: true
                fill: notice.VN.brandAccent
                enabled: notice.screen.draftActionsEnabled
                onClicked: notice.screen.resumeDraft()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            visible: notice.screen.draftMessage !== ""
            spacing: 8
            Text {
                objectName: "prestart-draft-message"
                Layout.fillWidth: true
                text: notice.screen.draftMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: notice.VN.ink
                font.pixelSize: 13
            }
            VNTextButton {
                objectName: "prestart-draft-message-discard"
                visible: notice.screen.draftMessageOffersDiscard
                text: "Discard draft"
                ink: notice.VN.ink
                onClicked: notice.screen.removeSavedDraft()
            }
            VNTextButton {
                objectName: "prestart-draft-retry"
                text: "Retry"
                ink: notice.VN.ink
                onClicked: notice.screen.retryDraft()
            }
        }
    }
}
