import QtQuick
import QtQuick.Layouts
import Vantorel.Theme

// A failure of a hub page: its sentence and, below it, an outlined Retry.
ColumnLayout {
    id: failure

    property string message
    property color ink: VN.ink
    signal retry()

    spacing: 8

    Text {
        objectName: failure.objectName + "-text"
        Layout.fillWidth: true
        text: failure.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: failure.VN.ink
        font.pixelSize: failure.VN.body.pixelSize
    }
    VNTextButton {
        objectName: failure.objectName + "-retry"
        text: "Retry"
        iconName: "refresh"
        outlined: true
        ink: failure.ink
        onClicked: failure.retry()
    }
}
