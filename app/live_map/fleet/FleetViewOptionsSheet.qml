import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapFleet

// The narrow fleet panel's "View options" sheet: scope, view, selection, grouping, sort and the
// map's actions. Every rule and text comes from the sheet's state.
Rectangle {
    id: sheet
    objectName: "fleet-view-options"

    required property MapFleetViewOptionsState options
    signal closeRequested()

    // Secondary texts are faded ink (the muted grey reads 4.2:1 on the sheet), whole on glass.
    readonly property color secondaryInk: sheet.VN.glass ? sheet.VN.ink : Qt.alpha(sheet.VN.ink, 0.7)

    color: sheet.VN.surface
    radius: 16
    implicitHeight: scroller.contentHeight + 16

    component Entry: ItemDelegate {
        id: entry
        property string title
        property string subtitle
        property string iconName
        property bool checkMark: false
        Layout.fillWidth: true
        contentItem: RowLayout {
            spacing: 12
            VNIcon {
                name: entry.iconName
                size: 22
                color: entry.checkMark ? sheet.VN.accentText : sheet.VN.ink
                opacity: entry.enabled ? 1 : 0.5
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: entry.title
                    textFormat: Text.PlainText
                    color: sheet.VN.ink
                    opacity: entry.enabled ? 1 : 0.5
                    elide: Text.ElideRight
                }
                Text {
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: entry.subtitle
                    textFormat: Text.PlainText
                    color: sheet.secondaryInk
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
            VNIcon {
                visible: entry.checkMark
                name: "check"
                size: 20
                color: sheet.VN.accentText
            }
        }
    }

    component Heading: Text {
        Layout.fillWidth: true
        Layout.topMargin: 8
        textFormat: Text.PlainText
        color: sheet.secondaryInk
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }

    component Choices: Flow {
        id: choices
        property var model: []
        property bool choicesEnabled: true
        signal chosen(string choice)
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: choices.model
            // The theme's compact buttons: the chosen one filled, the others outlined, so they
            // read on the sheet in every theme.
            delegate: VNTextButton {
                required property var modelData
                objectName: "fleet-view-option-" + modelData.id
                text: modelData.label
                filled: modelData.selected
                outlined: !modelData.selected
                enabled: choices.choicesEnabled
                onClicked: choices.chosen(modelData.id)
            }
        }
    }

    Flickable {
        id: scroller
        anchors { fill: parent; margins: 8 }
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: content
            width: scroller.width
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    leftPadding: 8
                    text: "View options"
                    textFormat: Text.PlainText
                    color: sheet.VN.ink
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                ToolButton {
                    id: closeButton
                    objectName: "fleet-view-options-close"
                    Accessible.name: "Close view options"
                    VNIcon { anchors.centerIn: parent; name: "close"; size: 20; color: sheet.VN.ink }
                    onClicked: sheet.closeRequested()
                    FleetPlainToolTip { visible: closeButton.hovered; plainText: "Close view options" }
                }
            }

            Entry {
                objectName: "fleet-view-options-back"
                title: "Back to map"
                iconName: "map"
                onClicked: sheet.options.backToMap()
            }
            Entry {
                objectName: "fleet-view-options-all-assets"
                title: "All assets"
                subtitle: sheet.options.allAssetsSubtitle
                iconName: "grid_view"
                checkMark: sheet.options.allAssetsSelected
                enabled: !sheet.options.busy
                onClicked: sheet.options.selectAllAssets()
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                spacing: 12
                BusyIndicator {
                    visible: sheet.options.busy
                    running: visible
                    Layout.preferredWidth: 22
                    Layout.preferredHeight: 22
                }
                VNIcon {
                    visible: !sheet.options.busy
                    name: sheet.options.favouritesOnly ? "star" : "star_border"
                    size: 22
                    color: sheet.options.favouritesOnly ? sheet.VN.accentText : sheet.VN.ink
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        text: "Favourites only"
                        textFormat: Text.PlainText
                        color: sheet.VN.ink
                    }
                    Text {
                        visible: text !== ""
                        text: sheet.options.favouritesSubtitle
                        textFormat: Text.PlainText
                        color: sheet.secondaryInk
                        font.pixelSize: 12
                    }
                }
                Switch {
                    objectName: "fleet-view-options-favourites"
                    checked: sheet.options.favouritesOnly
                    enabled: !sheet.options.busy
                    onToggled: sheet.options.changeFavourites(checked)
                }
            }
            Text {
                objectName: "fleet-view-options-error"
                Layout.fillWidth: true
                Layout.leftMargin: 12
                visible: text !== ""
                text: sheet.options.error
                textFormat: Text.PlainText
                color: "#EF9A9A"
                wrapMode: Text.Wrap
            }

            Heading { text: "View" }
            Choices {
                objectName: "fleet-view-options-view"
                model: [{ id: "list", label: "List", selected: !sheet.options.fleetTree },
                        { id: "tree", label: "Tree", selected: sheet.options.fleetTree }]
                onChosen: choice => sheet.options.setFleetTree(choice === "tree")
            }
            Entry {
                objectName: "fleet-view-options-select"
                title: sheet.options.selectionLabel
                iconName: sheet.options.selecting ? "done" : "checklist"
                onClicked: sheet.options.toggleSelection()
            }

            Heading { text: "Group by" }
            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                visible: text !== ""
                text: sheet.options.groupingHint
                textFormat: Text.PlainText
                color: sheet.secondaryInk
                font.pixelSize: 12
            }
            Choices {
                objectName: "fleet-view-options-grouping"
                model: sheet.options.groupingOptions
                choicesEnabled: sheet.options.groupingEnabled
                onChosen: choice => sheet.options.setGrouping(choice)
            }
            Entry {
                objectName: "fleet-view-options-location"
                visible: sheet.options.refreshLocationShown
                title: "Refresh my location"
                subtitle: sheet.options.locationLine
                iconName: "my_location"
                enabled: sheet.options.refreshLocationEnabled
                onClicked: sheet.options.refreshLocation()
            }

            Heading { text: "Sort by" }
            Choices {
                objectName: "fleet-view-options-sort"
                model: sheet.options.sortOptions
                onChosen: choice => sheet.options.setSort(choice)
            }

            Heading { text: "Map" }
            Entry {
                objectName: "fleet-view-options-refresh"
                title: "Refresh fleet"
                subtitle: sheet.options.fleetStatusLine
                iconName: "refresh"
                onClicked: sheet.options.refreshFleet()
            }
            Entry {
                objectName: "fleet-view-options-map-options"
                title: "Map options"
                iconName: "layers"
                onClicked: sheet.options.openMapOptions()
            }
            Entry {
                objectName: "fleet-view-options-saved-views"
                title: "Saved map views"
                iconName: "bookmarks"
                onClicked: sheet.options.openSavedViews()
            }
        }
    }
}
