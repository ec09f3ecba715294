import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// One row of the menu drawer: an accordion header, a link (with its icon tile, caption and
// badge), an app with sub-pages and its expand button, a sub-list heading or a sub-page.
Item {
    id: row

    required property int index
    required property string kind
    required property string key
    required property string title
    required property string caption
    required property string icon
    required property color accent
    required property color tint
    required property string badge
    required property bool current
    required property bool subActive
    required property bool overview
    required property bool expanded
    required property string count
    required property bool divider
    property QtObject colours: null

    signal chosen(int row)
    signal groupToggled(string id)
    signal appToggled(string id)

    readonly property bool indented: kind === "subpage" || kind === "heading"

    objectName: "desktop-native-sidebar-row-" + key
    implicitHeight: kind === "group" ? 44 : kind === "heading" ? 28 : kind === "subpage" ? 34
                  : Math.max(48, titleText.implicitHeight + (captionText.visible ? captionText.implicitHeight : 0) + 16)

    Rectangle {
        visible: row.divider
        width: parent.width
        height: 1
        color: row.colours.hairline
    }
    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: row.indented ? 30 : 0
        visible: row.current || hover.hovered
        color: row.current ? (row.kind === "subpage" ? row.colours.subpageFill : row.colours.currentFill)
                           : Qt.rgba(0.5, 0.5, 0.5, 0.08)
    }
    Rectangle {
        objectName: row.objectName + "-marker"
        visible: row.current
        x: row.indented ? 30 : 0
        width: 3
        height: parent.height
        color: row.colours.marker
    }
    // The guide line of a sub-list.
    Rectangle {
        visible: row.indented
        x: 30
        width: 1
        height: parent.height
        color: row.colours.hairline
    }

    Row {
        id: content
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
        anchors.leftMargin: row.indented ? 42 : 14
        anchors.rightMargin: row.kind === "app" ? 44 : 12
        spacing: 10

        // Accordion mark: a star for the favourites, a dot with a halo for a group.
        Item {
            visible: row.kind === "group"
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            VNIcon { anchors.centerIn: parent; visible: row.icon !== ""; name: row.icon || "star_outline"; size: 16; color: row.accent }
            Rectangle {
                anchors.centerIn: parent
                visible: row.icon === ""
                width: 14; height: 14; radius: 7
                color: row.tint
                Rectangle { anchors.centerIn: parent; width: 8; height: 8; radius: 4; color: row.accent }
            }
        }
        Rectangle {
            visible: row.kind === "link" || row.kind === "app"
            width: 30; height: 30; radius: 8
            color: row.tint
            anchors.verticalCenter: parent.verticalCenter
            VNIcon { anchors.centerIn: parent; name: row.icon; size: 16; color: row.accent }
        }
        VNIcon {
            visible: row.kind === "subpage"
            name: row.icon
            size: 16
            color: row.current ? row.colours.currentText : row.colours.secondaryText
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            width: content.width - x - (badgePill.visible ? badgePill.width + 10 : 0) - (countText.visible ? countText.width + 34 : 34)
            anchors.verticalCenter: parent.verticalCenter
            Text {
                id: titleText
                width: parent.width
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: row.kind === "link" ? 2 : 1
                wrapMode: row.kind === "link" ? Text.Wrap : Text.NoWrap
                color: row.current ? row.colours.currentText
                     : row.kind === "group" || row.kind === "heading" ? row.colours.secondaryText
                     : row.overview && !row.colours.dark ? row.accent : row.colours.primaryText
                font.pixelSize: row.kind === "group" || row.kind === "heading" ? 11 : 13
                font.weight: row.kind === "group" || row.kind === "heading" ? Font.Bold
                           : row.current || row.subActive || row.overview ? Font.DemiBold
                           : row.kind === "subpage" ? Font.Normal : Font.Medium
                font.capitalization: row.kind === "group" ? Font.AllUppercase : Font.MixedCase
            }
            Text {
                id: captionText
                visible: text !== ""
                width: parent.width
                text: row.caption
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.Wrap
                color: row.colours.secondaryText
                font.pixelSize: 11
            }
        }
        Text {
            id: countText
            visible: row.kind === "group" && !row.expanded
            text: row.count
            textFormat: Text.PlainText
            color: row.colours.secondaryText
            font.pixelSize: 11
            anchors.verticalCenter: parent.verticalCenter
        }
        Rectangle {
            id: badgePill
            visible: row.badge !== ""
            height: 18
            width: badgeText.implicitWidth + 12
            radius: 9
            color: "#FFC107"
            anchors.verticalCenter: parent.verticalCenter
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: row.badge
                textFormat: Text.PlainText
                color: "#212529"
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
        }
    }
    VNIcon {
        visible: row.kind === "group"
        anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
        name: "expand_more"
        size: 18
        rotation: row.expanded ? 180 : 0
        color: row.colours.secondaryText
        Behavior on rotation { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
    }

    HoverHandler { id: hover; enabled: row.kind !== "heading" }
    TapHandler {
        enabled: row.kind !== "heading"
        onTapped: row.kind === "group" ? row.groupToggled(row.key) : row.chosen(row.index)
    }
    // The expand part of an app with sub-pages.
    Item {
        objectName: row.objectName + "-expand"
        visible: row.kind === "app"
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        width: 40
        VNIcon {
            anchors.centerIn: parent
            name: "chevron_right"
            size: 18
            rotation: row.expanded ? 90 : 0
            color: row.colours.secondaryText
            Behavior on rotation { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
        }
        TapHandler { onTapped: row.appToggled(row.key) }
        HoverHandler { id: expandHover }
        ToolTip.visible: expandHover.hovered
        ToolTip.text: (row.expanded ? "Collapse " : "Expand ") + row.VN.isolated(row.title)
    }
}
