import QtQuick
import Vantorel.AssetControl

// Drawn by its own share of the browser; until then it takes no room.
Item {
    required property AssetControlTabItem tab
    implicitWidth: 0
    implicitHeight: 0
}
