import QtQuick
import QtQuick.Window
import Vantorel.Theme

// The title bar of a secondary web-view window, run alone when the app is launched for it.
Window {
    id: window
    objectName: "titleBarWindow"

    property int windowId: 0
    property string appName

    visible: true
    width: 640
    height: 40
    title: appName

    VNThemeHost {
        anchors.fill: parent
        Rectangle {
            anchors.fill: parent
            color: VN.headerColour
            Text {
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.leftMargin: 12
                text: window.appName
                color: VN.onColour(VN.headerColour)
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
    }
}
