import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The status filter: all, active, deactivated and activation ready, each with its count once
// it is known.
Item {
    id: pane

    required property AssetControlTabItem tab

    implicitWidth: frame.implicitWidth
    implicitHeight: frame.implicitHeight

    AssetControlFilterState {
        id: filters
        workspace: pane.tab.workspace
    }
    AssetControlHierarchyInk {
        id: ink
        host: pane
    }

    Rectangle {
        id: frame
        objectName: "asset-control-status-filter"
        implicitWidth: segments.implicitWidth + 2
        implicitHeight: segments.implicitHeight + 2
        radius: 9
        color: pane.VN.cardColour
        border.color: pane.VN.border
        clip: true

        Row {
            id: segments
            x: 1
            y: 1
            Repeater {
                model: filters.segments
                delegate: Row {
                    id: slot
                    required property string key
                    required property string label
                    required property string badge
                    required property color colour
                    required property bool selected
                    required property int index
                    Rectangle {
                        visible: slot.index > 0
                        width: 1
                        height: segment.height
                        color: ink.separator
                    }
                    AbstractButton {
                        id: segment
                        objectName: "asset-control-filter-" + slot.key
                        leftPadding: 12
                        rightPadding: 12
                        topPadding: 8
                        bottomPadding: 8
                        hoverEnabled: true
                        Accessible.role: Accessible.Button
                        Accessible.name: slot.label
                        Accessible.checked: slot.selected
                        onClicked: filters.chooseStatus(slot.key)
                        background: Rectangle {
                            color: slot.selected ? Qt.alpha(pane.VN.brand, 0.10)
                                 : segment.hovered ? Qt.alpha(pane.VN.ink, 0.05) : "transparent"
                            Behavior on color { ColorAnimation { duration: AssetControlMotion.ms(200) } }
                        }
                        contentItem: Row {
                            spacing: 0
                            Item {
                                width: 15
                                height: 18
                                anchors.verticalCenter: parent.verticalCenter
                                VNIcon {
                                    anchors.centerIn: parent
                                    visible: slot.key === "all"
                                    name: "visibility"
                                    size: 15
                                    color: slot.selected ? ink.link : pane.VN.ink
                                }
                                Rectangle {
                                    anchors.centerIn: parent
                                    visible: slot.key !== "all"
                                    width: 8
                                    height: 8
                                    radius: 4
                                    color: slot.colour
                                }
                            }
                            Text {
                                leftPadding: 7
                                anchors.verticalCenter: parent.verticalCenter
                                text: slot.label
                                textFormat: Text.PlainText
                                color: slot.selected ? ink.link : pane.VN.ink
                                font.pixelSize: 13
                                font.weight: slot.selected ? Font.DemiBold : Font.Normal
                            }
                            Item {
                                visible: slot.badge !== ""
                                width: 6 + badge.width
                                height: badge.height
                                anchors.verticalCenter: parent.verticalCenter
                                Rectangle {
                                    id: badge
                                    objectName: "asset-control-filter-badge-" + slot.key
                                    x: 6
                                    width: count.implicitWidth + 12
                                    height: count.implicitHeight + 2
                                    radius: 10
                                    color: ink.glass ? Qt.rgba(0, 0, 0, 0.22)
                                         : slot.key === "all" ? Qt.alpha(pane.VN.muted, 0.14) : Qt.alpha(slot.colour, 0.14)
                                    Text {
                                        id: count
                                        anchors.centerIn: parent
                                        text: slot.badge
                                        textFormat: Text.PlainText
                                        color: pane.VN.ink
                                        font.pixelSize: 11
                                        font.weight: Font.DemiBold
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
