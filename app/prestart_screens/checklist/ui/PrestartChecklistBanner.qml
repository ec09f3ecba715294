import QtQuick
import QtQuick.Layouts
import Vantorel.Theme

// A notice row across the page: an icon and a sentence in the banner's colour on a light tint of
// it, or white on a dark veil in glass.
Rectangle {
    id: banner

    property string text
    property color colour: VN.accent
    property string iconName: "info"
    readonly property bool glassLook: banner.VN.glass
    readonly property color ink: glassLook ? "white" : Qt.darker(banner.colour, banner.VN.theme === VNTheme.VNTheme.light ? 1.25 : 0.6)

    implicitHeight: row.implicitHeight + 22
    color: glassLook ? Qt.rgba(0, 0, 0, 0.55)
                     : banner.VN.theme === VNTheme.VNTheme.light ? Qt.tint("white", Qt.alpha(colour, 0.12))
                                                                  : Qt.tint(banner.VN.surface, Qt.alpha(colour, 0.22))

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 11
        anchors.bottomMargin: 11
        spacing: 10
        VNIcon {
            name: banner.iconName
            size: 18
            color: banner.ink
            Layout.alignment: Qt.AlignTop
        }
        Text {
            objectName: "prestart-banner-text"
            Layout.fillWidth: true
            text: banner.text
            textFormat: Text.PlainText
            color: banner.ink
            font.pixelSize: 13
            font.weight: Font.DemiBold
            lineHeight: 1.3
            wrapMode: Text.Wrap
        }
    }
}
