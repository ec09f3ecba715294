import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapCanvas

// The frame of one floating side panel over its MapFloatingPanelFrame: a header with the drag
// area, the optional accessory and the buttons that fit, the body (kept laid out while
// collapsed), and the resize grips. Positioned at the frame's rectangle in the map area.
Item {
    id: panel

    property QtObject frame: null
    property Component accessory: null
    default property alias body: bodySlot.data
    // The body's box, for a part the screen puts in the frame from outside.
    readonly property alias bodyItem: bodySlot
    readonly property string kind: frame ? frame.kindName : ""
    readonly property real extent: frame ? frame.buttonExtent : 44
    readonly property color ink: "#eef1f5"

    objectName: "map-panel-" + kind
    x: frame ? frame.rect.x : 0
    y: frame ? frame.rect.y : 0
    width: frame ? frame.rect.width : 0
    height: frame ? frame.rect.height : 0
    visible: frame !== null && !frame.hidden

    TapHandler {
        gesturePolicy: TapHandler.DragThreshold
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        onPressedChanged: if (pressed) panel.frame.raise()
    }

    MapGlassSurface {
        anchors.fill: parent
        radius: 16
        dark: true

        Item {
            width: panel.width
            height: panel.height

            // Placed by anchors, not a positioner: a positioner moves its children only at the next
            // frame, and a tap before it would land on buttons where they were.
            Item {
                id: header
                objectName: "map-panel-header-" + panel.kind
                width: parent.width
                height: Math.min(panel.frame ? panel.frame.headerHeight : 44, panel.height)

                Item {
                    id: dragArea
                    objectName: "map-panel-drag-" + panel.kind
                    anchors.left: parent.left
                    width: panel.frame ? panel.frame.titleWidth : 0
                    height: parent.height
                    Accessible.name: panel.frame ? (panel.frame.titleDetail !== "" ? panel.frame.title + ", " + panel.frame.titleDetail : panel.frame.title) : ""
                    Row {
                        anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
                        spacing: 4
                        VNIcon { name: "drag_indicator"; size: 16; color: Qt.alpha(panel.ink, 0.7); anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(0, dragArea.width - 36)
                            text: panel.frame ? panel.frame.title + (panel.frame.titleDetail !== "" ? "  " : "") : ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: panel.ink
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            Text {
                                x: parent.implicitWidth
                                visible: panel.frame && panel.frame.titleDetail !== "" && x < parent.width
                                width: Math.max(0, parent.width - x)
                                text: panel.frame ? panel.frame.titleDetail : ""
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Qt.alpha(panel.ink, 0.6)
                                font.pixelSize: 12
                            }
                        }
                    }
                    HoverHandler { cursorShape: panel.frame && panel.frame.locked ? Qt.ArrowCursor : Qt.OpenHandCursor }
                    DragHandler {
                        target: null
                        enabled: panel.frame !== null && !panel.frame.locked
                        // Moved by the whole way from the press, the part before the drag threshold included.
                        property point applied: Qt.point(0, 0)
                        onActiveChanged: {
                            if (active)
                                return
                            panel.frame.finishDrag()
                            applied = Qt.point(0, 0)
                        }
                        onCentroidChanged: {
                            if (!active)
                                return
                            const dx = centroid.scenePosition.x - centroid.scenePressPosition.x
                            const dy = centroid.scenePosition.y - centroid.scenePressPosition.y
                            panel.frame.drag(dx - applied.x, dy - applied.y)
                            applied = Qt.point(dx, dy)
                        }
                    }
                }
                Loader {
                    id: accessoryLoader
                    objectName: "map-panel-header-accessory-" + panel.kind
                    anchors.left: dragArea.right
                    active: panel.accessory !== null
                    visible: active
                    width: active && panel.frame ? panel.frame.accessoryWidth : 0
                    height: parent.height
                    sourceComponent: panel.accessory
                }
                Item {
                    id: dragSpace
                    objectName: "map-panel-drag-space-" + panel.kind
                    anchors.left: accessoryLoader.right
                    visible: panel.accessory !== null
                    width: visible ? Math.max(0, header.width - dragArea.width - (panel.frame ? panel.frame.accessoryWidth : 0) - 8 - buttons.width) : 0
                    height: parent.height
                }
                Item { id: gap; anchors.left: dragSpace.right; visible: panel.accessory !== null; width: visible ? 8 : 0; height: 1 }
                Item {
                    id: buttons
                    anchors.left: gap.right
                    width: collapseButton.width + lockButton.width + optionsButton.width + closeButton.width
                    height: parent.height
                    PanelButton {
                        id: collapseButton
                        key: "map-panel-collapse-" + panel.kind
                        visible: panel.frame && panel.frame.collapseShown
                        icon: panel.frame && panel.frame.collapsed ? "expand_more" : "expand_less"
                        tip: panel.frame ? panel.frame.collapseTooltip : ""
                        onActivated: panel.frame.toggleCollapsed()
                    }
                    PanelButton {
                        id: lockButton
                        anchors.left: collapseButton.right
                        key: "map-panel-lock-" + panel.kind
                        visible: panel.frame && panel.frame.lockShown
                        icon: panel.frame && panel.frame.locked ? "lock" : "lock_open"
                        tip: panel.frame ? panel.frame.lockTooltip : ""
                        onActivated: panel.frame.toggleLocked()
                    }
                    PanelButton {
                        id: optionsButton
                        anchors.left: lockButton.right
                        key: "map-panel-options-" + panel.kind
                        icon: "more_vert"
                        tip: panel.frame ? panel.frame.optionsTooltip : ""
                        onActivated: {
                            menu.entries = panel.frame.menuEntries()
                            menu.popup(optionsButton, 0, optionsButton.height)
                        }
                    }
                    PanelButton {
                        id: closeButton
                        anchors.left: optionsButton.right
                        key: "map-panel-close-" + panel.kind
                        icon: "close"
                        tip: panel.frame ? panel.frame.closeTooltip : ""
                        onActivated: panel.frame.close()
                    }
                }
            }

            Item {
                id: bodyClip
                anchors { left: parent.left; right: parent.right; top: header.bottom }
                height: Math.max(0, panel.height - header.height)
                clip: true
                // The software scene graph draws a layer holding any opaque item into an image
                // without transparency, so the glass under the header would show black: the body
                // is never quite opaque there.
                opacity: GraphicsInfo.api === GraphicsInfo.Software ? 0.999 : 1
                Item {
                    id: bodySlot
                    objectName: "map-panel-body-" + panel.kind
                    width: parent.width
                    height: panel.frame ? panel.frame.bodyHeight : 0
                    // Kept laid out while collapsed, so its state survives.
                    visible: panel.frame !== null && !panel.frame.collapsed
                }
            }
        }
    }

    Repeater {
        // Keyed by edge names, which stay the same while a resize runs: a model rebuilt on every
        // move would destroy the grip being dragged and end the drag after one step.
        model: panel.frame ? panel.frame.gripEdges : []
        Item {
            id: grip
            required property string modelData
            readonly property var place: panel.frame ? panel.frame.gripRects[modelData] : undefined
            objectName: "map-panel-resize-state-" + modelData + "-" + panel.kind
            x: place ? place.x : 0
            y: place ? place.y : 0
            width: place ? place.width : 0
            height: place ? place.height : 0
            // On a chip of the header's colour: the body under the corner may be light or dark.
            Rectangle {
                visible: grip.modelData === "corner"
                anchors.centerIn: cornerIcon
                width: 15
                height: 15
                radius: 4
                color: "#2b3038"
                opacity: 0.85
            }
            VNIcon {
                id: cornerIcon
                visible: grip.modelData === "corner"
                anchors { right: parent.right; bottom: parent.bottom; margins: 2 }
                name: visible ? "south_east" : ""
                size: 11
                color: Qt.alpha(panel.ink, 0.8)
            }
            HoverHandler {
                cursorShape: {
                    const e = grip.modelData
                    if (e === "left" || e === "right") return Qt.SizeHorCursor
                    if (e === "top" || e === "bottom") return Qt.SizeVerCursor
                    if (e === "topLeft" || e === "corner") return Qt.SizeFDiagCursor
                    return Qt.SizeBDiagCursor
                }
            }
            DragHandler {
                objectName: "map-panel-resize-" + grip.modelData + "-" + panel.kind
                target: null
                dragThreshold: 0
                onActiveChanged: active ? panel.frame.startResize(centroid.scenePressPosition) : panel.frame.endResize()
                onCentroidChanged: if (active) panel.frame.resizeTo(grip.modelData, centroid.scenePosition)
            }
        }
    }

    Popup {
        id: menu
        objectName: "map-panel-menu-" + panel.kind
        property var entries: []
        // One tap chooses one entry: entries tapped before the column placed them lie on top of
        // each other, and each would otherwise run.
        property bool chosen: false
        function popup(item, dx, dy) {
            const p = item.mapToItem(panel, dx, dy)
            x = p.x
            y = p.y
            chosen = false
            open()
        }
        padding: 4
        background: Rectangle { radius: 12; color: "#2b3038"; border.width: 0.75; border.color: Qt.rgba(1, 1, 1, 0.2) }
        contentItem: Column {
            width: Math.max(170, implicitWidth)
            Repeater {
                model: menu.entries
                delegate: Item {
                    id: entry
                    required property var modelData
                    objectName: modelData.divider ? "" : "map-panel-" + modelData.value + "-" + panel.kind
                    width: Math.max(170, label.implicitWidth + 32)
                    height: modelData.divider ? 16 : panel.extent
                    Rectangle {
                        visible: entry.modelData.divider
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: Qt.rgba(1, 1, 1, 0.12)
                    }
                    Text {
                        id: label
                        visible: !entry.modelData.divider
                        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                        text: entry.modelData.text
                        textFormat: Text.PlainText
                        color: panel.ink
                        font.pixelSize: 14
                    }
                    TapHandler {
                        enabled: !entry.modelData.divider
                        onTapped: {
                            if (menu.chosen)
                                return
                            menu.chosen = true
                            panel.frame.choose(entry.modelData.value)
                            // Closed once this tap is delivered: a popup closed inside it leaves
                            // the other handlers that saw the press without a window.
                            Qt.callLater(menu.close)
                        }
                    }
                }
            }
        }
    }

    component PanelButton: Item {
        id: button
        property string key: ""
        property string icon: ""
        property string tip: ""
        signal activated()
        objectName: key
        width: visible ? panel.extent : 0
        height: panel.extent
        VNIcon { anchors.centerIn: parent; name: button.icon; size: 16; color: panel.ink }
        HoverHandler { id: hover }
        TapHandler { onTapped: button.activated() }
        Accessible.role: Accessible.Button
        Accessible.name: button.tip
        MapPlainToolTip { shown: hover.hovered; text: button.tip }
    }
}
