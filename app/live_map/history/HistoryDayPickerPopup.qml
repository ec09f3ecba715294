import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistory

// The day picker's month: a tap on a selectable day picks it.
Popup {
    id: popup

    required property var picker

    objectName: "history-day-picker-popup"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 16
    visible: popup.picker.open
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: popup.picker.cancel()
    background: Rectangle {
        color: "#242930"
        radius: 16
    }

    contentItem: Column {
        objectName: "history-day-picker"
        spacing: 8

        Text {
            visible: text !== ""
            text: popup.picker.helpText
            textFormat: Text.PlainText
            color: "#CCFFFFFF"
            font.pixelSize: 13
        }
        Row {
            spacing: 4

            HistoryIconButton {
                objectName: "history-day-picker-previous"
                icon: "chevron_left"
                tip: "Previous month"
                enabled_: popup.picker.canPreviousMonth
                onClicked: popup.picker.previousMonth()
            }
            Text {
                objectName: "history-day-picker-title"
                width: 7 * 40 - 2 * 36 - 8
                height: 36
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: popup.picker.title
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            HistoryIconButton {
                objectName: "history-day-picker-next"
                icon: "chevron_right"
                tip: "Next month"
                enabled_: popup.picker.canNextMonth
                onClicked: popup.picker.nextMonth()
            }
        }
        Grid {
            columns: 7

            Repeater {
                model: popup.picker.weekdays

                Text {
                    required property string modelData

                    width: 40
                    height: 24
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData
                    textFormat: Text.PlainText
                    color: "#99FFFFFF"
                    font.pixelSize: 12
                }
            }
            Repeater {
                model: popup.picker.cells

                Rectangle {
                    id: cell

                    required property var modelData

                    objectName: "history-day-" + modelData.date
                    width: 40
                    height: 36
                    radius: 18
                    color: modelData.selected ? cell.VN.accent : (cellHover.hovered && modelData.enabled ? "#303A43" : "transparent")
                    opacity: modelData.enabled ? 1 : 0.3
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.date

                    Text {
                        anchors.centerIn: parent
                        text: cell.modelData.day
                        textFormat: Text.PlainText
                        color: cell.modelData.selected ? cell.VN.onColour(cell.VN.accent)
                                                       : (cell.modelData.inMonth ? "white" : "#80FFFFFF")
                        font.pixelSize: 14
                    }
                    HoverHandler {
                        id: cellHover
                    }
                    TapHandler {
                        enabled: cell.modelData.enabled
                        onTapped: popup.picker.choose(cell.modelData.date)
                    }
                }
            }
        }
        HistoryTextButton {
            anchors.right: parent.right
            label: "Cancel"
            onClicked: popup.picker.cancel()
        }
    }
}
