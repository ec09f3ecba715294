import QtQuick
import QtQuick.Layouts
import Vantorel.Theme

// One option of the native home: icon and chevron, title, subtitle, badges and footnote; one
// button for assistive technology.
VNCard {
    id: card

    required property var option
    signal activated()

    padding: 16
    tappable: true
    onTapped: card.activated()
    objectName: option.key
    Accessible.role: Accessible.Button
    Accessible.name: option.title

    ColumnLayout {
        width: parent.width
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            VNIcon {
                name: card.option.icon
                size: 28
                color: card.VN.theme == VNTheme.VNTheme.light ? card.VN.brand : card.VN.ink
            }
            Item { Layout.fillWidth: true }
            VNIcon { name: "chevron_right"; size: 22; color: card.VN.muted }
        }
        Text {
            Layout.topMargin: 14
            Layout.fillWidth: true
            text: card.option.title
            textFormat: Text.PlainText
            color: card.VN.ink
            font.pixelSize: 18
            font.bold: true
            wrapMode: Text.Wrap
        }
        Text {
            objectName: card.option.key + "-subtitle"
            Layout.topMargin: 4
            Layout.fillWidth: true
            text: card.option.subtitle
            textFormat: Text.PlainText
            color: card.VN.mutedOnCard
            font.pixelSize: 13
            lineHeight: 1.3
            wrapMode: Text.Wrap
        }
        Flow {
            Layout.topMargin: card.option.badges.length > 0 ? 8 : 0
            Layout.fillWidth: true
            spacing: 7
            Repeater {
                model: card.option.badges
                Rectangle {
                    required property var modelData
                    radius: height / 2
                    color: modelData.colour
                    implicitWidth: badgeText.implicitWidth + 16
                    implicitHeight: badgeText.implicitHeight + 6
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: parent.modelData.text
                        textFormat: Text.PlainText
                        color: card.VN.onColour(parent.modelData.colour)
                        font.pixelSize: 11
                        font.bold: true
                    }
                }
            }
        }
        Text {
            Layout.topMargin: visible ? 8 : 0
            visible: card.option.footnote !== ""
            text: card.option.footnote
            textFormat: Text.PlainText
            color: card.VN.accentText
            font.pixelSize: 12
            font.weight: 600
        }
        Item { Layout.fillHeight: true }
    }
}
