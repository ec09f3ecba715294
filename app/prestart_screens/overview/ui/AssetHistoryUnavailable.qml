import QtQuick
import QtQuick.Layouts
import Vantorel.Theme

// Why an asset history page could not be read, with Retry.
ColumnLayout {
    id: unavailable

    property string error
    signal retry()

    objectName: "asset-history-unavailable"
    spacing: 12

    VNIcon {
        Layout.alignment: Qt.AlignHCenter
        name: "cloud_off"
        size: 40
        color: unavailable.VN.muted
    }
    Text {
        objectName: "asset-history-unavailable-text"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: unavailable.error
        textFormat: Text.PlainText
        color: unavailable.VN.ink
        font.pixelSize: unavailable.VN.body.pixelSize
        wrapMode: Text.Wrap
    }
    VNTextButton {
        objectName: "asset-history-retry"
        Layout.alignment: Qt.AlignHCenter
        outlined: true
        iconName: "refresh"
        text: "Retry"
        onClicked: unavailable.retry()
    }
}
