import QtQuick
import Vantorel.Navigation
import Vantorel.Theme

// A card: a rounded surface in the card colour with the theme's shadow (outside glass) or a
// hairline border and backdrop blur (in glass), padding around its content and an optional tap.
Item {
    id: card

    property real padding: 16
    property real leftPadding: padding
    property real rightPadding: padding
    property real topPadding: padding
    property real bottomPadding: padding
    property real margin: 0
    // Set to make the card respond to taps (with a splash) and emit tapped().
    property bool tappable: false
    signal tapped()
    default property alias content: slot.data

    // A tappable card is a keyboard stop too: Tab reaches it, Enter or Space opens it.
    activeFocusOnTab: tappable
    Keys.onReturnPressed: card.tapped()
    Keys.onEnterPressed: card.tapped()
    Keys.onSpacePressed: card.tapped()

    implicitWidth: slot.implicitWidth + leftPadding + rightPadding + 2 * margin
    implicitHeight: slot.implicitHeight + topPadding + bottomPadding + 2 * margin

    Item {
        id: box
        anchors.fill: parent
        anchors.margins: card.margin

        VNBoxShadow {
            id: shadow
            visible: card.VN.cardShadow.hasShadow
            anchors.fill: parent
            anchors.margins: -spread
            color: card.VN.cardShadow.color
            radius: card.VN.cardShadow.radius
            blurRadius: card.VN.cardShadow.blurRadius
            offsetY: card.VN.cardShadow.offsetY
        }
        VNFrost {
            anchors.fill: parent
            radius: card.VN.cardShadow.radius
            Rectangle {
                objectName: "vn-card-surface"
                radius: card.VN.cardShadow.radius
                color: card.VN.cardColour
                border.width: card.VN.cardBorderWidth
                border.color: card.VN.border
                antialiasing: true

                Rectangle {
                    anchors.fill: parent
                    radius: parent.radius
                    color: card.VN.ink
                    opacity: tap.pressed ? 0.10 : 0
                    Behavior on opacity { NumberAnimation { duration: 120 } }
                }
            }
        }
        Item {
            anchors.fill: parent
            anchors.leftMargin: card.leftPadding
            anchors.rightMargin: card.rightPadding
            anchors.topMargin: card.topPadding
            anchors.bottomMargin: card.bottomPadding
            ContentSlot {
                id: slot
                anchors.fill: parent
            }
        }
        Rectangle {
            objectName: "vn-card-focus"
            anchors.fill: parent
            anchors.margins: -3
            radius: card.VN.cardShadow.radius + 3
            color: "transparent"
            border.width: 2
            border.color: card.VN.focusRing
            visible: card.activeFocus
        }
        TapHandler {
            id: tap
            // The press is this control's alone: a handler under it (a row beneath a popup, the map
            // beneath a card) would take the same tap otherwise.
            gesturePolicy: TapHandler.ReleaseWithinBounds
            enabled: card.tappable
            onTapped: card.tapped()
        }
    }
}
