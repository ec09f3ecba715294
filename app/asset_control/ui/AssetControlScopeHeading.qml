import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The scope above the asset list: its name with the matching count, a button back to the whole
// fleet, and the crumbs of the nodes above it.
Item {
    id: heading

    required property AssetControlTabItem tab

    objectName: "asset-control-scope-heading-block"
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    AssetControlScopeHeadingState {
        id: scope
        workspace: heading.tab.workspace
    }
    AssetControlHierarchyInk {
        id: ink
        host: heading
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 2

        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            Text {
                id: title
                objectName: "asset-control-scope-title"
                Layout.fillWidth: count.visible ? false : true
                Layout.maximumWidth: column.width - (count.visible ? count.implicitWidth : 0)
                                     - (clear.visible ? clear.width : 0)
                text: scope.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: ink.link
                font.pixelSize: 18
                font.weight: heading.VN.heading.weight
                HoverHandler { id: titleHover }
                ToolTip.visible: titleHover.hovered
                ToolTip.text: scope.titleTooltip
                ToolTip.delay: 500
            }
            Text {
                id: count
                objectName: "asset-control-matching-count"
                visible: scope.matchingCount !== ""
                text: scope.matchingCount
                textFormat: Text.PlainText
                color: heading.VN.mutedOnCard
                font.pixelSize: 18
            }
            AssetControlIconButton {
                id: clear
                objectName: "asset-control-clear-scope"
                visible: scope.scoped
                width: 32
                height: 32
                iconName: "close"
                iconSize: 17
                iconColour: ink.link
                tip: scope.clearTooltip
                onClicked: scope.clearScope()
            }
            Item { Layout.fillWidth: count.visible }
        }
        Flow {
            Layout.fillWidth: true
            Layout.leftMargin: -4
            visible: scope.scoped
            spacing: 2
            Repeater {
                model: scope.crumbs
                delegate: Row {
                    required property string key
                    required property string label
                    required property int index
                    spacing: 2
                    VNIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: index > 0
                        name: "chevron_right"
                        size: 16
                        color: heading.VN.mutedOnCard
                    }
                    AbstractButton {
                        id: crumb
                        objectName: "asset-control-crumb-" + key
                        padding: 3
                        Accessible.name: label
                        onClicked: scope.chooseCrumb(key)
                        background: Rectangle {
                            radius: 6
                            color: crumb.hovered ? ink.tint : "transparent"
                        }
                        contentItem: Text {
                            text: label
                            textFormat: Text.PlainText
                            color: ink.link
                            font.pixelSize: 13
                            font.weight: Font.Medium
                        }
                    }
                }
            }
        }
    }
}
