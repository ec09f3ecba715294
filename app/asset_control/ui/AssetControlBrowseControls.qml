import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.AssetControl

// The category and sort menus and the card density, in a row that scrolls when it is short.
Flickable {
    id: controls

    required property AssetControlToolbarState toolbar

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    contentWidth: row.implicitWidth
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Row {
        id: row
        spacing: 8
        AssetControlBrowseButton {
            id: category
            objectName: "asset-control-category-menu"
            visible: controls.toolbar.categoryShown
            iconName: "category"
            text: controls.toolbar.categoryLabel
            active: controls.toolbar.categoryActive
            tip: "Filter assets by category"
            onClicked: categoryMenu.open()
            AssetControlChoiceMenu {
                id: categoryMenu
                objectName: "asset-control-category"
                y: category.height
                entries: controls.toolbar.categoryEntries
                current: controls.toolbar.workspace ? controls.toolbar.workspace.category : "all"
                onChosen: (value) => controls.toolbar.chooseCategory(value)
            }
        }
        AssetControlBrowseButton {
            id: sort
            objectName: "asset-control-sort-menu"
            visible: controls.toolbar.sortShown
            iconName: "sort"
            text: controls.toolbar.sortLabel
            tip: "Sort assets"
            onClicked: sortMenu.open()
            AssetControlChoiceMenu {
                id: sortMenu
                objectName: "asset-control-sort"
                y: sort.height
                entries: controls.toolbar.sortEntries
                current: controls.toolbar.sortKey
                onChosen: (value) => controls.toolbar.chooseSort(value)
            }
        }
        VNTextButton {
            objectName: "asset-control-density"
            visible: controls.toolbar.densityShown
            iconName: controls.toolbar.compactCards ? "density_medium" : "density_small"
            tip: controls.toolbar.compactCards ? "Comfortable asset cards" : "Compact asset cards"
            onClicked: controls.toolbar.toggleDensity()
        }
    }
}
