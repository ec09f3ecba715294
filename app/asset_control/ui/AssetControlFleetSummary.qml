import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The fleet summary band: how the scope's fleet is equipped, how fresh the list is with its
// refresh, and whether live changes are connected.
Item {
    id: pane

    required property AssetControlTabItem tab

    objectName: "asset-control-fleet-summary"
    visible: summary.summaryShown
    implicitHeight: visible ? band.implicitHeight : 0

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
        width: parent.width
        implicitHeight: facts.implicitHeight + 12
        color: pane.VN.cardColour

        Flow {
            id: facts
            x: 16
            width: parent.width - 32
            spacing: 8

            Repeater {
                model: summary.facts
                delegate: Row {
                    required property string modelData
                    required property int index
                    objectName: "asset-control-summary-fact-" + index
                    spacing: 4
                    height: 28
                    VNIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: index === 0 ? "sensors" : index === 1 ? "sensors_off" : "check_circle_outline"
                        size: 16
                        color: ink.readable(index === 0 ? "#1E8449" : index === 1 ? "#B9770E" : pane.VN.accent)
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData
                        textFormat: Text.PlainText
                        color: pane.VN.ink
                        font.pixelSize: 13
                    }
                }
            }
            Text {
                objectName: "asset-control-summary-error"
                height: 28
                verticalAlignment: Text.AlignVCenter
                visible: summary.summaryError !== ""
                text: summary.summaryError
                textFormat: Text.PlainText
                color: pane.VN.mutedOnCard
                font.pixelSize: pane.VN.small.pixelSize
            }
            Row {
                objectName: "asset-control-freshness"
                height: 28
                spacing: 2
                Text {
                    objectName: "asset-control-freshness-text"
                    anchors.verticalCenter: parent.verticalCenter
                    text: summary.freshness
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: pane.VN.mutedOnCard
                    font.pixelSize: 12
                }
                AssetControlIconButton {
                    id: refresh
                    objectName: "asset-control-refresh-list"
                    anchors.verticalCenter: parent.verticalCenter
                    enabled: !summary.busy
                    iconName: "refresh"
                    iconSize: 16
                    iconColour: ink.link
                    tip: "Refresh assets"
                    onClicked: summary.refreshList()
                    // Turns while a load runs; the colour stays as it is.
                    spinning: summary.busy
                }
            }
            Row {
                objectName: "asset-control-live"
                height: 28
                visible: summary.liveShown
                spacing: 4
                HoverHandler { id: liveHover }
                ToolTip.visible: liveHover.hovered
                ToolTip.text: summary.liveConnected
                              ? "Live asset changes connected. Readings refresh every 30 seconds."
                              : "Refreshing automatically every 30 seconds; reconnecting live changes."
                VNIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: summary.liveConnected ? "bolt" : "update"
                    size: 14
                    color: summary.liveConnected ? ink.readable("#1E8449") : pane.VN.mutedOnCard
                }
                Text {
                    objectName: "asset-control-live-text"
                    anchors.verticalCenter: parent.verticalCenter
                    text: summary.liveConnected ? "Live changes" : "Auto refresh"
                    textFormat: Text.PlainText
                    color: pane.VN.mutedOnCard
                    font.pixelSize: 12
                }
            }
        }
    }
}
