import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The centred message a pane shows when it has nothing else to show: an icon in a tinted
// circle, a title, a sentence, and the actions given (another try, the web page).
Flickable {
    id: message

    property string icon: "info"
    property string title: ""
    property string text: ""
    property bool retry: false
    property bool web: false
    property bool webEnabled: true
    // Buttons of the caller's own, placed before the two standard ones.
    default property alias actions: extra.data
    signal retryClicked()
    signal webClicked()

    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + 48)
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    ColumnLayout {
        id: column
        width: Math.min(400, message.width - 48)
        x: (message.width - width) / 2
        y: Math.max(24, (message.height - implicitHeight) / 2)
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 64
            implicitHeight: 64
            radius: 32
            color: Qt.alpha(message.VN.brand, 0.1)
            VNIcon {
                anchors.centerIn: parent
                name: message.icon
                size: 30
                color: message.VN.glass ? message.VN.ink : message.VN.linkOnPaper
            }
        }
        Text {
            objectName: "asset-control-message-title"
            Layout.fillWidth: true
            text: message.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: message.VN.ink
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "asset-control-message-text"
            Layout.fillWidth: true
            text: message.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            lineHeight: 1.45
            color: message.VN.muted
            font.pixelSize: message.VN.small.pixelSize
        }
        Flow {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: column.width
            visible: extra.children.length > 0 || message.retry || message.web
            spacing: 10
            Row {
                id: extra
                spacing: 10
            }
            VNTextButton {
                objectName: "asset-control-retry"
                visible: message.retry
                text: "Try again"
                iconName: "refresh"
                outlined: true
                onClicked: message.retryClicked()
            }
            VNTextButton {
                objectName: "asset-control-message-open-web"
                visible: message.web
                enabled: message.webEnabled
                text: "Open web Asset Control"
                iconName: "open_in_browser"
                filled: true
                onClicked: message.webClicked()
            }
        }
    }
}
