import QtQuick
import Vantorel.Theme

// The hub's accents over the theme of the page that holds them: the light theme keeps its
// own colours, the dark and glass themes draw the hub's controls in white.
QtObject {
    // The page's attached theme (page.VN).
    required property QtObject vn

    readonly property bool light: vn.theme === VNTheme.VNTheme.light
    // A shade deeper than the theme's accent in the light theme, so a label keeps 4.5:1 over
    // the light shade of a hovered or checked button too.
    readonly property color accent: light ? Qt.darker(vn.accentText, 1.15) : "white"
    readonly property color primary: light ? vn.materialTheme.primary : "white"
    readonly property color onPrimary: light ? vn.materialTheme.onPrimary : vn.onColour("white")
    readonly property color selection: light ? vn.materialTheme.primary : Qt.rgba(1, 1, 1, 0.3)
}
