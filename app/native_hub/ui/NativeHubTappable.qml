import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// A row of a hub list that opens something: an outline under the pointer (a shade would take
// the muted lines under 4.5:1), a ring when the keyboard is on it, Enter or Space presses it.
// Its content lays itself out in it.
AbstractButton {
    id: row

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()
    padding: 0

    background: Rectangle {
        color: row.down ? Qt.alpha(row.VN.ink, 0.10) : "transparent"
        radius: 8
        border.width: row.visualFocus ? 2 : row.hovered ? 1 : 0
        border.color: row.visualFocus ? row.VN.focusRing : Qt.alpha(row.VN.ink, 0.25)
    }
    contentItem: Item {}
}
