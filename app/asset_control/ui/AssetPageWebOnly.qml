import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// What only the platform's web page shows, with the way to it.
AssetPageBlock {
    id: block

    required property AssetPageState asset
    property string icon
    property string message
    readonly property bool dark: VN.theme !== VNTheme.VNTheme.light
    readonly property color link: block.asset.linkColour(VN.accentText, VN.glass, dark)
    readonly property color quiet: block.asset.quietColour(VN.muted, VN.ink, VN.glass, dark)

    Layout.fillWidth: true

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        VNIcon {
            Layout.alignment: Qt.AlignTop
            name: block.icon
            size: 20
            color: block.VN.muted
        }
        Text {
            Layout.fillWidth: true
            text: block.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: block.VN.ink
            font.pixelSize: 14
        }
    }
    VNTextButton {
        objectName: "asset-control-page-open-web"
        Layout.topMargin: 12
        text: "Open web asset page"
        iconName: "open_in_browser"
        outlined: true
        ink: block.link
        enabled: !block.asset.openingWeb
        onClicked: block.asset.openWebPage()
    }
}
