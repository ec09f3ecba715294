import QtQuick
import Vantorel.Theme

// The brand splash over a page while it loads.
Rectangle {
    id: splash

    property string brandName
    property url logo

    color: VN.surface

    Column {
        anchors.centerIn: parent
        spacing: 16
        Image {
            objectName: "webview-page-splash-logo"
            anchors.horizontalCenter: parent.horizontalCenter
            source: splash.logo
            sourceSize: Qt.size(96, 96)
            width: 96
            height: 96
            fillMode: Image.PreserveAspectFit
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: splash.brandName
            color: VN.ink
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
    }
}
