import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapCanvas

// The wide live map's floating controls bar over its MapFloatingControlsBar: the drag grip, the
// controls the screen puts in `content`, the lock and the options menu, on one row at the bar's
// rectangle. The row's size is measured after each layout and handed back, which sizes the bar.
Item {
    id: bar

    property QtObject controller: null
    // Where the screen puts the controls.
    readonly property alias content: contentSlot
    readonly property real extent: controller ? controller.buttonExtent : 44
    readonly property color ink: "#eef1f5"

    objectName: "map-controls-toolbar"
    x: controller ? controller.rect.x : 0
    y: controller ? controller.rect.y : 0
    width: controller ? controller.rect.width : 0
    height: controller ? controller.rect.height : 0

    function measure() {
        if (bar.controller && bar.visible)
            bar.controller.measure(row.implicitWidth, row.implicitHeight)
    }
    onVisibleChanged: Qt.callLater(bar.measure)

    MapGlassSurface {
        anchors.fill: parent
        radius: 16
        dark: true

        Item {
            width: bar.width
            height: bar.height
            clip: true

            // Placed by anchors, not a positioner, so a tap lands where the buttons are drawn.
            Item {
                id: row
                x: 4
                implicitWidth: 8 + grip.width + contentSlot.width + lockButton.width + optionsButton.width
                implicitHeight: Math.max(bar.extent, contentSlot.height)
                height: implicitHeight
                onImplicitWidthChanged: Qt.callLater(bar.measure)
                onImplicitHeightChanged: Qt.callLater(bar.measure)

                Item {
                    id: grip
                    objectName: "map-controls-drag"
                    width: bar.extent
                    height: parent.height
                    enabled: bar.controller !== null && !bar.controller.locked
                    Accessible.role: Accessible.Button
                    Accessible.name: "Move map controls"
                    VNIcon {
                        anchors.centerIn: parent
                        name: "drag_indicator"
                        size: 18
                        color: Qt.alpha(bar.ink, grip.enabled ? 0.8 : 0.4)
                    }
                    HoverHandler { id: gripHover; cursorShape: grip.enabled ? Qt.OpenHandCursor : Qt.ArrowCursor }
                    MapPlainToolTip { shown: gripHover.hovered; text: bar.controller ? bar.controller.dragTooltip : "" }
                    DragHandler {
                        target: null
                        enabled: grip.enabled
                        // Moved by the whole way from the press, the part before the drag threshold included.
                        property point applied: Qt.point(0, 0)
                        onActiveChanged: {
                            if (active)
                                return
                            bar.controller.finishDrag()
                            applied = Qt.point(0, 0)
                        }
                        onCentroidChanged: {
                            if (!active)
                                return
                            const dx = centroid.scenePosition.x - centroid.scenePressPosition.x
                            const dy = centroid.scenePosition.y - centroid.scenePressPosition.y
                            bar.controller.drag(dx - applied.x, dy - applied.y)
                            applied = Qt.point(dx, dy)
                        }
                    }
                }
                Item {
                    id: contentSlot
                    objectName: "map-controls-content"
                    anchors.left: grip.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: childrenRect.width
                    height: childrenRect.height
                }
                BarButton {
                    id: lockButton
                    anchors.left: contentSlot.right
                    key: "map-controls-lock"
                    icon: bar.controller && bar.controller.locked ? "lock" : "lock_open"
                    iconSize: 16
                    tip: bar.controller ? bar.controller.lockTooltip : ""
                    onActivated: bar.controller.toggleLocked()
                }
                BarButton {
                    id: optionsButton
                    anchors.left: lockButton.right
                    key: "map-controls-options"
                    icon: "more_vert"
                    iconSize: 18
                    tip: "Map controls options"
                    onActivated: {
                        menu.entries = bar.controller.menuEntries()
                        menu.chosen = false
                        const p = optionsButton.mapToItem(bar, 0, optionsButton.height)
                        menu.x = Math.min(p.x, bar.width - 180)
                        menu.y = p.y
                        menu.open()
                    }
                }
            }
        }
    }

    Popup {
        id: menu
        objectName: "map-controls-menu"
        property var entries: []
        // One tap chooses one entry.
        property bool chosen: false
        padding: 4
        background: Rectangle { radius: 12; color: "#2b3038"; border.width: 0.75; border.color: Qt.rgba(1, 1, 1, 0.2) }
        contentItem: Column {
            width: 180
            Repeater {
                model: menu.entries
                delegate: Item {
                    id: entry
                    required property var modelData
                    objectName: modelData.divider ? "" : "map-controls-" + modelData.value
                    width: 180
                    height: modelData.divider ? 16 : bar.extent
                    Rectangle {
                        visible: entry.modelData.divider
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: Qt.rgba(1, 1, 1, 0.12)
                    }
                    Text {
                        visible: !entry.modelData.divider
                        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                        text: entry.modelData.text
                        textFormat: Text.PlainText
                        color: bar.ink
                        font.pixelSize: 14
                    }
                    TapHandler {
                        enabled: !entry.modelData.divider
                        onTapped: {
                            if (menu.chosen)
                                return
                            menu.chosen = true
                            bar.controller.choose(entry.modelData.value)
                            Qt.callLater(menu.close)
                        }
                    }
                }
            }
        }
    }

    component BarButton: Item {
        id: button
        property string key: ""
        property string icon: ""
        property int iconSize: 16
        property string tip: ""
        signal activated()
        objectName: key
        width: bar.extent
        height: bar.extent
        VNIcon { anchors.centerIn: parent; name: button.icon; size: button.iconSize; color: bar.ink }
        HoverHandler { id: hover }
        TapHandler { onTapped: button.activated() }
        Accessible.role: Accessible.Button
        Accessible.name: button.tip
        MapPlainToolTip { shown: hover.hovered; text: button.tip }
    }
}
