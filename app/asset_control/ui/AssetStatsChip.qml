import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// A tappable stadium chip of a statistics tile: its icon and label in `ink`, on `ink` at 14 %, or
// on the border colour at 45 % when neutral.
AbstractButton {
    id: chip
    property string label
    property string iconName
    property color ink: chip.VN.ink
    property bool neutral: true

    implicitWidth: chipRow.implicitWidth + 16
    implicitHeight: 26
    Accessible.name: chip.label
    background: Rectangle {
        radius: height / 2
        // Over glass a tint of the ink would leave white words on a light ground.
        color: chip.VN.glass ? Qt.rgba(0, 0, 0, 0.28)
             : chip.neutral ? Qt.alpha(chip.VN.border, 0.45) : Qt.alpha(chip.ink, 0.14)
    }
    contentItem: Item {
        implicitWidth: chipRow.implicitWidth
        implicitHeight: chipRow.implicitHeight
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 4
            VNIcon { name: chip.iconName; size: 14; color: chip.ink; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: chip.label
                textFormat: Text.PlainText
                color: chip.ink
                font.pixelSize: 12
                font.weight: Font.Medium
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
