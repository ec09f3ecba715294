import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapDevices

// The capture form under the panel's two buttons: a snapshot now, or a clip of recorded
// footage from a UTC start. The fields' text is the view's; each edit goes to the state, which
// keeps the request token only while nothing changes.
VNCard {
    id: formCard

    required property NativeCamerasPanelState cameras
    readonly property var form: formCard.cameras.captureForm

    objectName: "dashcam-capture-form"

    ColumnLayout {
        width: formCard.width - formCard.leftPadding - formCard.rightPadding
        spacing: 8
        Text {
            Layout.fillWidth: true
            text: formCard.form.title || ""
            textFormat: Text.PlainText
            font.pixelSize: formCard.VN.body.pixelSize
            font.weight: Font.DemiBold
            color: formCard.VN.ink
        }
        Flow {
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: formCard.form.sources || []
                Button {
                    id: chip
                    required property var modelData
                    objectName: "dashcam-request-source-" + chip.modelData.code
                    checkable: true
                    checked: chip.modelData.selected
                    enabled: !formCard.cameras.submitting
                    text: chip.modelData.label
                    onClicked: formCard.cameras.chooseCaptureSource(chip.modelData.code)
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            visible: formCard.form.clip === true
            spacing: 4
            Text {
                text: "Clip start (UTC)"
                textFormat: Text.PlainText
                font.pixelSize: formCard.VN.small.pixelSize
                color: formCard.VN.muted
            }
            TextField {
                objectName: "dashcam-request-start"
                Layout.fillWidth: true
                text: formCard.form.start || ""
                placeholderText: "2026-10-19T09:15:00"
                enabled: !formCard.cameras.submitting
                onTextEdited: formCard.cameras.editCaptureStart(text)
            }
            Text {
                text: "YYYY-MM-DDTHH:MM:SS · UTC"
                textFormat: Text.PlainText
                font.pixelSize: formCard.VN.small.pixelSize
                color: formCard.VN.muted
            }
            Text {
                text: "Duration (seconds)"
                textFormat: Text.PlainText
                font.pixelSize: formCard.VN.small.pixelSize
                color: formCard.VN.muted
            }
            TextField {
                objectName: "dashcam-request-duration"
                Layout.fillWidth: true
                text: formCard.form.duration || ""
                inputMethodHints: Qt.ImhDigitsOnly
                enabled: !formCard.cameras.submitting
                onTextEdited: formCard.cameras.editCaptureDuration(text)
            }
            Text {
                text: formCard.form.durationHelp || ""
                textFormat: Text.PlainText
                font.pixelSize: formCard.VN.small.pixelSize
                color: formCard.VN.muted
            }
            Text {
                Layout.fillWidth: true
                visible: text !== ""
                text: formCard.form.earliest || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: formCard.VN.small.pixelSize
                color: formCard.VN.muted
            }
            Text {
                Layout.fillWidth: true
                text: formCard.form.timeZone || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: formCard.VN.small.pixelSize
                color: formCard.VN.muted
            }
        }
        Text {
            Layout.fillWidth: true
            text: formCard.form.explanation || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: formCard.VN.small.pixelSize
            color: formCard.VN.ink
        }
        Text {
            Layout.fillWidth: true
            visible: text !== ""
            text: formCard.form.both || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: formCard.VN.small.pixelSize
            color: formCard.VN.muted
        }
        Text {
            objectName: "dashcam-request-error"
            Layout.fillWidth: true
            visible: text !== ""
            text: formCard.form.error || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: formCard.VN.small.pixelSize
            color: "#c62828"
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            Button {
                objectName: "dashcam-cancel-request"
                flat: true
                text: "Cancel"
                enabled: !formCard.cameras.submitting
                onClicked: formCard.cameras.cancelCapture()
            }
            Button {
                objectName: "dashcam-submit-request"
                text: formCard.form.submit || ""
                icon.name: formCard.cameras.submitting ? "" : "send"
                enabled: !formCard.cameras.submitting
                onClicked: formCard.cameras.submitCapture()
                BusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    width: 16
                    height: 16
                    visible: formCard.cameras.submitting
                    running: visible
                }
            }
        }
    }
}
