import QtQuick
import Vantorel.Theme

// The asset's history as a full page over the map, for a map outside a workspace's history
// tabs; the history's own close leaves it.
Rectangle {
    id: page

    // Made by the details with the page's engine; the page only places it.
    required property Item history

    objectName: "asset-history-page"
    color: page.VN.surface

    Component.onCompleted: {
        page.history.parent = page
        page.history.anchors.fill = page
    }
}
