import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.Webview

// The tabs bar of one pane: a scrolling strip of its tabs (each can be dragged onto any bar or
// pane edge of the window, and has a context menu) and, at its right end, the workspace
// controls that fit. What it shows comes from its WorkspacePaneBar; sizes, drops and menus
// are its WebviewTabsBarState's.
Rectangle {
    id: root

    property QtObject shell: null
    property int windowId: 0
    property string paneId: ""
    property bool controlsOnly: false
    property bool integrated: false
    property bool paneHeader: false

    readonly property WorkspacePaneBar bar: WorkspacePaneBar {
        shell: root.shell
        windowId: root.windowId
        paneId: root.paneId
        controlsOnly: root.controlsOnly
        integrated: root.integrated
        paneHeader: root.paneHeader
    }
    readonly property WebviewTabsBarState tabsState: WebviewTabsBarState {
        bar: root.bar
        barWidth: root.width
        strip: stripBox
        scroller: scroller
        toolbarTabId: root.toolbarTabId
    }
    readonly property color foreground: bar.foregroundColour
    readonly property QtObject mapToolbar: shell ? shell.mapToolbar : null
    // The selected map tab carries the map's docked toolbar while the map publishes it.
    readonly property string toolbarTabId: bar.docksMapToolbar && mapToolbar && mapToolbar.active ? bar.selectedId : ""
    // The docked toolbar draws in the strip's ink. Nothing is written back when the bar goes:
    // at the window's end the toolbar may already be on its way out.
    Binding {
        when: root.mapToolbar !== null
        target: root.mapToolbar
        property: "stripInk"
        value: root.foreground
        restoreMode: Binding.RestoreNone
    }
    readonly property int menuTheme: root.VN.theme
    readonly property bool menuFrosted: root.VN.frosted

    objectName: bar.key
    implicitHeight: integrated ? 52 : 44
    color: bar.backgroundColour
    Behavior on color { ColorAnimation { duration: 200 } }

    function openTabMenu(tabId, scenePoint) {
        tabMenu.tabId = tabId
        tabMenu.entries = tabsState.tabMenuEntries(tabId)
        tabMenu.anchorPoint = tabMenu.parent.mapFromItem(null, scenePoint.x, scenePoint.y)
        tabMenu.open()
    }

    // The strip's box: its visible part takes dropped tabs.
    Item {
        id: stripBox
        objectName: "webview-tab-strip-drop"
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        // Sizes from the state go through implicit sizes: a bar torn down with its pane must not
        // leave bound geometry behind for the state's next change to reach.
        implicitWidth: root.tabsState.stripWidth
        clip: true

        Flickable {
            id: scroller
            objectName: "webview-tab-strip"
            anchors.fill: parent
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            // A press on the strip belongs to its tabs (select, drag); the wheel scrolls it.
            interactive: false
            contentWidth: tabRow.x + tabRow.width + 4
            contentHeight: height
            onContentXChanged: root.tabsState.stripScrolled()
            onWidthChanged: root.tabsState.revealSelected()

            WheelHandler {
                target: null
                onWheel: (wheel) => root.tabsState.scrollBy(wheel.angleDelta.x !== 0 ? wheel.angleDelta.x : wheel.angleDelta.y)
            }

            Row {
                id: tabRow
                x: 8
                y: root.integrated ? 8 : 5
                spacing: 4

                Repeater {
                    model: root.bar.tabs
                    delegate: Item {
                        id: tab
                        required property int index
                        required property string tabId
                        required property string title
                        required property bool loading
                        required property string sessionColour
                        required property string sessionLabel
                        required property string sessionEmail
                        required property string icon
                        required property bool isMap
                        readonly property string iconName: root.tabsState.fontIconName(icon)
                        readonly property bool selected: tabId === root.bar.selectedId
                        readonly property bool docksToolbar: tabId === root.toolbarTabId
                        readonly property string shownTitle: title.trim() === "" ? "New tab" : title
                        // A map tab beside the docked toolbar names the toolbar's caption.
                        readonly property string subtitle: isMap && root.mapToolbar && root.mapToolbar.label !== ""
                                                           ? root.mapToolbar.label + " · " + sessionLabel : ""
                        readonly property string secondLine: subtitle !== "" ? subtitle : sessionLabel
                        readonly property bool dragging: root.tabsState.activeDrags.indexOf(tabId) >= 0

                        objectName: "webview-tab-" + tabId
                        implicitWidth: root.tabsState.widths[tabId] || 130
                        height: root.integrated ? 38 : 39
                        Component.onCompleted: root.tabsState.setTabItem(tabId, tab)
                        Component.onDestruction: root.tabsState.setTabItem(tabId, null)

                        Accessible.role: Accessible.Button
                        Accessible.name: shownTitle + ", " + secondLine
                        Accessible.selected: selected
                        Accessible.onPressAction: root.shell.selectTab(tabId)

                        // Rounded top corners, square bottom ones.
                        Item {
                            anchors.fill: parent
                            clip: true
                            Rectangle {
                                width: parent.width
                                height: parent.height + 8
                                radius: 8
                                color: hoverHandler.hovered
                                       ? Qt.tint(Qt.alpha(tab.sessionColour, tab.selected ? 0.18 : 0.07), Qt.alpha(root.foreground, 0.08))
                                       : Qt.alpha(tab.sessionColour, tab.selected ? 0.18 : 0.07)
                                Behavior on color { ColorAnimation { duration: 200 } }
                            }
                        }
                        Rectangle {
                            visible: tab.selected
                            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                            height: 2
                            color: Qt.alpha(tab.sessionColour, 0.95)
                        }
                        HoverHandler { id: hoverHandler }

                        Item {
                            id: titleArea
                            objectName: "webview-tab-title-" + tab.tabId
                            anchors { left: parent.left; top: parent.top; bottom: parent.bottom; right: trailing.left }
                            opacity: tab.dragging ? 0.35 : 1

                            Item {
                                id: mark
                                x: 10
                                width: 12
                                height: 12
                                anchors.verticalCenter: parent.verticalCenter
                                Rectangle {
                                    visible: tab.loading
                                    anchors.fill: parent
                                    radius: 6
                                    color: "transparent"
                                    border.width: 1.5
                                    border.color: tab.sessionColour
                                    Rectangle { width: 4; height: 4; radius: 2; color: root.color; x: 8; y: 0 }
                                    RotationAnimator on rotation { running: tab.loading; from: 0; to: 360; loops: Animation.Infinite; duration: 900 }
                                }
                                VNIcon {
                                    visible: !tab.loading && tab.iconName !== ""
                                    anchors.centerIn: parent
                                    name: visible ? tab.iconName : ""
                                    size: 14
                                    color: Qt.alpha(root.foreground, 0.7)
                                }
                                Rectangle {
                                    visible: !tab.loading && tab.iconName === ""
                                    anchors.centerIn: parent
                                    width: 8
                                    height: 8
                                    radius: 4
                                    color: tab.sessionColour
                                }
                            }
                            Column {
                                anchors { left: mark.right; leftMargin: 8; right: parent.right; rightMargin: 2; verticalCenter: parent.verticalCenter }
                                Text {
                                    objectName: "webview-tab-label-" + tab.tabId
                                    width: parent.width
                                    text: tab.shownTitle
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.pixelSize: 12
                                    lineHeight: 1.2
                                    font.weight: tab.selected ? Font.DemiBold : Font.Normal
                                    color: Qt.alpha(root.foreground, tab.selected ? 1 : 0.75)
                                    Accessible.ignored: true
                                }
                                Text {
                                    width: parent.width
                                    text: tab.secondLine
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.pixelSize: 9
                                    color: Qt.alpha(root.foreground, 0.7)
                                    Accessible.ignored: true
                                }
                            }

                            // The page's own title: plain text, as everywhere.
                            WorkspacePlainToolTip {
                                textName: "webview-tab-tooltip-" + tab.tabId
                                visible: titleHover.hovered && !tab.dragging
                                delay: 700
                                text: root.tabsState.tooltipOf(tab.tabId, tab.subtitle)
                            }
                            HoverHandler { id: titleHover }

                            TapHandler {
                                acceptedButtons: Qt.LeftButton
                                onPressedChanged: if (pressed) root.tabsState.pointerDown(tab.tabId, point.scenePressPosition)
                                onTapped: root.shell.selectTab(tab.tabId)
                            }
                            TapHandler {
                                acceptedButtons: Qt.RightButton
                                onTapped: (eventPoint) => root.openTabMenu(tab.tabId, eventPoint.scenePosition)
                            }
                            DragHandler {
                                id: dragHandler
                                target: null
                                acceptedButtons: Qt.LeftButton | Qt.RightButton
                                property bool carrying: false
                                onActiveChanged: {
                                    if (active) {
                                        if (!root.tabsState.dragAllowed(centroid.pressedButtons))
                                            return
                                        carrying = true
                                        root.startDrag(tab, centroid.scenePosition)
                                    } else if (carrying) {
                                        carrying = false
                                        // A cancelled pointer is reported after the handler let go.
                                        Qt.callLater(root.finishDrag, tab.tabId, centroid.scenePosition)
                                    }
                                }
                                onCentroidChanged: if (carrying) root.moveDrag(tab.tabId, centroid.scenePosition)
                                // Only a grab taken away while still held is a cancelled pointer;
                                // a release lets go first, and what follows it is no cancel.
                                property bool holding: false
                                onGrabChanged: (transition, point) => {
                                    if (transition === PointerDevice.GrabExclusive)
                                        holding = true
                                    else if (transition === PointerDevice.UngrabExclusive)
                                        holding = false
                                    else if (transition === PointerDevice.CancelGrabExclusive && holding) {
                                        holding = false
                                        root.tabsState.pointerCancelled(tab.tabId)
                                    }
                                }
                            }
                        }

                        Row {
                            id: trailing
                            anchors { right: parent.right; rightMargin: 5; verticalCenter: parent.verticalCenter }
                            spacing: 0

                            Item {
                                visible: toolbarSlot.active
                                width: 12
                                height: tab.height
                                Rectangle { anchors.centerIn: parent; width: 0.75; height: parent.height - 16; color: Qt.alpha(root.foreground, 0.25) }
                            }
                            Loader {
                                id: toolbarSlot
                                active: tab.docksToolbar
                                visible: active
                                width: active ? 224 : 0
                                height: 36
                                sourceComponent: NativeMapTabToolbarTarget {
                                    objectName: "native-map-tab-toolbar-target"
                                    controller: root.mapToolbar
                                }
                            }
                            Item { width: 4; height: 1 }
                            WorkspaceBarButton {
                                objectName: "webview-tab-actions-" + tab.tabId
                                visible: tab.selected
                                width: 22
                                height: 26
                                iconName: "keyboard_arrow_down"
                                iconSize: 16
                                tooltip: "Tab actions"
                                foreground: Qt.alpha(root.foreground, 0.7)
                                onActivated: root.openTabMenu(tab.tabId, mapToItem(null, 0, height))
                            }
                            WorkspaceBarButton {
                                objectName: "webview-tab-close-" + tab.tabId
                                width: 26
                                height: 26
                                iconName: "close"
                                iconSize: 14
                                tooltip: "Close " + root.VN.isolated(tab.shownTitle)
                                foreground: Qt.alpha(root.foreground, 0.7)
                                onActivated: root.shell.requestCloseTab(tab.tabId)
                            }
                        }
                    }
                }

                // The row always spans the strip; in the title bar its free part moves the window.
                Item {
                    objectName: "webview-tab-filler"
                    implicitWidth: root.tabsState.fillerWidth
                    height: 38
                }
            }
        }

        DropArea {
            anchors.fill: parent
            keys: ["vantorel-workspace-tab"]
            onEntered: (drag) => { drag.accepted = root.tabsState.previewAt(drag.source.tabId, mapToItem(null, drag.x, drag.y)) }
            onPositionChanged: (drag) => { drag.accepted = root.tabsState.previewAt(drag.source.tabId, mapToItem(null, drag.x, drag.y)) }
            onExited: root.tabsState.clearPreview()
            onDropped: (drop) => {
                if (root.tabsState.dropAt(drop.source.tabId, mapToItem(null, drop.x, drop.y)))
                    drop.accept(Qt.MoveAction)
            }
        }

        // Where a carried tab would land: a tint over the strip and the insertion marker.
        Rectangle {
            objectName: "webview-tab-drop-preview"
            visible: root.tabsState.previewShown
            anchors.fill: parent
            color: Qt.alpha(root.VN.materialTheme.primary, 0.08)
            border.width: 1
            border.color: Qt.alpha(root.VN.materialTheme.primary, 0.35)
            Rectangle {
                objectName: "webview-tab-insertion-marker"
                anchors.left: parent.left
                anchors.leftMargin: root.tabsState.markerX
                y: root.integrated ? 7 : 4
                width: 3
                height: Math.max(0, parent.height - y - 4)
                radius: 2
                color: root.VN.materialTheme.primary
            }
        }
    }

    Row {
        id: controls
        anchors { left: stripBox.right; verticalCenter: parent.verticalCenter }
        spacing: 0

        WorkspaceBarButton {
            objectName: "workspace-new-tab"
            visible: root.tabsState.showNewTab
            iconName: "add"
            iconSize: 20
            tooltip: "New tab"
            foreground: root.foreground
            onActivated: {
                root.shell.focusPane(root.windowId, root.paneId)
                root.shell.newTab()
            }
        }
        Item { visible: root.tabsState.showNewTab; width: 8; height: 1 }
        // The saved-tabs menu and the reopen button.
        Row {
            objectName: "workspace-controls"
            visible: root.bar.showWorkspaceControls

            WorkspaceBarButton {
                id: savedTabsButton
                objectName: "workspace-saved-tabs"
                visible: root.tabsState.showSavedTabs
                iconName: "bookmarks"
                iconSize: 20
                tooltip: "Saved tabs"
                foreground: root.foreground
                highlighted: savedTabsMenu.opened
                onActivated: {
                    if (savedTabsMenu.opened) {
                        savedTabsMenu.close()
                        return
                    }
                    savedTabsMenu.entries = root.tabsState.savedTabsMenuEntries()
                    savedTabsMenu.open()
                }
                WebviewTabsMenu {
                    id: savedTabsMenu
                    // Hangs from the button, kept inside the bar's right end.
                    x: savedTabsButton.width - width
                    y: savedTabsButton.height
                    surfaceName: "saved-tabs-menu-surface"
                    entryPrefix: "saved-tabs-entry-"
                    toggledByParent: true
                    theme: root.menuTheme
                    frosted: root.menuFrosted
                    onChosen: (value) => root.tabsState.chooseMenuEntry(root.bar.selectedId, value)
                }
            }
            Item { visible: root.tabsState.showSavedTabs; width: 4; height: 1 }
            WorkspaceBarButton {
                objectName: "workspace-reopen-tab"
                visible: root.tabsState.showReopen
                enabled: root.bar.canReopenClosedTab
                iconName: "restore"
                iconSize: 20
                tooltip: "Reopen closed tab"
                foreground: root.foreground
                onActivated: root.shell.requestReopenClosedTab()
            }
        }
    }

    WebviewTabsMenu {
        id: tabMenu
        property string tabId: ""
        // Opens at the point, kept inside the window; bound, since the entries' column sizes
        // itself only at the next polish.
        property point anchorPoint
        readonly property point origin: root.tabsState.menuOrigin(anchorPoint, Qt.size(implicitWidth, implicitHeight),
                                                                  Qt.size(parent ? parent.width : 0, parent ? parent.height : 0))
        x: origin.x
        y: origin.y
        parent: Overlay.overlay
        surfaceName: "webview-tab-menu-surface"
        theme: root.menuTheme
        frosted: false
        onChosen: (value) => root.tabsState.chooseMenuEntry(tabId, value)
    }

    // What follows the pointer while a tab is carried; the drop targets read its tabId.
    Rectangle {
        id: feedback
        objectName: "webview-tab-drag-feedback"
        property string tabId: ""
        property string shownTitle: ""
        property string sessionLabel: ""
        property color sessionColour: "transparent"
        property string icon: ""
        visible: Drag.active
        width: 210
        height: 44
        radius: 8
        z: 1000
        color: root.color
        border.width: 1
        border.color: Qt.alpha(root.foreground, 0.12)
        Drag.keys: ["vantorel-workspace-tab"]
        Drag.hotSpot: Qt.point(0, 0)
        Drag.supportedActions: Qt.MoveAction

        VNIcon {
            id: feedbackIcon
            anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
            name: feedback.icon !== "" ? feedback.icon : "public"
            size: 16
            color: feedback.sessionColour
        }
        Column {
            anchors { left: feedbackIcon.right; leftMargin: 8; right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            Text {
                width: parent.width
                text: feedback.shownTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 12
                color: root.foreground
            }
            Text {
                width: parent.width
                text: feedback.sessionLabel
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 10
                color: feedback.sessionColour
            }
        }
    }

    function startDrag(tab, scenePoint) {
        const layer = root.Window.contentItem
        feedback.parent = layer
        const at = layer.mapFromItem(null, scenePoint.x, scenePoint.y)
        feedback.x = at.x
        feedback.y = at.y
        feedback.tabId = tab.tabId
        feedback.shownTitle = tab.shownTitle
        feedback.sessionLabel = tab.sessionLabel
        feedback.sessionColour = tab.sessionColour
        feedback.icon = tab.iconName
        tabsState.dragStarted(tab.tabId)
        feedback.Drag.active = true
    }
    function moveDrag(tabId, scenePoint) {
        const at = feedback.parent.mapFromItem(null, scenePoint.x, scenePoint.y)
        feedback.x = at.x
        feedback.y = at.y
        tabsState.dragMoved(tabId, scenePoint)
    }
    function finishDrag(tabId, scenePoint) {
        tabsState.pointerUp(tabId, scenePoint)
        let accepted = false
        if (tabsState.isCancelled(tabId))
            feedback.Drag.cancel()
        else
            accepted = feedback.Drag.drop() !== Qt.IgnoreAction
        feedback.Drag.active = false
        feedback.parent = root
        tabsState.dragEnded(tabId, scenePoint, accepted)
    }

    Connections {
        target: root.tabsState
        function onDragStartedFor(tabId) { if (root.shell) root.shell.tabDragStarted(tabId) }
        function onDragEndedFor(tabId, position, accepted) { if (root.shell) root.shell.tabDragEnded(tabId, position, accepted) }
        function onDragCancelledFor(tabId) { if (root.shell) root.shell.tabDragCancelled() }
    }
}
