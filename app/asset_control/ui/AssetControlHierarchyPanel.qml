import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The hierarchy panel: its header with the filter menu and the collapse button, the search field
// and the presentation in force (tree, columns, drill-down list or categories). Every row comes
// from the hierarchy state; a tap hands the node or category back to it.
Item {
    id: pane

    required property AssetControlTabItem tab

    objectName: "asset-control-hierarchy-panel"
    implicitWidth: 280

    AssetControlHierarchyState {
        id: hierarchy
        workspace: pane.tab.workspace
    }
    AssetControlHierarchyInk {
        id: ink
        host: pane
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 8
            Layout.topMargin: 8
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: "HIERARCHY"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: pane.VN.mutedOnCard
                font.pixelSize: 11
                font.letterSpacing: 1
                font.weight: Font.DemiBold
            }
            AssetControlFilterMenu {
                tab: pane.tab
            }
            AssetControlIconButton {
                objectName: "asset-control-hide-hierarchy"
                iconName: "keyboard_double_arrow_left"
                iconColour: pane.VN.mutedOnCard
                tip: "Collapse hierarchy"
                onClicked: hierarchy.collapse()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 4
            implicitHeight: 1
            color: pane.VN.border
        }
        TextField {
            id: search
            objectName: "asset-control-hierarchy-search"
            Layout.fillWidth: true
            Layout.margins: 12
            maximumLength: 80
            text: hierarchy.searchText
            placeholderText: hierarchy.searchHint
            placeholderTextColor: ink.hint
            color: pane.VN.ink
            font.pixelSize: 14
            leftPadding: 36
            rightPadding: clear.visible ? 34 : 12
            topPadding: 8
            bottomPadding: 8
            selectByMouse: true
            background: Rectangle {
                radius: 10
                color: ink.field
            }
            onTextEdited: hierarchy.searchText = text
            VNIcon {
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 18
                color: pane.VN.mutedOnCard
            }
            AssetControlIconButton {
                id: clear
                objectName: "asset-control-hierarchy-search-clear"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: search.text !== ""
                iconName: "close"
                iconSize: 16
                iconColour: pane.VN.mutedOnCard
                tip: "Clear hierarchy search"
                onClicked: hierarchy.searchText = ""
            }
        }
        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: hierarchy.mode === "columns" ? columnsView
                           : hierarchy.mode === "list" ? drillView
                           : hierarchy.mode === "categories" ? categoriesView : treeView
        }
    }

    // A row of the tree: indent by kind, the chevron, the type icon, the label and its line.
    component TreeRow: AbstractButton {
        id: row

        property string nodeKey
        property string type
        property string label
        property string subtitle
        property int level: 0
        property bool expandable: false
        property bool open: false
        property bool held: false
        property bool selected: false

        objectName: "asset-control-scope-" + nodeKey
        height: 40
        hoverEnabled: true
        Accessible.name: label
        ToolTip.text: label
        ToolTip.visible: hovered
        ToolTip.delay: 700
        onClicked: hierarchy.chooseScope(nodeKey)
        background: Rectangle {
            radius: 8
            color: row.selected ? ink.tint : row.hovered ? Qt.alpha(pane.VN.ink, 0.05) : "transparent"
            Behavior on color { ColorAnimation { duration: AssetControlMotion.ms(200) } }
        }
        contentItem: RowLayout {
            spacing: 0
            Item { implicitWidth: row.level * 16 + 2 }
            Item {
                implicitWidth: 28
                implicitHeight: 40
                AssetControlIconButton {
                    objectName: "asset-control-expand-" + row.nodeKey
                    anchors.fill: parent
                    visible: row.expandable
                    enabled: !row.held
                    // Held open by the search: shown open, not dimmed, does nothing.
                    opacity: 1
                    iconName: "chevron_right"
                    iconColour: pane.VN.mutedOnCard
                    iconRotation: row.open ? 90 : 0
                    tip: (row.open ? "Collapse " : "Expand ") + row.label
                    onClicked: hierarchy.toggleExpanded(row.nodeKey)
                }
            }
            VNIcon {
                name: ink.typeIcon(row.type)
                size: 17
                color: row.selected ? ink.link : pane.VN.mutedOnCard
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                spacing: 0
                Text {
                    id: labelText
                    Layout.fillWidth: true
                    text: row.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: row.selected ? ink.link : pane.VN.ink
                    font.pixelSize: 14
                    font.weight: row.selected ? Font.DemiBold : Font.Normal
                }
                Text {
                    Layout.fillWidth: true
                    visible: row.subtitle !== ""
                    text: row.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: row.selected ? pane.VN.ink : pane.VN.mutedOnCard
                    font.pixelSize: 11
                }
            }
        }
    }

    // A row of the columns and drill-down presentations.
    component ListRow: AbstractButton {
        id: row

        property string nodeKey
        property string type
        property string label
        property string totals
        property bool onPath: false
        property bool opens: false
        property bool selected: false
        readonly property color labelColour: selected ? "white" : onPath ? ink.link : pane.VN.ink

        objectName: "asset-control-scope-" + nodeKey
        height: totals !== "" ? 48 : 40
        hoverEnabled: true
        leftPadding: 8
        rightPadding: 4
        Accessible.name: label
        ToolTip.text: label
        ToolTip.visible: hovered
        ToolTip.delay: 700
        onClicked: hierarchy.chooseScope(nodeKey)
        background: Rectangle {
            radius: 8
            color: row.selected ? pane.VN.brand : row.onPath ? ink.tint
                 : row.hovered ? Qt.alpha(pane.VN.ink, 0.05) : "transparent"
            Behavior on color { ColorAnimation { duration: AssetControlMotion.ms(200) } }
        }
        contentItem: RowLayout {
            spacing: 8
            VNIcon {
                name: ink.typeIcon(row.type)
                size: 17
                color: row.selected ? "white" : pane.VN.mutedOnCard
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Text {
                    id: labelText
                    Layout.fillWidth: true
                    text: row.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: row.labelColour
                    font.pixelSize: 14
                    font.weight: row.selected || row.onPath ? Font.DemiBold : Font.Normal
                }
                Text {
                    Layout.fillWidth: true
                    visible: row.totals !== ""
                    text: row.totals
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: row.selected ? Qt.rgba(1, 1, 1, 0.7) : row.onPath ? pane.VN.ink : pane.VN.mutedOnCard
                    font.pixelSize: 11
                }
            }
            VNIcon {
                visible: row.opens
                name: "chevron_right"
                size: 18
                color: row.selected ? "white" : pane.VN.mutedOnCard
            }
        }
    }

    // A category filter row.
    component CategoryRow: AbstractButton {
        id: row

        property string categoryId
        property string label
        property string count
        property bool selected: false

        objectName: "asset-control-category-" + categoryId
        height: 32
        hoverEnabled: true
        leftPadding: 10
        rightPadding: 10
        Accessible.name: label
        onClicked: hierarchy.chooseCategory(categoryId)
        background: Rectangle {
            radius: 7
            color: row.selected ? ink.tint : row.hovered ? Qt.alpha(pane.VN.ink, 0.05) : "transparent"
            Behavior on color { ColorAnimation { duration: AssetControlMotion.ms(200) } }
        }
        contentItem: RowLayout {
            spacing: 8
            VNIcon {
                name: "category"
                size: 15
                color: pane.VN.mutedOnCard
            }
            Text {
                Layout.fillWidth: true
                text: row.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: row.selected ? ink.link : pane.VN.ink
                font.pixelSize: 12
            }
            Text {
                visible: row.count !== ""
                text: row.count
                textFormat: Text.PlainText
                color: pane.VN.mutedOnCard
                font.pixelSize: 10
            }
        }
    }

    component Note: Text {
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: pane.VN.mutedOnCard
        font.pixelSize: pane.VN.small.pixelSize
        lineHeight: 1.3
    }

    Component {
        id: treeView
        ColumnLayout {
            spacing: 0
            TreeRow {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                nodeKey: "all"
                type: "all"
                label: "All assets"
                subtitle: hierarchy.allSubtitle
                selected: hierarchy.allSelected
            }
            ListView {
                id: tree
                objectName: "asset-control-hierarchy"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                bottomMargin: 18
                boundsBehavior: Flickable.StopAtBounds
                model: hierarchy.treeRows
                ScrollBar.vertical: ScrollBar {}
                delegate: Item {
                    id: slot
                    required property string key
                    required property string type
                    required property string label
                    required property string subtitle
                    required property int level
                    required property bool expandable
                    required property bool open
                    required property bool held
                    required property bool selected
                    required property int growIndex
                    required property string growToken
                    property real risen: 1

                    width: ListView.view.width
                    height: 40
                    TreeRow {
                        x: 8
                        y: (1 - slot.risen) * 10
                        width: slot.width - 16
                        opacity: slot.risen
                        nodeKey: slot.key
                        type: slot.type
                        label: slot.label
                        subtitle: slot.subtitle
                        level: slot.level
                        expandable: slot.expandable
                        open: slot.open
                        held: slot.held
                        selected: slot.selected
                    }
                    // The children of the node expanded last rise in one after another, once.
                    SequentialAnimation {
                        id: grow
                        PauseAnimation { duration: Math.min(10, Math.max(0, slot.growIndex)) * 35 }
                        NumberAnimation {
                            target: slot
                            property: "risen"
                            from: 0
                            to: 1
                            duration: 260
                            easing.type: Easing.OutCubic
                        }
                    }
                    Component.onCompleted: {
                        if (slot.growIndex >= 0 && hierarchy.claimGrow(slot.growToken) && !AssetControlMotion.reduced) {
                            slot.risen = 0
                            grow.start()
                        }
                    }
                }
                footer: ColumnLayout {
                    width: ListView.view.width
                    spacing: 0
                    Note {
                        objectName: "asset-control-hierarchy-no-match"
                        Layout.fillWidth: true
                        Layout.margins: 16
                        visible: hierarchy.treeEmptyText !== ""
                        text: hierarchy.treeEmptyText
                    }
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: 28
                        visible: hierarchy.categoriesOffered
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            x: 16
                            width: parent.width - 32
                            height: 1
                            color: pane.VN.border
                        }
                    }
                    AbstractButton {
                        id: toggle
                        objectName: "asset-control-categories-toggle"
                        Layout.fillWidth: true
                        Layout.leftMargin: 8
                        Layout.rightMargin: 8
                        visible: hierarchy.categoriesOffered
                        height: 36
                        leftPadding: 8
                        Accessible.name: "Matching categories"
                        onClicked: hierarchy.toggleCategories()
                        background: Rectangle {
                            radius: 8
                            color: toggle.hovered ? Qt.alpha(pane.VN.ink, 0.05) : "transparent"
                        }
                        contentItem: RowLayout {
                            spacing: 6
                            VNIcon {
                                name: hierarchy.categoriesOpen ? "expand_more" : "chevron_right"
                                size: 18
                                color: pane.VN.mutedOnCard
                            }
                            Text {
                                Layout.fillWidth: true
                                text: "MATCHING CATEGORIES"
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: pane.VN.mutedOnCard
                                font.pixelSize: 10
                                font.letterSpacing: 0.7
                                font.weight: Font.DemiBold
                            }
                            VNIcon {
                                objectName: "asset-control-category-filter-applied"
                                visible: hierarchy.categoryFiltered
                                name: "filter_alt"
                                size: 15
                                color: ink.link
                                Accessible.ignored: false
                                Accessible.name: "Category filter applied"
                            }
                        }
                    }
                    Repeater {
                        model: hierarchy.treeCategories
                        delegate: CategoryRow {
                            required property string key
                            required count
                            required selected
                            required label
                            Layout.fillWidth: true
                            Layout.leftMargin: 8
                            Layout.rightMargin: 8
                            categoryId: key
                        }
                    }
                }
            }
        }
    }

    Component {
        id: columnsView
        ListView {
            id: strip
            objectName: "asset-control-hierarchy-columns"
            readonly property real columnWidth: hierarchy.columnWidth(width)
            orientation: ListView.Horizontal
            clip: true
            leftMargin: 12
            rightMargin: 12
            bottomMargin: 12
            spacing: 8
            boundsBehavior: Flickable.StopAtBounds
            model: hierarchy.columns
            ScrollBar.horizontal: ScrollBar {}
            // A new column comes into view: the strip slides to its end.
            onCountChanged: Qt.callLater(function() {
                if (strip.visible && strip.contentWidth > strip.width)
                    slide.restart()
            })
            NumberAnimation {
                id: slide
                target: strip
                property: "contentX"
                to: Math.max(-strip.leftMargin, strip.originX + strip.contentWidth - strip.width + strip.rightMargin)
                duration: AssetControlMotion.ms(220)
                easing.type: Easing.OutCubic
            }
            delegate: Rectangle {
                id: column
                required property string key
                required property string header
                required property QtObject rows
                objectName: "asset-control-hierarchy-" + key
                width: strip.columnWidth
                height: ListView.view.height - 12
                radius: 10
                color: "transparent"
                border.color: ink.separator
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 1
                    spacing: 0
                    Text {
                        Layout.fillWidth: true
                        Layout.margins: 10
                        text: column.header
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: pane.VN.mutedOnCard
                        font.pixelSize: 11
                        font.letterSpacing: 0.8
                        font.weight: Font.DemiBold
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: ink.separator
                    }
                    ListView {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        topMargin: 4
                        bottomMargin: 4
                        boundsBehavior: Flickable.StopAtBounds
                        model: column.rows
                        delegate: ListRow {
                            required property string key
                            required totals
                            required onPath
                            required opens
                            required selected
                            required label
                            required type
                            x: 4
                            width: ListView.view.width - 8
                            nodeKey: key
                        }
                    }
                }
            }
        }
    }

    Component {
        id: drillView
        ListView {
            objectName: "asset-control-hierarchy-list"
            clip: true
            bottomMargin: 18
            boundsBehavior: Flickable.StopAtBounds
            model: hierarchy.drillRows
            ScrollBar.vertical: ScrollBar {}
            header: ColumnLayout {
                width: ListView.view.width
                spacing: 0
                Flow {
                    Layout.fillWidth: true
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.bottomMargin: 6
                    spacing: 2
                    Repeater {
                        model: hierarchy.drillCrumbs
                        delegate: Row {
                            required property string key
                            required property string label
                            required property int index
                            spacing: 2
                            VNIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: index > 0
                                name: "chevron_right"
                                size: 15
                                color: pane.VN.mutedOnCard
                            }
                            AbstractButton {
                                id: crumb
                                objectName: "asset-control-drill-crumb-" + key
                                padding: 3
                                Accessible.name: label
                                onClicked: hierarchy.chooseScope(key)
                                background: Rectangle {
                                    radius: 4
                                    color: crumb.down ? ink.tint : "transparent"
                                }
                                contentItem: Text {
                                    text: label
                                    textFormat: Text.PlainText
                                    color: ink.link
                                    font.pixelSize: 13
                                }
                            }
                        }
                    }
                }
                ListRow {
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    nodeKey: "all"
                    type: "all"
                    label: "All assets"
                    selected: hierarchy.allSelected
                }
                Note {
                    objectName: "asset-control-hierarchy-list-empty"
                    Layout.fillWidth: true
                    Layout.margins: 16
                    visible: hierarchy.drillEmptyText !== ""
                    text: hierarchy.drillEmptyText
                }
            }
            delegate: ListRow {
                required property string key
                required totals
                required onPath
                required opens
                required selected
                required label
                required type
                x: 8
                width: ListView.view.width - 16
                nodeKey: key
            }
        }
    }

    Component {
        id: categoriesView
        ListView {
            objectName: "asset-control-hierarchy-categories"
            clip: true
            bottomMargin: 18
            boundsBehavior: Flickable.StopAtBounds
            model: hierarchy.categoryRows
            ScrollBar.vertical: ScrollBar {}
            delegate: CategoryRow {
                required property string key
                required count
                required selected
                required label
                x: 8
                width: ListView.view.width - 16
                categoryId: key
            }
            footer: Note {
                objectName: "asset-control-categories-note"
                width: ListView.view.width - 32
                x: 16
                topPadding: 8
                visible: hierarchy.categoriesNote !== ""
                text: hierarchy.categoriesNote
            }
        }
    }
}
