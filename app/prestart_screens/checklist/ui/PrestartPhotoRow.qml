import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.PrestartChecklist

// The photos of one question in the order taken, each with its label, "Replace" and its remove
// button, and below them the button that adds one. The buttons wait while a capture runs.
ColumnLayout {
    id: photoRow

    required property PrestartScreenState screen
    required property int row
    property var photos: []
    property string addLabel
    readonly property bool capturing: photoRow.screen.capturingPhoto

    objectName: "prestart-photo-row"
    spacing: 8

    Repeater {
        model: photoRow.photos
        delegate: RowLayout {
            id: entry
            required property var modelData
            required property int index
            objectName: "prestart-photo-" + index
            Layout.fillWidth: true
            spacing: 10
            PrestartPhotoThumbnail {
                source: entry.modelData.url
            }
            Text {
                objectName: "prestart-photo-label"
                Layout.fillWidth: true
                text: entry.modelData.label
                textFormat: Text.PlainText
                color: photoRow.VN.ink
                font.pixelSize: 14
                elide: Text.ElideRight
            }
            VNTextButton {
                objectName: "prestart-photo-replace"
                text: "Replace"
                ink: photoRow.VN.accentText
                enabled: !photoRow.capturing
                onClicked: photoRow.screen.retakePhoto(photoRow.row, entry.modelData.id)
            }
            VNTextButton {
                objectName: "prestart-photo-remove"
                iconName: "close"
                tip: entry.modelData.removeTooltip
                ink: photoRow.VN.mutedOnCard
                enabled: !photoRow.capturing
                onClicked: photoRow.screen.removePhoto(photoRow.row, entry.modelData.id)
            }
        }
    }
    VNTextButton {
        objectName: "prestart-photo-add"
        Layout.fillWidth: true
        outlined: true
        iconName: "add_a_photo"
        text: photoRow.addLabel
        ink: photoRow.VN.accentText
        enabled: !photoRow.capturing
        onClicked: photoRow.screen.takePhoto(photoRow.row)
    }
}
