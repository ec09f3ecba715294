import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapDetails

// The tabbed inspector of one asset: the caller's header, a strip of tabs and the selected tab's
// page. Pages once opened stay built (hidden) while another tab shows; tabs never opened have no
// page. With room (no outer scroll and at least 240 high) the header sits above the strip and the
// pages scroll below it; otherwise everything scrolls as one with the strip pinned at the top.
Item {
    id: inspector

    required property NativeAssetInspectorState inspectorState
    property Component header
    // Shown first, above the header (a sheet's grab handle and expand control).
    property Component topItem
    // Built with `tabName` set for every visited tab.
    property Component page
    property bool large: false
    property bool compact: true
    property bool scrollAsOne: false
    property real bottomPadding: 20
    property real headerMaxHeight: 220
    property color accentColour: inspector.VN.accent
    property real textScale: 1

    objectName: "asset-inspector"

    readonly property bool split: inspectorState.splitLayout(scrollAsOne, height)
    readonly property real stripHeight: inspectorState.stripHeight(large, compact, 14, textScale)
    readonly property real padding: compact ? 8 : 12

    // The strip of tabs; a row that scrolls sideways when they do not fit.
    component TabStrip: Rectangle {
        height: inspector.stripHeight
        color: inspector.VN.surface
        ListView {
            id: strip
            objectName: "asset-inspector-strip"
            anchors.fill: parent
            orientation: ListView.Horizontal
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: inspector.inspectorState.tabs
            delegate: ToolButton {
                id: tabButton
                required property var modelData
                required property int index
                objectName: "asset-inspector-" + modelData.name
                height: strip.height
                width: Math.min(strip.width, Math.max(72, implicitWidth))
                checkable: false
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label
                Accessible.selected: modelData.selected
                background: Rectangle {
                    radius: 8
                    color: inspector.accentColour
                    opacity: tabButton.modelData.selected ? 0.14 : 0
                }
                contentItem: Text {
                    text: tabButton.modelData.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 14 * inspector.textScale
                    // The chosen tab shows by its fill and weight; the accent on that fill reads 3.6:1.
                    color: inspector.VN.ink
                    font.weight: tabButton.modelData.selected ? Font.DemiBold : Font.Normal
                }
                onClicked: {
                    // Taken now: the delegate is made afresh when the tabs change.
                    const view = strip
                    const at = index
                    inspector.inspectorState.select(modelData.name)
                    Qt.callLater(() => view.positionViewAtIndex(at, ListView.Center))
                }
            }
        }
    }

    // Every visited page, keyed by its tab; only the selected one is shown.
    component Pages: Item {
        id: pages
        // The layout these pages belong to; the other layout's pages are not built.
        required property bool forSplit
        implicitHeight: childrenRect.height
        Repeater {
            model: ["overview", "bluetooth", "activity", "insights", "cameras"]
            delegate: Loader {
                required property string modelData
                readonly property bool shown: inspector.inspectorState.selected === modelData
                objectName: "asset-inspector-page-" + modelData
                width: parent.width
                active: {
                    inspector.inspectorState.tabs // re-read on every change of the tabs
                    return inspector.split === pages.forSplit && inspector.inspectorState.isVisited(modelData)
                }
                visible: shown
                height: shown && item ? item.implicitHeight : 0
                sourceComponent: inspector.page
                onLoaded: item.tabName = modelData
            }
        }
    }

    // Split: header above, then the strip, a divider and the pages scrolling below.
    ColumnLayout {
        visible: inspector.split
        anchors.fill: parent
        spacing: 0

        Loader {
            Layout.fillWidth: true
            active: inspector.topItem !== null
            sourceComponent: inspector.topItem
        }
        Flickable {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(headerBox.implicitHeight,
                                             inspector.inspectorState.headerLimit(inspector.height, inspector.stripHeight,
                                                                                  inspector.headerMaxHeight))
            contentHeight: headerBox.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Item {
                id: headerBox
                width: parent.width
                implicitHeight: headerLoader.implicitHeight + 2 * inspector.padding
                Loader {
                    id: headerLoader
                    active: inspector.split
                    x: inspector.padding
                    y: inspector.padding
                    width: parent.width - 2 * inspector.padding
                    sourceComponent: inspector.header
                }
            }
        }
        TabStrip { Layout.fillWidth: true }
        Rectangle { Layout.fillWidth: true; height: 1; color: inspector.VN.border }
        Flickable {
            objectName: "asset-inspector-pages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: splitPages.implicitHeight + 12 + inspector.bottomPadding
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Pages {
                id: splitPages
                forSplit: true
                x: inspector.padding
                y: 12
                width: parent.width - 2 * inspector.padding
            }
        }
    }

    // Single scroll: one scroll view with the strip pinned at its top.
    Flickable {
        id: single
        visible: !inspector.split
        anchors.fill: parent
        contentHeight: singleColumn.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ColumnLayout {
            id: singleColumn
            width: single.width
            spacing: 0
            Loader {
                Layout.fillWidth: true
                active: inspector.topItem !== null && !inspector.split
                sourceComponent: inspector.topItem
            }
            Item {
                Layout.fillWidth: true
                implicitHeight: singleHeader.implicitHeight + 2 * inspector.padding
                Loader {
                    id: singleHeader
                    active: !inspector.split
                    x: inspector.padding
                    y: inspector.padding
                    width: parent.width - 2 * inspector.padding
                    sourceComponent: inspector.header
                }
            }
            Item {
                id: stripSlot
                Layout.fillWidth: true
                implicitHeight: inspector.stripHeight
            }
            Item {
                Layout.fillWidth: true
                implicitHeight: singlePages.implicitHeight + 12 + inspector.bottomPadding
                Pages {
                    id: singlePages
                    forSplit: false
                    x: inspector.padding
                    y: 12
                    width: parent.width - 2 * inspector.padding
                }
            }
        }
        // Pinned: it follows its slot until the slot scrolls past the top.
        TabStrip {
            width: single.width
            y: Math.max(stripSlot.y, single.contentY)
            z: 1
        }
    }
}
