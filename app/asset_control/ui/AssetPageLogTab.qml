import QtQuick
import Vantorel.AssetControl

// The asset page's Log tab: the asset's change history and device log.
Item {
    id: pane
    required property AssetControlTabItem tab
    property string assetId
}
