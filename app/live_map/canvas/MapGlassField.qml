import QtQuick
import QtQuick.Controls

// A text field on the map's dark glass: the glass's white ink, a faint fill and a border that
// brightens with focus, whatever palette the app's theme hands the controls around it.
TextField {
    id: field

    property color ink: "white"

    color: ink
    placeholderTextColor: Qt.rgba(ink.r, ink.g, ink.b, 0.66)
    selectionColor: Qt.rgba(ink.r, ink.g, ink.b, 0.32)
    selectedTextColor: ink
    leftPadding: 12
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 44
        radius: 10
        color: Qt.rgba(field.ink.r, field.ink.g, field.ink.b, field.enabled ? 0.08 : 0.04)
        border.width: field.activeFocus ? 2 : 1
        border.color: Qt.rgba(field.ink.r, field.ink.g, field.ink.b, field.activeFocus ? 0.72 : 0.28)
    }
}
