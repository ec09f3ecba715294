import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.AssetControl

// The filters in force as chips that remove them, and "Clear all"; no height without a filter.
Item {
    id: pane

    required property AssetControlTabItem tab

    objectName: "asset-control-active-filters"
    clip: true
    implicitHeight: chips.count > 0 ? band.implicitHeight : 0
    Behavior on implicitHeight {
        enabled: !AssetControlMotion.reduced
        NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
    }

    AssetControlSummaryState {
        id: summary
        workspace: pane.tab.workspace
    }
    AssetControlHierarchyInk {
        id: ink
        host: pane
    }

    Rectangle {
        id: band
        objectName: "asset-control-active-filters-band"
        width: parent.width
        implicitHeight: flow.implicitHeight + 12
        visible: chips.count > 0
        color: pane.VN.cardColour

        Flow {
            id: flow
            x: 16
            width: parent.width - 32
            spacing: 8

            Text {
                height: 30
                verticalAlignment: Text.AlignVCenter
                text: "Filtered by"
                textFormat: Text.PlainText
                color: pane.VN.mutedOnCard
                font.pixelSize: 12
            }
            Repeater {
                id: chips
                model: summary.chips
                delegate: Rectangle {
                    id: chip
                    required property string key
                    required property string text
                    objectName: "asset-control-active-filter-" + key
                    height: 30
                    width: chipRow.implicitWidth + 12
                    radius: 20
                    color: Qt.alpha(pane.VN.brand, 0.08)
                    border.color: Qt.alpha(pane.VN.brand, 0.35)
                    Row {
                        id: chipRow
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, 260)
                            text: chip.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: ink.link
                            font.pixelSize: 12
                            font.weight: Font.Medium
                        }
                        AssetControlIconButton {
                            objectName: "asset-control-remove-filter-" + chip.key
                            width: 26
                            height: 26
                            iconName: "close"
                            iconSize: 14
                            iconColour: ink.link
                            tip: "Remove filter"
                            onClicked: summary.removeChip(chip.key)
                        }
                    }
                }
            }
            AbstractButton {
                id: clearAll
                objectName: "asset-control-clear-filters"
                visible: summary.clearAllShown
                height: 30
                leftPadding: 8
                rightPadding: 8
                Accessible.name: "Clear all"
                onClicked: summary.clearAll()
                background: Rectangle {
                    radius: 6
                    color: clearAll.hovered ? Qt.alpha(ink.link, 0.08) : "transparent"
                }
                contentItem: Text {
                    verticalAlignment: Text.AlignVCenter
                    text: "Clear all"
                    textFormat: Text.PlainText
                    color: ink.link
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
        }
    }
}
