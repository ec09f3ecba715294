import QtQuick
import QtQuick.Layouts
import Vantorel.Theme

// Shown over a page that could not be loaded: what happened, and the ways on.
Rectangle {
    id: panel

    property string sentence
    property string brandName
    property bool offersPrestarts: false
    property bool offersHome: false
    signal retry()
    signal prestarts()
    signal home()

    color: VN.surface

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(420, panel.width - 48)
        spacing: 14

        Text {
            Layout.fillWidth: true
            text: "Can't reach " + panel.brandName
            color: VN.ink
            font.pixelSize: 22
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            text: "Synced pre-starts work offline where supported. Reconnect for assets marked \"Connection required\"."
            color: VN.muted
            font.pixelSize: 15
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        VNButton {
            objectName: "unreachable-prestarts"
            Layout.fillWidth: true
            visible: panel.offersPrestarts
            text: "Pre-starts"
            onClicked: panel.prestarts()
        }
        VNButton {
            objectName: "unreachable-retry"
            Layout.fillWidth: true
            text: "Try again"
            onClicked: panel.retry()
        }
        VNButton {
            objectName: "unreachable-home"
            Layout.fillWidth: true
            visible: panel.offersHome
            text: "Back to home"
            onClicked: panel.home()
        }
        Text {
            objectName: "unreachable-sentence"
            Layout.fillWidth: true
            text: panel.sentence
            color: VN.muted
            font.pixelSize: 12
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
