import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The filter icon of the hierarchy panel's header and its menu: which client statuses and
// deactivated customers and sites the hierarchy shows, and the asset status. The menu is made
// when it opens and acts only for the run it was opened in.
Item {
    id: filter

    required property AssetControlTabItem tab

    objectName: "asset-control-hierarchy-status-filter"
    implicitWidth: trigger.implicitWidth
    implicitHeight: trigger.implicitHeight

    AssetControlFilterState {
        id: filters
        workspace: filter.tab.workspace
    }
    AssetControlHierarchyInk {
        id: ink
        host: filter
    }

    AssetControlIconButton {
        id: trigger
        objectName: "asset-control-hierarchy-filter-trigger"
        anchors.fill: parent
        iconName: "filter_alt"
        iconColour: filters.narrowed ? (ink.light ? ink.link : "white") : filter.VN.mutedOnCard
        tip: filters.triggerTooltip
        onClicked: {
            filters.openMenu()
            menu.open()
        }
    }

    Menu {
        id: menu
        objectName: "asset-control-filter-menu"
        y: trigger.height
        width: 280
        background: Rectangle {
            implicitWidth: 280
            radius: 10
            color: ink.glass ? "#343434" : filter.VN.cardColour
            border.color: filter.VN.border
        }

        Instantiator {
            model: filters.menuEntries
            delegate: MenuItem {
                id: entry
                required property string key
                required property string kind
                required property string label
                required property string choice
                required property bool ticked
                required property bool available

                objectName: key
                height: kind === "divider" ? 16 : kind === "caption" ? 32 : 48
                enabled: kind === "choice" && available
                Accessible.name: entry.label
                background: Rectangle {
                    color: entry.highlighted && entry.kind === "choice" ? Qt.alpha(filter.VN.ink, 0.06) : "transparent"
                    Rectangle {
                        visible: entry.kind === "divider"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: filter.VN.border
                    }
                }
                contentItem: RowLayout {
                    spacing: 10
                    visible: entry.kind !== "divider"
                    Item {
                        visible: entry.kind === "choice"
                        implicitWidth: 20
                        implicitHeight: 20
                        VNIcon {
                            anchors.centerIn: parent
                            visible: entry.ticked
                            name: "check"
                            size: 18
                            color: ink.light ? ink.link : "white"
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: entry.label
                        textFormat: Text.PlainText
                        wrapMode: entry.kind === "note" ? Text.Wrap : Text.NoWrap
                        elide: entry.kind === "note" ? Text.ElideNone : Text.ElideRight
                        color: entry.kind === "choice" && entry.enabled ? filter.VN.ink : filter.VN.mutedOnCard
                        font.pixelSize: entry.kind === "choice" ? 15 : filter.VN.small.pixelSize
                        lineHeight: entry.kind === "choice" ? 1.35 : 1.3
                    }
                }
                onTriggered: {
                    menu.close()
                    filters.chooseEntry(entry.choice)
                }
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
