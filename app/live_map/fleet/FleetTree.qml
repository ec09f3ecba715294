import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapFleet

// The fleet tree: clients, customers and sites with their counts, the assets below the sites.
// Which branches are open and what a tap does live in the tree model.
ListView {
    id: treeList
    objectName: "fleet-tree-list"

    required property MapFleetTreeView tree
    signal assetTapped(string assetId)

    model: tree
    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { }

    Text {
        objectName: "fleetTreeEmpty"
        visible: treeList.tree.empty
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 24 }
        text: "No assets match your filters."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: treeList.VN.muted
    }

    delegate: Item {
        id: row

        required property string kind
        required property string key
        required property var title
        required property var nodeType
        required property int indent
        required property var expanded
        required property var needsLoad
        required property var countText
        required property var active
        required property var accessibleName
        required property var expandTip
        required property var tile
        required property color statusColour

        objectName: row.kind === "node" ? "fleet-tree-node-" + row.key : "fleet-tree-asset-" + row.key
        width: ListView.view.width
        height: row.kind === "node" ? Math.max(44, branchTitle.implicitHeight + 16) : assetColumn.implicitHeight + 16

        // A branch: expand button, then one tap target with icon, title and count.
        Rectangle {
            visible: row.kind === "node"
            anchors.fill: parent
            color: row.active === true ? Qt.rgba(treeList.VN.accent.r, treeList.VN.accent.g, treeList.VN.accent.b, 0.18)
                                       : "transparent"
            Accessible.role: Accessible.Button
            Accessible.name: row.accessibleName || ""
            Accessible.selected: row.active === true

            ToolButton {
                id: expandButton
                objectName: "fleet-tree-expand-" + row.key
                x: row.indent + 4
                width: 32
                height: 32
                anchors.verticalCenter: parent.verticalCenter
                onClicked: treeList.tree.pressExpand(row.key)
                Accessible.ignored: true

                VNIcon {
                    anchors.centerIn: parent
                    name: row.expanded === true ? "expand_more" : "chevron_right"
                    size: 20
                    color: treeList.VN.muted
                }
                FleetPlainToolTip { visible: expandButton.hovered; plainText: row.expandTip || "" }
            }

            Item {
                anchors { left: expandButton.right; right: parent.right; top: parent.top; bottom: parent.bottom
                          rightMargin: 12 }
                TapHandler { onTapped: treeList.tree.tapNode(row.key) }

                VNIcon {
                    id: typeIcon
                    anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                    name: row.nodeType === "client" ? "business" : row.nodeType === "customer" ? "groups" : "place"
                    size: 18
                    color: row.active === true ? treeList.VN.accent : treeList.VN.muted
                }
                Text {
                    id: branchTitle
                    anchors { left: typeIcon.right; right: countLabel.left; leftMargin: 8; rightMargin: 8
                              verticalCenter: parent.verticalCenter }
                    text: row.kind === "node" ? row.title : ""
                    textFormat: Text.PlainText
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: treeList.VN.ink
                    Accessible.ignored: true
                }
                Text {
                    id: countLabel
                    objectName: "fleet-tree-count-" + row.key
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    text: row.kind === "node" ? row.countText : ""
                    textFormat: Text.PlainText
                    color: row.needsLoad === true ? treeList.VN.accent : treeList.VN.muted
                    Accessible.ignored: true
                }
            }
        }

        // An asset below a site.
        Item {
            visible: row.kind === "asset"
            anchors.fill: parent
            TapHandler { onTapped: treeList.assetTapped(row.key) }

            Column {
                id: assetColumn
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                          leftMargin: row.indent + 16; rightMargin: 12 }
                spacing: 2

                Row {
                    spacing: 8
                    Rectangle {
                        width: 12
                        height: 12
                        radius: 6
                        anchors.verticalCenter: parent.verticalCenter
                        color: row.statusColour
                    }
                    Text {
                        width: assetColumn.width - 20
                        text: row.kind === "asset" ? (row.tile.name || "") : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.weight: Font.DemiBold
                        color: treeList.VN.ink
                    }
                }
                Text {
                    width: assetColumn.width
                    text: row.kind === "asset" ? (row.tile.metadata || "") : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: treeList.VN.muted
                }
            }
        }
    }
}
