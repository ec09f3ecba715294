import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistory

// The time picker of a range bound: hour and minute, taken on OK.
Popup {
    id: popup

    required property var controls

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 16
    visible: popup.controls.timeTarget !== ""
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: popup.controls.cancelTime()
    onAboutToShow: {
        hours.value = popup.controls.timeHour
        minutes.value = popup.controls.timeMinute
    }
    background: Rectangle {
        color: "#242930"
        radius: 16
    }

    contentItem: Column {
        objectName: "history-time-picker"
        spacing: 12

        Row {
            spacing: 8

            SpinBox {
                id: hours

                objectName: "history-time-hour"
                from: 0
                to: 23
                editable: true
                textFromValue: (value) => (value < 10 ? "0" : "") + value
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: ":"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 18
            }
            SpinBox {
                id: minutes

                objectName: "history-time-minute"
                from: 0
                to: 59
                editable: true
                textFromValue: (value) => (value < 10 ? "0" : "") + value
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8

            HistoryTextButton {
                label: "Cancel"
                onClicked: popup.controls.cancelTime()
            }
            HistoryTextButton {
                objectName: "history-time-ok"
                label: "OK"
                filled: true
                onClicked: popup.controls.chooseTime(hours.value, minutes.value)
            }
        }
    }
}
