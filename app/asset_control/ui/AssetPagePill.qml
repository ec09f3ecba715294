import QtQuick
import Vantorel.Theme
import Vantorel.AssetControl

// A status in a tinted pill.
Rectangle {
    id: pill

    required property AssetPageState asset
    property string tone
    property string label
    property string text
    readonly property bool dark: VN.theme !== VNTheme.VNTheme.light
    readonly property color colour: pill.asset.toneColour(pill.tone, VN.muted)

    implicitWidth: word.implicitWidth + 16
    implicitHeight: word.implicitHeight + 6
    radius: height / 2
    color: Qt.alpha(pill.colour, 0.12)
    Text {
        id: word
        objectName: "asset-control-status-pill"
        anchors.centerIn: parent
        text: pill.label
        textFormat: Text.PlainText
        color: pill.asset.readable(pill.colour, pill.VN.glass, pill.dark)
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }
}
