import QtQuick
import QtQuick.Layouts
import Vantorel.Theme

// One line of the pre-start history: a bar in the outcome's colour, the asset or operator, the
// outcome with its time, and where the pre-start stands; or the header over the platform's rows.
Item {
    id: tile

    required property bool header
    required property string title
    required property string outcomeLabel
    required property color outcomeColour
    required property string when
    required property string detail
    required property int index
    // The outcome's colour leads the row; its text takes a shade that reads on the card.
    readonly property bool light: tile.VN.theme === VNTheme.VNTheme.light
    readonly property color ink: light ? Qt.darker(outcomeColour, 1.35) : Qt.tint(outcomeColour, Qt.rgba(1, 1, 1, 0.8))

    signal opened(int index)

    implicitHeight: header ? headerText.implicitHeight + 16 : card.implicitHeight

    Text {
        id: headerText
        objectName: "prestart-history-header"
        visible: tile.header
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; bottomMargin: 4 }
        text: tile.title
        textFormat: Text.PlainText
        color: tile.VN.muted
        font.pixelSize: tile.VN.small.pixelSize
        font.bold: true
    }

    VNCard {
        id: card
        objectName: "prestart-history-row-" + tile.index
        visible: !tile.header
        width: parent.width
        tappable: true
        leftPadding: 0
        implicitHeight: Math.max(lines.implicitHeight, 44) + topPadding + bottomPadding
        onTapped: tile.opened(tile.index)
        Accessible.name: tile.title + ", " + tile.outcomeLabel

        RowLayout {
            width: parent.width
            spacing: 12
            Rectangle {
                objectName: "prestart-history-outcome-bar"
                Layout.fillHeight: true
                Layout.preferredWidth: 4
                radius: 2
                color: tile.outcomeColour
            }
            ColumnLayout {
                id: lines
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "prestart-history-title"
                    Layout.fillWidth: true
                    text: tile.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: tile.VN.ink
                    font.pixelSize: tile.VN.body.pixelSize
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "prestart-history-outcome"
                    Layout.fillWidth: true
                    text: tile.when === "" ? tile.outcomeLabel : tile.outcomeLabel + "  \u00b7  " + tile.when
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: tile.ink
                    font.pixelSize: tile.VN.small.pixelSize
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "prestart-history-detail"
                    Layout.fillWidth: true
                    text: tile.detail
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: tile.VN.mutedOnCard
                    font.pixelSize: tile.VN.small.pixelSize
                }
            }
            VNIcon {
                name: "chevron_right"
                size: 20
                color: tile.VN.mutedOnCard
            }
        }
    }
}
