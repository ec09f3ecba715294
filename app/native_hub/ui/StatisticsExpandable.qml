import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// A list that starts collapsed: its header opens and closes it (by pointer or keyboard).
Column {
    id: list

    property string title: ""
    property bool expanded: false
    default property alias rows: body.data

    spacing: 4

    ItemDelegate {
        id: header
        objectName: list.objectName !== "" ? list.objectName + "-header" : ""
        width: list.width
        focusPolicy: Qt.StrongFocus
        Accessible.name: list.title
        Accessible.description: list.expanded ? "Expanded" : "Collapsed"
        onClicked: list.expanded = !list.expanded
        contentItem: Item {
            implicitHeight: Math.max(headerText.implicitHeight, 24)
            Text {
                id: headerText
                anchors { left: parent.left; right: chevron.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                text: list.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: list.VN.ink
                font.pixelSize: list.VN.body.pixelSize
                font.weight: Font.DemiBold
            }
            VNIcon {
                id: chevron
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                name: list.expanded ? "expand_less" : "expand_more"
                size: 24
                color: list.VN.ink
            }
        }
        background: Rectangle {
            radius: 8
            color: header.down || header.hovered ? Qt.alpha(list.VN.ink, 0.08) : "transparent"
            border.width: header.activeFocus ? 2 : 0
            border.color: list.VN.focusRing
        }
    }
    Column {
        id: body
        objectName: list.objectName !== "" ? list.objectName + "-rows" : ""
        visible: list.expanded
        width: list.width
    }
}
