import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// The start-up splash: the brand gradient across the window, the logo across the width and a
// small white ring below it.
Rectangle {
    id: splash

    property string logo

    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: splash.VN.gradient.start }
        GradientStop { position: 1; color: splash.VN.gradient.end }
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 28
        Image {
            objectName: "splash-logo"
            width: parent.width
            height: Math.min(parent.width, splash.height * 0.4)
            source: splash.logo
            fillMode: Image.PreserveAspectFit
            asynchronous: false
        }
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 28
            height: 28
            running: splash.visible
            palette.dark: "white"
        }
    }
}
