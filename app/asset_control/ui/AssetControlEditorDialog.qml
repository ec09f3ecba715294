import QtQuick
import Vantorel.AssetControl

// The asset editor over the workspace; it answers the tab's editorRequested.
Item {
    id: pane
    required property AssetControlTabItem tab
}
