import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistory

// "Go to replay time": a day within the replay and a typed local time, checked by the link's
// dialog state when "Go" is pressed; the replay stays paused.
Popup {
    id: dialog

    required property HistoryReplayLink link
    readonly property HistoryGoToTimeDialogState form: link.goToTime

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, parent ? parent.width - 32 : 360)
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    modal: true
    padding: 20
    visible: dialog.form !== null
    closePolicy: Popup.CloseOnEscape
    onClosed: dialog.link.closeGoToTime()
    onOpened: input.forceActiveFocus()
    background: Rectangle {
        color: "#242930"
        radius: 16
    }

    contentItem: Flickable {
        implicitHeight: fields.implicitHeight
        contentHeight: fields.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: fields

            objectName: "history-replay-time-dialog"
            width: parent.width
            spacing: 12

            Text {
                text: "Go to replay time"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
            Row {
                spacing: 8

                HistoryIconButton {
                    objectName: "history-replay-time-earlier"
                    icon: "chevron_left"
                    tip: "Previous day"
                    enabled_: dialog.form !== null && dialog.form.earlierDay
                    onClicked: dialog.form.previousDay()
                }
                HistoryTextButton {
                    objectName: "history-replay-time-date"
                    icon: "calendar_today"
                    label: dialog.form ? dialog.form.dateText : ""
                }
                HistoryIconButton {
                    objectName: "history-replay-time-later"
                    icon: "chevron_right"
                    tip: "Next day"
                    enabled_: dialog.form !== null && dialog.form.laterDay
                    onClicked: dialog.form.nextDay()
                }
            }
            Text {
                text: "Local time (HH:mm:ss)"
                textFormat: Text.PlainText
                color: "#C9D1D9"
                font.pixelSize: 12
            }
            TextField {
                id: input

                objectName: "history-replay-time-input"
                width: parent.width
                text: dialog.form ? dialog.form.timeText : ""
                inputMethodHints: Qt.ImhPreferNumbers
                onTextEdited: if (dialog.form) dialog.form.timeText = text
                onAccepted: dialog.link.submitGoToTime()
            }
            Text {
                objectName: "history-replay-time-error"
                width: parent.width
                visible: text !== ""
                text: dialog.form ? dialog.form.error : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FF8A80"
                font.pixelSize: 12
            }
            Text {
                width: parent.width
                text: dialog.form ? dialog.form.interval : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#C9D1D9"
                font.pixelSize: 12
            }
            Text {
                width: parent.width
                text: "Event buttons jump between stops and ignition changes."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#8B949E"
                font.pixelSize: 12
            }
            Row {
                anchors.right: parent.right
                spacing: 8

                HistoryTextButton {
                    objectName: "history-replay-time-cancel"
                    label: "Cancel"
                    onClicked: dialog.link.closeGoToTime()
                }
                HistoryTextButton {
                    objectName: "history-replay-time-go"
                    label: "Go"
                    filled: true
                    onClicked: dialog.link.submitGoToTime()
                }
            }
        }
    }
}
