import QtQuick
import Vantorel.Theme

// What the status screen shows once its kiosk operator has gone: a centred card that says the
// session ended, and Close.
Item {
    id: locked

    signal closeRequested()

    objectName: "online-status-locked"

    VNCard {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)

        Column {
            width: parent.width
            spacing: 12

            VNIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "lock"
                size: 48
                color: locked.VN.accentText
            }
            Text {
                objectName: "online-status-locked-title"
                width: parent.width
                text: "Session ended"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: locked.VN.ink
                font.pixelSize: locked.VN.heading.pixelSize
                font.weight: locked.VN.heading.weight
            }
            Text {
                objectName: "online-status-locked-message"
                width: parent.width
                text: "Sign in again to check this asset\u2019s live status."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: locked.VN.ink
                font.pixelSize: locked.VN.body.pixelSize
            }
            VNButton {
                objectName: "online-status-locked-close"
                width: parent.width
                text: "Close"
                onClicked: locked.closeRequested()
            }
        }
    }
}
