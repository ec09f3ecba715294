import QtQuick
import Vantorel.AssetControl

// One asset's full page, in place of the fleet browser.
Item {
    id: pane
    required property AssetControlTabItem tab
}
