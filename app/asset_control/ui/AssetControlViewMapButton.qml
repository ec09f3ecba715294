import QtQuick
import Vantorel.Theme
import Vantorel.AssetControl

// Opens the active assets of the whole query in Live Map.
VNTextButton {
    id: button

    required property AssetControlToolbarState toolbar
    property bool compact: false
    readonly property string label: button.toolbar.preparingMap ? "Preparing map…" : "View in map"

    objectName: "asset-control-view-in-map"
    text: button.compact ? "" : button.label
    iconName: "map"
    outlined: true
    enabled: button.toolbar.viewMapEnabled
    Accessible.name: button.label
    tip: button.toolbar.preparingMap ? "Preparing map…" : "View in map: show active assets matching the current filters"
    onClicked: button.toolbar.openMapView()
}
