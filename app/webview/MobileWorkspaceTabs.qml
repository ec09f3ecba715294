import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// The tab switcher sheet of narrow layouts over its MobileWorkspaceTabsState: header, search,
// the action block and one card per matching tab. Every decision is the state's.
Rectangle {
    id: sheet

    property QtObject switcher: null
    property real keyboardInset: 0
    property real textScale: 1
    readonly property color ink: "#1c252c"
    readonly property bool compact: switcher ? switcher.compact : false

    color: "#f5f7f9"

    function reportViewport() {
        if (switcher)
            switcher.setViewport(width, height, keyboardInset, textScale, measure.implicitWidth)
    }
    onWidthChanged: reportViewport()
    onHeightChanged: reportViewport()
    onSwitcherChanged: reportViewport()
    Component.onCompleted: reportViewport()

    // The widest action label, for the block's columns.
    Column {
        id: measure
        visible: false
        onImplicitWidthChanged: sheet.reportViewport()
        Repeater {
            model: sheet.switcher ? sheet.switcher.actions : []
            Text {
                required property var modelData
                text: modelData.label
                textFormat: Text.PlainText
                font.pixelSize: 14 * sheet.textScale
                font.weight: Font.Medium
            }
        }
    }

    Column {
        id: top
        x: 16
        y: 12
        width: sheet.width - 32
        spacing: 8

        Item {
            objectName: "mobile-tabs-header"
            visible: !sheet.compact
            width: parent.width
            height: 48
            Text {
                anchors { left: parent.left; right: newButton.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                text: sheet.switcher ? sheet.switcher.headerText : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: sheet.ink
                font.pixelSize: 22
            }
            Rectangle {
                id: newButton
                objectName: "mobile-tabs-new"
                anchors { right: closeButton.left; rightMargin: 4; verticalCenter: parent.verticalCenter }
                width: newLabel.implicitWidth + 32
                height: 40
                radius: 20
                color: sheet.VN.brandAccent
                opacity: sheet.switcher && !sheet.switcher.busy ? 1 : 0.5
                Text {
                    id: newLabel
                    anchors.centerIn: parent
                    text: "New tab"
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 14
                    font.weight: Font.Medium
                }
                TapHandler { onTapped: sheet.switcher.newTab() }
            }
            WorkspaceBarButton {
                id: closeButton
                objectName: "mobile-tabs-close"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                iconName: "close"
                tooltip: "Close tab switcher"
                foreground: sheet.ink
                onActivated: sheet.switcher.dismiss()
            }
        }

        Rectangle {
            width: parent.width
            height: sheet.compact ? 40 : 48
            radius: 12
            color: "white"
            border.width: 1
            border.color: "#d5dce2"
            VNIcon {
                id: searchIcon
                anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                name: "search"
                size: 20
                color: Qt.alpha(sheet.ink, 0.6)
            }
            TextField {
                objectName: "mobile-tabs-search"
                anchors { left: searchIcon.right; leftMargin: 4; right: compactClose.visible ? compactClose.left : parent.right
                          rightMargin: 4; verticalCenter: parent.verticalCenter }
                placeholderText: "Search tabs or users"
                background: Item {}
                color: sheet.ink
                onTextEdited: sheet.switcher.query = text
            }
            WorkspaceBarButton {
                id: compactClose
                objectName: "mobile-tabs-close-compact"
                visible: sheet.compact
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                iconName: "close"
                tooltip: "Close tab switcher"
                foreground: sheet.ink
                onActivated: sheet.switcher.dismiss()
            }
        }
    }

    ListView {
        id: list
        objectName: "mobile-tabs-list"
        anchors { left: parent.left; right: parent.right; top: top.bottom; topMargin: 8; bottom: parent.bottom
                  leftMargin: 16; rightMargin: 16; bottomMargin: 12 + Math.min(sheet.keyboardInset, Math.max(0, sheet.height - 120)) }
        clip: true
        spacing: 8
        boundsBehavior: Flickable.DragOverBounds
        model: sheet.switcher ? sheet.switcher.cards : []

        header: Flow {
            id: block
            width: list.width
            spacing: 8
            bottomPadding: 12
            readonly property int columns: sheet.switcher ? sheet.switcher.actionColumns : 1
            Repeater {
                model: sheet.switcher ? sheet.switcher.actions : []
                Rectangle {
                    id: action
                    required property var modelData
                    objectName: modelData.key
                    enabled: modelData.enabled
                    width: (block.width - (block.columns - 1) * 8) / block.columns
                    height: Math.max(48, actionLabel.implicitHeight + 24)
                    radius: 12
                    color: "transparent"
                    border.width: 1
                    border.color: Qt.alpha(sheet.ink, enabled ? 0.3 : 0.12)
                    Accessible.name: modelData.tooltip
                    Accessible.role: Accessible.Button
                    VNIcon {
                        id: actionIcon
                        anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                        name: action.modelData.icon
                        size: 20
                        color: Qt.alpha(sheet.ink, action.enabled ? 1 : 0.38)
                    }
                    Text {
                        id: actionLabel
                        anchors { left: actionIcon.right; leftMargin: 8; right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                        text: action.modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Qt.alpha(sheet.ink, action.enabled ? 1 : 0.38)
                        font.pixelSize: 14 * sheet.textScale
                        font.weight: Font.Medium
                    }
                    TapHandler { onTapped: sheet.switcher.runAction(action.modelData.key) }
                }
            }
        }

        delegate: Rectangle {
            id: card
            required property var modelData
            objectName: "mobile-tab-" + modelData.id
            width: list.width
            height: cardColumn.implicitHeight + 24
            radius: 12
            color: modelData.selected ? Qt.alpha(sheet.VN.brandAccent, 0.12) : "white"
            border.width: modelData.selected ? 1.5 : 1
            border.color: modelData.selected ? sheet.VN.brandAccent : "#e1e6ea"

            TapHandler { onTapped: sheet.switcher.chooseTab(card.modelData.id) }

            Column {
                id: cardColumn
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 4
                Item {
                    width: parent.width
                    height: Math.max(40, texts.implicitHeight)
                    VNIcon {
                        id: cardIcon
                        anchors { left: parent.left; top: parent.top; topMargin: 2 }
                        name: card.modelData.icon
                        size: 20
                        color: card.modelData.colour
                    }
                    Column {
                        id: texts
                        anchors { left: cardIcon.right; leftMargin: 12; right: cardButtons.left; rightMargin: 8; top: parent.top }
                        Text {
                            width: parent.width
                            text: card.modelData.title
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            color: sheet.ink
                            font.pixelSize: 15
                            font.weight: Font.Medium
                        }
                        Text {
                            width: parent.width
                            text: card.modelData.subtitle
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            color: Qt.alpha(sheet.ink, 0.65)
                            font.pixelSize: 12
                        }
                    }
                    Row {
                        id: cardButtons
                        anchors { right: parent.right; top: parent.top }
                        WorkspaceBarButton {
                            id: rowActions
                            objectName: "mobile-tab-actions-" + card.modelData.id
                            visible: sheet.switcher && sheet.switcher.cardsHaveActions && !sheet.switcher.narrow
                            iconName: "more_vert"
                            tooltip: "Tab actions"
                            foreground: sheet.ink
                            onActivated: paneMenu.openFrom(rowActions)
                        }
                        WorkspaceBarButton {
                            objectName: "mobile-tab-close-" + card.modelData.id
                            iconName: "close"
                            tooltip: "Close " + sheet.VN.isolated(card.modelData.title)
                            foreground: sheet.ink
                            onActivated: sheet.switcher.closeCard(card.modelData.id)
                        }
                    }
                }
                Item {
                    visible: sheet.switcher && sheet.switcher.cardsHaveActions && sheet.switcher.narrow
                    width: parent.width
                    height: visible ? 40 : 0
                    Rectangle {
                        id: labelledActions
                        objectName: "mobile-tab-pane-options-" + card.modelData.id
                        anchors.right: parent.right
                        width: optionsRow.implicitWidth + 24
                        height: 40
                        radius: 20
                        color: "transparent"
                        border.width: 1
                        border.color: Qt.alpha(sheet.ink, 0.3)
                        Row {
                            id: optionsRow
                            anchors.centerIn: parent
                            spacing: 8
                            VNIcon { name: "view_column"; size: 20; color: sheet.ink; anchors.verticalCenter: parent.verticalCenter }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Pane options"
                                textFormat: Text.PlainText
                                color: sheet.ink
                                font.pixelSize: 14
                            }
                            VNIcon { name: "expand_more"; size: 20; color: sheet.ink; anchors.verticalCenter: parent.verticalCenter }
                        }
                        TapHandler { onTapped: paneMenu.openFrom(labelledActions) }
                    }
                }
            }

            WebviewTabsMenu {
                id: paneMenu
                surfaceName: "mobile-tab-pane-menu-" + card.modelData.id
                entryPrefix: "mobile-tab-pane-"
                function openFrom(item) {
                    entries = sheet.switcher.paneActions()
                    const p = item.mapToItem(card, 0, item.height)
                    x = Math.min(p.x, card.width - width)
                    y = p.y
                    open()
                }
                onChosen: (value) => sheet.switcher.runTabAction(card.modelData.id, value)
            }
        }
    }

    Text {
        objectName: "mobile-tabs-empty"
        visible: sheet.switcher && sheet.switcher.emptyText !== ""
        anchors { left: list.left; right: list.right; top: list.top; topMargin: list.headerItem ? list.headerItem.height : 0; bottom: list.bottom }
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: sheet.switcher ? sheet.switcher.emptyText : ""
        textFormat: Text.PlainText
        color: Qt.alpha(sheet.ink, 0.6)
        font.pixelSize: 15
    }
}
