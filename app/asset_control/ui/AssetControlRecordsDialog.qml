import QtQuick
import Vantorel.AssetControl

// The records dialog over the workspace; it answers the tab's recordsRequested.
Item {
    id: pane
    required property AssetControlTabItem tab
}
