import QtQuick
import Vantorel.AssetControl

// The selected asset beside the list (wide) or in its place (narrow).
Item {
    id: pane
    required property AssetControlTabItem tab
}
