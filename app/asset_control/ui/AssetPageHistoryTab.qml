import QtQuick
import Vantorel.AssetControl

// The asset page's History tab: the asset's history workspace.
Item {
    id: pane
    required property AssetControlTabItem tab
    property string assetId
}
