import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// The floating navigation capsule of narrow layouts over its MobileWorkspaceBottomBarState:
// Home, Tabs and Menu, then after a divider the native screen's actions.
Item {
    id: root

    property QtObject bar: null
    readonly property bool compact: bar ? bar.compact : false

    implicitHeight: capsule.height + 8 + 8

    Rectangle {
        id: capsule
        objectName: "mobile-workspace-bottom-glass"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 8 }
        width: Math.min(root.bar ? root.bar.capsuleMaxWidth : 380, root.width - 2 * (root.bar ? root.bar.sideMargin : 16))
        height: row.height + 8
        radius: 32
        color: root.bar && root.bar.dark ? Qt.rgba(0.09, 0.11, 0.13, 0.82) : Qt.rgba(1, 1, 1, 0.82)
        border.width: 0.75
        border.color: root.bar && root.bar.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.08)

        Row {
            id: row
            objectName: "mobile-workspace-bottom-navigation"
            x: 4
            y: 4
            width: capsule.width - 8
            height: 50
            readonly property var entries: root.bar ? root.bar.items : []
            readonly property int dividers: entries.filter(e => e.divider).length
            readonly property real itemWidth: (width - dividers * 5) / Math.max(1, entries.length - dividers)

            Repeater {
                model: row.entries
                delegate: Item {
                    id: item
                    required property var modelData
                    readonly property bool divider: modelData.divider
                    readonly property color tint: !modelData.enabled ? root.bar.disabledColour
                                                  : (modelData.selected ? root.bar.accent : root.bar.foreground)
                    objectName: modelData.key
                    width: divider ? 5 : Math.max(root.bar.itemMinWidth, row.itemWidth)
                    height: row.height
                    enabled: divider || modelData.enabled

                    Rectangle {
                        visible: item.divider
                        anchors.centerIn: parent
                        width: 1
                        height: 28
                        color: root.bar.dividerColour
                    }
                    Rectangle {
                        visible: !item.divider && item.modelData.selected
                        anchors.fill: parent
                        radius: 28
                        color: root.bar.selectedFill
                        border.width: 0.75
                        border.color: root.bar.selectedBorder
                    }
                    Column {
                        visible: !item.divider
                        anchors.centerIn: parent
                        width: parent.width - (root.compact ? 4 : 12)
                        spacing: 2
                        Item {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: root.bar.iconSize
                            height: root.bar.iconSize
                            VNIcon {
                                anchors.centerIn: parent
                                name: item.divider ? "" : item.modelData.icon
                                size: root.bar.iconSize
                                color: item.tint
                            }
                            VNIcon {
                                visible: !item.divider && item.modelData.opensMenu
                                x: parent.width + 7 - 13
                                y: parent.height + 3 - 13
                                name: visible ? "arrow_drop_down" : ""
                                size: 13
                                color: item.tint
                            }
                            Rectangle {
                                objectName: item.divider ? "" : item.modelData.key + "-badge"
                                visible: !item.divider && item.modelData.badge !== ""
                                x: parent.width - 6
                                y: -4
                                height: 16
                                width: Math.max(16, badgeText.implicitWidth + 8)
                                radius: 8
                                color: "#d32f2f"
                                Accessible.ignored: true
                                Text {
                                    id: badgeText
                                    anchors.centerIn: parent
                                    text: item.divider ? "" : item.modelData.badge
                                    textFormat: Text.PlainText
                                    color: "white"
                                    font.pixelSize: 10
                                    font.weight: Font.DemiBold
                                }
                            }
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: item.divider ? "" : item.modelData.label
                            textFormat: Text.PlainText
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            fontSizeMode: root.compact ? Text.HorizontalFit : Text.FixedSize
                            minimumPixelSize: 6
                            color: item.tint
                            font.pixelSize: root.bar.labelSize
                            font.weight: item.modelData.selected ? Font.DemiBold : Font.Medium
                            lineHeight: 1.15
                        }
                    }
                    Accessible.role: Accessible.Button
                    Accessible.name: item.divider ? "" : item.modelData.tooltip
                    HoverHandler { id: hover; enabled: !item.divider }
                    TapHandler {
                        enabled: !item.divider && item.modelData.enabled
                        onTapped: root.bar.press(item.modelData.key)
                    }
                    ToolTip {
                        id: tip
                        visible: hover.hovered && !item.divider
                        text: item.divider ? "" : item.modelData.tooltip
                        delay: 500
                        contentItem: Text { text: tip.text; textFormat: Text.PlainText; color: "white"; font.pixelSize: 13 }
                        background: Rectangle { color: "#242930"; radius: 4 }
                    }
                }
            }
        }
    }
}
