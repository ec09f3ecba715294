import QtQuick
import QtQuick.Layouts
import Vantorel.Theme

// A full-width notice row on a frosted surface: icon and text in the banner's colour on a
// light tint of it, or white on a dark veil in glass.
VNFrost {
    id: banner

    property string text
    property color colour: VN.accent
    property url icon

    implicitHeight: row.implicitHeight + 22

    VNBannerStyle {
        id: style
        context: banner.VN.context
        colour: banner.colour
    }

    Rectangle {
        objectName: "vn-banner-background"
        color: style.background

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            anchors.topMargin: 11
            anchors.bottomMargin: 11
            spacing: 10
            Image {
                visible: banner.icon.toString() !== ""
                source: banner.icon
                sourceSize: Qt.size(18, 18)
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
                Layout.alignment: Qt.AlignTop
            }
            Text {
                objectName: "vn-banner-text"
                Layout.fillWidth: true
                text: banner.text
                // Banners carry platform sentences: never read as markup.
                textFormat: Text.PlainText
                color: style.foreground
                font.pixelSize: 13
                font.weight: 600
                lineHeight: 1.3
                wrapMode: Text.Wrap
            }
        }
    }
}
