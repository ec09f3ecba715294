import QtQuick
import QtQuick.Layouts
import Vantorel.Theme

// One notice of the pre-start home: an icon and a sentence in the notice's colour on a light
// tint of it (white on a dark veil in glass).
VNFrost {
    id: notice

    property string text
    property color colour: VN.accent
    property string iconName: "info"

    implicitHeight: row.implicitHeight + 22

    VNBannerStyle {
        id: style
        context: notice.VN.context
        colour: notice.colour
    }

    Rectangle {
        color: style.background

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            anchors.topMargin: 11
            anchors.bottomMargin: 11
            spacing: 10
            VNIcon {
                name: notice.iconName
                size: 18
                color: style.foreground
                Layout.alignment: Qt.AlignTop
            }
            Text {
                objectName: notice.objectName + "-text"
                Layout.fillWidth: true
                text: notice.text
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
