import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.PrestartParts

// One asset of the pre-start home: its photo, reference, name, serials and owner, the pill of
// an asset that needs a connection, the favourite star and a chevron. A tap opens the asset.
VNCard {
    id: tile

    required property var assetId
    required property string reference
    required property string name
    required property string serials
    required property string owner
    required property string imageUrl
    required property string photoLabel
    required property bool offlineEligible
    required property bool favourite
    property url photoBase
    property var imageCache: null
    signal opened()

    tappable: true
    onTapped: tile.opened()
    Accessible.name: tile.photoLabel

    RowLayout {
        width: parent.width
        spacing: 12

        PrestartAssetPhoto {
            Layout.alignment: Qt.AlignVCenter
            size: 42
            imageUrl: tile.imageUrl
            base: tile.photoBase
            label: tile.photoLabel
            cache: tile.imageCache
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "prestart-asset-reference"
                Layout.fillWidth: true
                visible: text !== ""
                text: tile.reference
                textFormat: Text.PlainText
                color: tile.VN.ink
                font.pixelSize: tile.VN.heading.pixelSize
                font.weight: tile.VN.heading.weight
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                visible: text !== ""
                text: tile.name
                textFormat: Text.PlainText
                color: tile.VN.ink
                font.pixelSize: tile.VN.body.pixelSize
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                visible: text !== ""
                text: tile.serials
                textFormat: Text.PlainText
                color: tile.VN.mutedOnCard
                font.pixelSize: tile.VN.small.pixelSize
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                visible: text !== ""
                text: tile.owner
                textFormat: Text.PlainText
                color: tile.VN.mutedOnCard
                font.pixelSize: tile.VN.small.pixelSize
                wrapMode: Text.Wrap
            }
            Rectangle {
                objectName: "prestart-connection-pill"
                visible: !tile.offlineEligible
                Layout.topMargin: 4
                implicitWidth: pillText.implicitWidth + 16
                implicitHeight: pillText.implicitHeight + 6
                radius: 6
                color: Qt.alpha("#b9770e", 0.14)
                Text {
                    id: pillText
                    anchors.centerIn: parent
                    text: "Connection required"
                    textFormat: Text.PlainText
                    // Darker than the pill's amber in light themes, so the small text reads.
                    color: tile.VN.theme === VNTheme.VNTheme.light ? "#8a5a0b" : "#ffd591"
                    font.pixelSize: 11
                    font.bold: true
                    font.letterSpacing: 0.4
                }
            }
        }
        VNIcon {
            objectName: "prestart-favourite-" + tile.assetId
            visible: tile.favourite
            name: "star"
            size: 20
            color: tile.VN.theme === VNTheme.VNTheme.light ? "#b9770e" : "#ffd591"
            Accessible.ignored: false
            Accessible.role: Accessible.Graphic
            Accessible.name: "Favourite asset"
        }
        VNIcon {
            name: "chevron_right"
            size: 22
            color: tile.VN.mutedOnCard
        }
    }
}
