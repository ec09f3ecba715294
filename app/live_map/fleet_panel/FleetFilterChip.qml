import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// One removable filter of the panel ("Category: …", "Tree: …"); platform text as plain text.
Rectangle {
    id: chip

    required property string text
    required property string clearTip
    signal cleared()

    visible: chip.text !== ""
    height: visible ? 32 : 0
    radius: 16
    color: "transparent"
    border.color: chip.VN.border

    Text {
        anchors { left: parent.left; right: clearButton.left; verticalCenter: parent.verticalCenter; leftMargin: 12 }
        text: chip.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 2
        color: chip.VN.ink
    }

    ToolButton {
        id: clearButton
        objectName: chip.objectName + "Clear"
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        height: 32
        width: 32
        ToolTip.text: chip.clearTip
        ToolTip.visible: hovered
        onClicked: chip.cleared()

        VNIcon {
            anchors.centerIn: parent
            name: "close"
            size: 16
            color: chip.VN.muted
        }
    }
}
