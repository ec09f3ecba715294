import QtQuick
import Vantorel.Theme
import Vantorel.AssetControl

// Lists only the saved favourites, the same stars as Live Map.
VNTextButton {
    id: button

    required property AssetControlToolbarState toolbar
    property bool compact: false

    objectName: "asset-control-favourites-only"
    text: button.compact ? "" : "Favourites"
    iconName: button.toolbar.favouritesOnly ? "star" : "star_border"
    outlined: true
    checked: button.toolbar.favouritesOnly
    enabled: button.toolbar.ready && !button.toolbar.favouritesBusy
    tip: button.toolbar.favouritesTip
    Accessible.name: "Favourites"
    onClicked: button.toolbar.toggleFavouritesOnly()
}
