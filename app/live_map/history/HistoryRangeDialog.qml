import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistory

// "History date and time": the start and end of a custom window, each a date and a time
// button, checked by the controls when "Load history" is pressed.
Popup {
    id: dialog

    required property var controls

    parent: Overlay.overlay
    anchors.centerIn: parent
    // The tallest the dialog may be; the fields scroll inside what is left of it.
    readonly property real maxHeight: parent ? parent.height - 32 : 600

    width: Math.min(420, parent ? parent.width - 32 : 420)
    modal: true
    padding: 20
    visible: dialog.controls.dialogOpen
    closePolicy: Popup.CloseOnEscape
    onClosed: dialog.controls.cancelDialog()
    background: Rectangle {
        color: "#242930"
        radius: 16
    }

    contentItem: Column {
        objectName: "history-range-dialog"
        spacing: 12

        Text {
            id: title

            text: "History date and time"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        Flickable {
            id: scroller

            width: parent.width
            height: Math.max(0, Math.min(fields.implicitHeight,
                                         dialog.maxHeight - dialog.topPadding - dialog.bottomPadding
                                             - title.implicitHeight - actions.implicitHeight - 2 * parent.spacing))
            contentHeight: fields.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: fields

                width: scroller.width

                Repeater {
                    model: [
                        { which: "start", title: "From" },
                        { which: "end", title: "To" }
                    ]

                    Column {
                        id: bound

                        required property var modelData
                        required property int index

                        width: fields.width
                        topPadding: index === 0 ? 0 : 12
                        spacing: 6

                        Text {
                            text: bound.modelData.title
                            textFormat: Text.PlainText
                            color: "#CCFFFFFF"
                            font.pixelSize: 13
                        }
                        Flow {
                            width: parent.width
                            spacing: 8

                            HistoryTextButton {
                                objectName: "history-range-" + bound.modelData.which + "-date"
                                icon: "calendar_today"
                                label: bound.modelData.which === "start" ? dialog.controls.dialogStartDate
                                                                        : dialog.controls.dialogEndDate
                                onClicked: dialog.controls.pickDialogDate(bound.modelData.which)
                            }
                            HistoryTextButton {
                                objectName: "history-range-" + bound.modelData.which + "-time"
                                icon: "schedule"
                                label: bound.modelData.which === "start" ? dialog.controls.dialogStartTime
                                                                        : dialog.controls.dialogEndTime
                                onClicked: dialog.controls.pickDialogTime(bound.modelData.which)
                            }
                        }
                    }
                }
                Item {
                    width: 1
                    height: 8
                }
                Text {
                    width: fields.width
                    text: "Times are in your local time zone. Select up to 92 days."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#CCFFFFFF"
                    font.pixelSize: dialog.VN.small.pixelSize
                }
                Text {
                    objectName: "history-range-error"
                    visible: text !== ""
                    width: fields.width
                    topPadding: 6
                    text: dialog.controls.dialogError
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#FF6B6B"
                    font.pixelSize: 13
                }
            }
        }
        Row {
            id: actions

            anchors.right: parent.right
            spacing: 8

            HistoryTextButton {
                objectName: "history-range-cancel"
                label: "Cancel"
                onClicked: dialog.controls.cancelDialog()
            }
            HistoryTextButton {
                objectName: "history-range-load"
                label: "Load history"
                filled: true
                onClicked: dialog.controls.loadDialog()
            }
        }
    }
}
