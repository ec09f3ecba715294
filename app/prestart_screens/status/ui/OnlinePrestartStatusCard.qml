import QtQuick
import Vantorel.Theme
import Vantorel.PrestartStatus

// The status card: the presentation's icon in a tinted circle, its title and message, the
// operator's current asset when it is elsewhere, and the operator on the live status. The card
// is a live region for assistive technology: Qt has no call to announce a change, so its
// description follows the text and screen readers that watch live regions read it out (best
// effort).
VNCard {
    id: card

    required property OnlinePrestartStatusScreen state
    // The status colours are dark: on a dark card the icon takes a lighter shade of its colour.
    readonly property bool darkCard: card.VN.glass || card.VN.cardColour.hslLightness < 0.5
    readonly property color iconColour: card.darkCard ? Qt.tint(card.state.statusColour, Qt.rgba(1, 1, 1, 0.55))
                                                      : card.state.statusColour

    objectName: "online-status-card"
    Accessible.role: Accessible.StaticText
    Accessible.name: card.state.statusTitle
    Accessible.description: card.state.statusAnnouncement

    Column {
        width: parent.width
        spacing: 10

        Rectangle {
            objectName: "online-status-icon-circle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 80
            height: 80
            radius: 40
            color: Qt.alpha(card.state.statusColour, 0.12)
            VNIcon {
                objectName: "online-status-icon"
                anchors.centerIn: parent
                name: card.state.statusIcon
                size: 42
                color: card.iconColour
            }
        }
        Text {
            objectName: "online-status-title"
            width: parent.width
            text: card.state.statusTitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: card.VN.ink
            font.pixelSize: 24
            font.weight: card.VN.heading.weight
        }
        Text {
            objectName: "online-status-elsewhere-reference"
            width: parent.width
            visible: text !== ""
            text: card.state.elsewhereReference
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: card.VN.ink
            font.pixelSize: card.VN.heading.pixelSize
            font.weight: card.VN.heading.weight
        }
        Text {
            objectName: "online-status-elsewhere-name"
            width: parent.width
            visible: text !== ""
            text: card.state.elsewhereName
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: card.VN.ink
            font.pixelSize: card.VN.body.pixelSize
        }
        Text {
            objectName: "online-status-message"
            width: parent.width
            text: card.state.statusMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: card.VN.ink
            font.pixelSize: card.VN.body.pixelSize
        }
        Text {
            objectName: "online-status-operator"
            width: parent.width
            visible: text !== ""
            text: card.state.operatorLine
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: card.VN.mutedOnCard
            font.pixelSize: card.VN.body.pixelSize
        }
    }
}
