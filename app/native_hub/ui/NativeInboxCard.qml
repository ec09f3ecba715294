import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.NativeHub

// One asset alert of the inbox feed. The card keeps the inbox's epoch it was made in: the
// screen applies what the card asks only while that epoch still holds.
VNCard {
    id: card

    required property NativeInboxScreen screen
    required property string itemId
    required property string title
    required property string body
    required property string assetName
    required property var occurredAt
    required property bool read
    required property bool acknowledged
    // Snoozed until after now by the screen's clock.
    required property bool snoozed
    required property var actionKinds
    required property bool hasEdit
    required property bool hasStatistics
    required property bool selected
    required property bool pending
    property color accent: VN.accent

    readonly property real epoch: made.epoch
    readonly property bool busy: screen.mutating || screen.anyPending || screen.bulkRunning || screen.selecting
                                 || screen.loading || screen.loadingMore
    readonly property bool showsToggle: !acknowledged || screen.offersUnacknowledge

    objectName: "native-inbox-item-" + itemId
    tappable: !screen.bulkRunning && (screen.selecting || (!busy && hasStatistics))
    Accessible.role: Accessible.ListItem
    Accessible.name: title + " · " + assetName
    implicitHeight: content.implicitHeight + topPadding + bottomPadding
    onTapped: {
        if (screen.bulkRunning)
            return
        if (screen.selecting)
            screen.setItemSelected(itemId, !selected, epoch)
        else if (!busy && hasStatistics)
            screen.openStatisticsFromCard(itemId, epoch)
    }

    QtObject {
        id: made
        property real epoch: 0
    }
    Component.onCompleted: made.epoch = screen.cardEpoch
    // A card the feed sets aside for later stays where it was, under its alert's name: hidden,
    // neither Tab nor a screen reader reaches it. Taken back, it shows another alert and is
    // made anew in effect.
    function setAside() {
        if (menu)
            menu.close()
        visible = false
    }
    function renew() {
        made.epoch = screen.cardEpoch
        visible = true
    }

    // Made on the first press of the options button, and kept while the card lives.
    property Menu menu: null
    function openMenu() {
        if (!menu)
            menu = menuComponent.createObject(options, {parent: options})
        menu.open()
    }
    readonly property color menuColour: VN.cardColour.a < 1 ? Qt.tint(VN.headerColour, VN.cardColour) : VN.cardColour
    component CardMenuItem: MenuItem {
        palette.text: card.VN.ink
        palette.windowText: card.VN.ink
        palette.highlight: card.accent
        palette.highlightedText: card.menuColour
    }
    Component {
        id: menuComponent
        Menu {
            objectName: "native-inbox-options-menu-" + card.itemId
            y: options.height
            // A popup and its items take the window's palette, not the theme's: the menu reads as
            // the card does, on a solid ground where the card lets the wallpaper through.
            palette.base: card.menuColour
            palette.window: card.menuColour
            CardMenuItem {
                objectName: "native-inbox-edit-" + card.itemId
                text: "Edit notification"
                visible: card.hasEdit
                height: visible ? implicitHeight : 0
                onTriggered: card.screen.editFromCard(card.itemId, card.epoch)
            }
            CardMenuItem {
                objectName: "native-inbox-mark-" + card.itemId
                text: card.read ? "Mark unread" : "Mark read"
                onTriggered: card.screen.mutateFromCard(card.itemId, card.read ? "unread" : "read", card.epoch)
            }
            CardMenuItem {
                objectName: "native-inbox-snooze-" + card.itemId
                text: "Snooze for 1 hour"
                onTriggered: card.screen.mutateFromCard(card.itemId, "snooze", card.epoch)
            }
        }
    }

    function kindIcon(kind) {
        switch (kind) {
        case "map": return "my_location"
        case "history": return "history"
        case "prestart": return "checklist"
        default: return "open_in_new"
        }
    }
    function kindLabel(kind) {
        switch (kind) {
        case "map": return "Locate"
        case "history": return "History"
        case "prestart": return "Pre-start"
        default: return "Open"
        }
    }
    function timeText(when) {
        if (!when)
            return ""
        return when.toLocaleDateString(Qt.locale(), Locale.ShortFormat) + " "
            + when.toLocaleTimeString(Qt.locale(), Locale.ShortFormat)
    }

    RowLayout {
        id: content
        width: parent.width
        spacing: 12

        Item {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 32
            implicitHeight: 32
            // The tick, the options menu and the progress bar are made only when they show: a
            // long feed makes and drops many cards a frame while it scrolls.
            Loader {
                anchors.centerIn: parent
                active: card.screen.selecting
                sourceComponent: AbstractButton {
                    id: tick
                    objectName: "native-inbox-tick-" + card.itemId
                    implicitWidth: 32
                    implicitHeight: 32
                    enabled: !card.screen.bulkRunning
                    checkable: true
                    checked: card.selected
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: "Select " + card.title + " · " + card.assetName
                    onToggled: {
                        checked = Qt.binding(() => card.selected)
                        card.screen.setItemSelected(card.itemId, !card.selected, card.epoch)
                    }
                    contentItem: VNIcon {
                        name: tick.checked ? "check_box" : "check_box_outline_blank"
                        size: 24
                        color: tick.checked ? card.accent : card.VN.muted
                    }
                    background: Rectangle {
                        radius: 6
                        color: "transparent"
                        border.width: tick.visualFocus ? 2 : 0
                        border.color: card.VN.focusRing
                    }
                }
            }
            VNIcon {
                objectName: "native-inbox-bell-" + card.itemId
                anchors.centerIn: parent
                visible: !card.screen.selecting
                name: card.read ? "notifications_none" : "notifications_active"
                size: 24
                color: card.read ? card.VN.muted : card.accent
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "native-inbox-title-" + card.itemId
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    text: card.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: card.VN.ink
                    font.pixelSize: card.VN.body.pixelSize
                    font.weight: card.read ? Font.Normal : Font.Bold
                }
                VNTextButton {
                    id: options
                    objectName: "native-inbox-options-" + card.itemId
                    Layout.alignment: Qt.AlignTop
                    enabled: !card.busy
                    iconName: "more_vert"
                    tip: "Notification options"
                    ink: card.VN.ink
                    onClicked: card.openMenu()
                }
            }
            Text {
                objectName: "native-inbox-asset-" + card.itemId
                Layout.fillWidth: true
                text: card.assetName + " · " + card.timeText(card.occurredAt)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: card.VN.muted
                font.pixelSize: card.VN.small.pixelSize
            }
            Text {
                objectName: "native-inbox-body-" + card.itemId
                visible: card.body !== ""
                Layout.fillWidth: true
                text: card.body
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: card.VN.ink
                font.pixelSize: card.VN.body.pixelSize
            }
            Text {
                objectName: "native-inbox-acknowledged-" + card.itemId
                visible: card.acknowledged
                text: "Acknowledged"
                textFormat: Text.PlainText
                color: card.VN.muted
                font.pixelSize: card.VN.small.pixelSize
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "native-inbox-snoozed-" + card.itemId
                visible: card.snoozed
                text: "Snoozed"
                textFormat: Text.PlainText
                color: card.VN.muted
                font.pixelSize: card.VN.small.pixelSize
                font.weight: Font.DemiBold
            }
            Flow {
                Layout.fillWidth: true
                spacing: 4
                Repeater {
                    model: card.actionKinds
                    delegate: VNTextButton {
                        required property string modelData
                        required property int index
                        objectName: "native-inbox-action-" + card.itemId + "-" + index
                        enabled: !card.busy
                        text: card.kindLabel(modelData)
                        iconName: card.kindIcon(modelData)
                        ink: card.accent
                        onClicked: card.screen.openItemAction(card.itemId, index, card.epoch)
                    }
                }
                VNTextButton {
                    objectName: "native-inbox-acknowledge-" + card.itemId
                    visible: card.showsToggle
                    enabled: !card.busy && (card.acknowledged ? card.screen.offersUnacknowledge : card.screen.offersAcknowledge)
                    text: card.acknowledged ? "Unacknowledge" : "Acknowledge"
                    iconName: card.acknowledged ? "undo" : "done_all"
                    ink: card.accent
                    onClicked: card.screen.mutateFromCard(card.itemId, card.acknowledged ? "unacknowledge" : "acknowledge",
                                                          card.epoch)
                }
            }
            Loader {
                Layout.fillWidth: true
                active: card.pending
                visible: active
                sourceComponent: ProgressBar {
                    objectName: "native-inbox-pending-" + card.itemId
                    indeterminate: true
                    Accessible.name: "Updating " + card.title
                }
            }
        }
    }
}
