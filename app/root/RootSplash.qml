import QtQuick
import Vantorel.Theme

// The brand on the themed page background; the root's home until the boot screen takes over.
VNThemeHost {
    id: splash
    objectName: "rootSplash"

    property string appName
    property url logo

    Rectangle {
        anchors.fill: parent
        color: VN.surface

        Column {
            anchors.centerIn: parent
            spacing: 18

            Image {
                objectName: "rootSplashLogo"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 112
                height: 112
                source: splash.logo
                sourceSize: Qt.size(224, 224)
                fillMode: Image.PreserveAspectFit
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: splash.appName
                color: VN.ink
                font.pixelSize: 22
                font.weight: Font.DemiBold
            }
        }
    }
}
