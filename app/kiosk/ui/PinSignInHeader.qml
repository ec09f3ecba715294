import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation

// The header of a PIN page: back, the title and the asset it is for. The title area moves the
// window where the app draws the window's chrome itself.
Rectangle {
    id: header

    property string title
    property string assetLine
    signal backRequested()

    readonly property var chrome: MacosChrome.metrics

    implicitHeight: chrome.enabled ? Math.max(chrome.height, 56) : Math.max(64, column.implicitHeight + 20)
    color: VN.headerColour

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: header.chrome.enabled ? header.chrome.leadingInset : 8
        anchors.rightMargin: header.chrome.enabled ? header.chrome.trailingInset : 16
        spacing: 8

        VNTextButton {
            objectName: "pin-header-back"
            iconName: "arrow_back"
            tip: "Back"
            ink: "white"
            onClicked: header.backRequested()
        }
        ColumnLayout {
            id: column
            objectName: "pin-header-title-area"
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "pin-header-title"
                Layout.fillWidth: true
                text: header.title
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 18
                font.weight: Font.Bold
                elide: header.chrome.enabled ? Text.ElideRight : Text.ElideNone
                wrapMode: header.chrome.enabled ? Text.NoWrap : Text.Wrap
                maximumLineCount: header.chrome.enabled ? 1 : 3
            }
            Text {
                objectName: "pin-header-asset"
                Layout.fillWidth: true
                visible: text !== ""
                text: header.assetLine
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.85)
                font.pixelSize: 13
                elide: header.chrome.enabled ? Text.ElideRight : Text.ElideNone
                wrapMode: header.chrome.enabled ? Text.NoWrap : Text.Wrap
                maximumLineCount: header.chrome.enabled ? 1 : 3
            }
        }
    }
}
