import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapFleet

// The account search shown in place of the fleet list. What each row says, and what a tap
// does, come from the results state; the screen gives the map's own list and asset rows.
ListView {
    id: results
    objectName: "fleet-search-results"

    required property MapFleetSearchResults searchState
    // The fleet list's view of the map's matching assets, placed below its heading.
    property Component localList: null
    // One row of the fleet list for an asset id, for the map's extra matching assets.
    property Component assetRow: null

    model: results.searchState.rowModel
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { }

    delegate: Item {
        id: row

        required property var model
        required property int index
        readonly property string kind: row.model.kind
        readonly property bool tappable: row.kind === "result" || row.kind === "local" || row.kind === "category"

        objectName: row.model.key || ("fleet-search-row-" + row.index)
        width: ListView.view.width
        height: row.kind === "localList" ? Math.max(120, results.height - row.y)
              : row.kind === "loading" ? 4
              : row.kind === "localAsset" ? assetLoader.height
              : content.implicitHeight + (row.tappable ? 16 : 12)

        ProgressBar {
            visible: row.kind === "loading"
            anchors.fill: parent
            indeterminate: true
        }

        Loader {
            active: row.kind === "localList" && results.localList !== null
            anchors.fill: parent
            sourceComponent: results.localList
        }

        Loader {
            id: assetLoader
            active: row.kind === "localAsset" && results.assetRow !== null
            width: parent.width
            sourceComponent: results.assetRow
            property string assetId: row.model.assetId || ""
        }

        TapHandler {
            enabled: row.tappable
            onTapped: results.searchState.choose(row.index)
        }

        Row {
            id: content
            visible: row.kind !== "loading" && row.kind !== "localList" && row.kind !== "localAsset"
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                      leftMargin: 12; rightMargin: 8 }
            spacing: 10

            VNIcon {
                id: kindIcon
                visible: row.tappable
                name: row.tappable ? row.model.icon : ""
                size: 20
                color: results.VN.muted
                anchors.verticalCenter: parent.verticalCenter
            }

            Column {
                id: texts
                width: content.width - (row.tappable ? kindIcon.width + filterIcon.width + 20 : 0)
                       - (actionsButton.visible ? actionsButton.width + 10 : 0)
                spacing: 2

                Text {
                    width: texts.width
                    text: row.tappable ? row.model.title : (row.model.text || "")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.weight: row.tappable || row.kind === "heading" ? Font.DemiBold : Font.Normal
                    font.pixelSize: row.kind === "heading" || row.kind === "account" ? 13 : 15
                    color: row.kind === "error" ? results.VN.ink
                         : row.kind === "account" || row.kind === "heading" ? results.VN.muted : results.VN.ink
                    visible: row.kind !== "retry"
                }
                Row {
                    visible: (row.model.beacon || "") !== ""
                    spacing: 4
                    VNIcon { name: "bluetooth"; size: 14; color: results.VN.accent }
                    Text {
                        width: texts.width - 18
                        text: row.model.beacon || ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: results.VN.muted
                    }
                }
                Text {
                    width: texts.width
                    visible: text !== ""
                    text: row.tappable ? (row.model.detail || "") : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: row.kind === "result" ? 3 : row.kind === "category" ? 1 : 2
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: results.VN.muted
                }
                Button {
                    objectName: "fleet-search-retry"
                    visible: row.kind === "retry"
                    text: row.kind === "retry" ? row.model.text : ""
                    onClicked: results.searchState.retry()
                }
            }

            ToolButton {
                id: actionsButton
                objectName: row.model.actionsKey || ""
                visible: row.kind === "result" && (row.model.actions || []).length > 0
                width: 36
                height: 36
                anchors.verticalCenter: parent.verticalCenter
                onClicked: actionsMenu.open()
                VNIcon { anchors.centerIn: parent; name: "more_vert"; size: 20; color: results.VN.muted }
                FleetPlainToolTip { visible: actionsButton.hovered; plainText: row.model.actionsTip || "" }

                Menu {
                    id: actionsMenu
                    objectName: "fleet-search-actions-menu"
                    Repeater {
                        model: row.kind === "result" ? row.model.actions : []
                        MenuItem {
                            required property var modelData
                            contentItem: Text {
                                text: modelData.label
                                textFormat: Text.PlainText
                                color: results.VN.ink
                            }
                            onTriggered: results.searchState.runAction(row.index, modelData.index)
                        }
                    }
                }
            }

            Item {
                id: filterIcon
                visible: row.tappable
                width: 24
                height: 24
                anchors.verticalCenter: parent.verticalCenter
                HoverHandler { id: filterHover }
                VNIcon { anchors.centerIn: parent; name: "filter_alt"; size: 18; color: results.VN.muted }
                FleetPlainToolTip { visible: filterHover.hovered; plainText: row.model.filterTip || "" }
            }
        }
    }
}
