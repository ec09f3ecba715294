import QtQuick
import Vantorel.AssetControl

// The asset page's Stats tab.
Item {
    id: pane
    required property AssetControlTabItem tab
    property string assetId
}
