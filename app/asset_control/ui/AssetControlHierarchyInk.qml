import QtQuick
import Vantorel.Theme

// The colours the hierarchy's controls share, for the theme of the item that holds them: the link
// colour, the separator and the brand's tint behind a chosen row.
QtObject {
    required property Item host

    readonly property bool glass: host.VN.glass
    readonly property bool light: host.VN.theme === VNTheme.VNTheme.light
    readonly property color link: glass ? "white"
                                : light ? host.VN.linkOnPaper
                                : Qt.rgba(host.VN.linkOnPaper.r + (1 - host.VN.linkOnPaper.r) * 0.45,
                                          host.VN.linkOnPaper.g + (1 - host.VN.linkOnPaper.g) * 0.45,
                                          host.VN.linkOnPaper.b + (1 - host.VN.linkOnPaper.b) * 0.45, 1)
    readonly property color separator: glass ? Qt.rgba(1, 1, 1, 0.3) : light ? "#D5DCE2" : "#626567"
    readonly property color tint: Qt.alpha(host.VN.brand, 0.12)

    function typeIcon(type) {
        return type === "client" ? "business" : type === "customer" ? "folder" : type === "site" ? "place" : "layers"
    }
}
