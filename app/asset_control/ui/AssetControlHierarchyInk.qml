import QtQuick
import Vantorel.Theme

// The colours the hierarchy's controls share, for the theme of the item that holds them: the link
// colour, the separator and the brand's tint behind a chosen row. On the light theme the link is
// darkened so that it still reads on the tint and on the grey of the page.
QtObject {
    required property Item host

    readonly property bool glass: host.VN.glass
    readonly property bool light: host.VN.theme === VNTheme.VNTheme.light
    readonly property color link: glass ? "white"
                                : light ? Qt.rgba(host.VN.linkOnPaper.r * 0.7, host.VN.linkOnPaper.g * 0.7,
                                                  host.VN.linkOnPaper.b * 0.7, 1)
                                : Qt.rgba(host.VN.linkOnPaper.r + (1 - host.VN.linkOnPaper.r) * 0.45,
                                          host.VN.linkOnPaper.g + (1 - host.VN.linkOnPaper.g) * 0.45,
                                          host.VN.linkOnPaper.b + (1 - host.VN.linkOnPaper.b) * 0.45, 1)
    readonly property color separator: glass ? Qt.rgba(1, 1, 1, 0.3) : light ? "#D5DCE2" : "#626567"
    readonly property color tint: Qt.alpha(host.VN.brand, 0.12)
    // Hints in a field: the muted grey is too faint on the field's own grey.
    readonly property color hint: glass ? host.VN.ink : Qt.alpha(host.VN.ink, 0.72)
    // Glass draws fields and badges darker than the wallpaper, so white reads on them.
    readonly property color field: glass ? Qt.rgba(0, 0, 0, 0.22) : host.VN.field

    // A status colour for text and icons: white on glass, as it is on light, 40 % toward white on dark.
    function readable(colour) {
        if (glass)
            return "white"
        if (light)
            return colour
        return Qt.tint(colour, Qt.rgba(1, 1, 1, 0.4))
    }

    function typeIcon(type) {
        return type === "client" ? "business" : type === "customer" ? "folder" : type === "site" ? "place" : "layers"
    }
}
