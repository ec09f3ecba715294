import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.PrestartStatus

// The live status of one asset's online pre-start, top to bottom in a padded scrolling list:
// the asset's name (embedded only), the connection line, the receipt notices, the status card,
// the notices of a slow command, a lost answer and an error, and the live actions. The entry
// screen embeds it as its body; the standalone page puts it in its own frame. Once the kiosk
// operator has gone it shows the locked card instead.
Item {
    id: view

    required property OnlinePrestartStatusScreen state

    objectName: "online-status-view"
    implicitHeight: list.contentHeight

    // A banner draws its text in its own colour on a tint of it, where the status colours read
    // too faint: a darker shade on a light surface, a lighter one on dark.
    readonly property bool darkSurface: view.VN.glass || view.VN.surface.hslLightness < 0.5
    function bannerColour(hue) {
        return view.darkSurface ? Qt.tint(hue, Qt.rgba(1, 1, 1, 0.55)) : Qt.darker(hue, 1.4)
    }

    Component.onCompleted: view.state.setPinContextItem(view)

    function close() {
        const route = view.Navigation.route
        const stack = view.Navigation.stack
        if (route && stack && stack.canPop)
            route.pop()
    }

    OnlinePrestartStatusLockedCard {
        anchors.fill: parent
        visible: view.state.showsLockedCard
        onCloseRequested: view.close()
    }

    Flickable {
        id: list
        anchors.fill: parent
        visible: !view.state.showsLockedCard
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            x: 16
            y: 16
            width: list.width - 32
            spacing: 14

            Text {
                objectName: "online-status-asset-name"
                width: parent.width
                visible: view.state.embedded
                text: view.state.assetName
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: view.VN.ink
                font.pixelSize: view.VN.heading.pixelSize
                font.weight: view.VN.heading.weight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Row {
                objectName: "online-status-connection"
                width: parent.width
                spacing: 8
                readonly property color hue: view.state.fresh ? "#1E8449" : "#B9770E"
                // Lighter on a dark or glass surface, where the status colours are too dark.
                readonly property color tone: view.darkSurface ? Qt.tint(hue, Qt.rgba(1, 1, 1, 0.55)) : hue
                VNIcon {
                    id: connectionIcon
                    name: view.state.fresh ? "sensors" : "sensors_off"
                    size: 20
                    color: parent.tone
                }
                Text {
                    objectName: "online-status-connection-text"
                    width: parent.width - connectionIcon.width - spinner.width - 2 * parent.spacing
                    anchors.verticalCenter: connectionIcon.verticalCenter
                    text: view.state.fresh ? "Live platform status" : "Waiting for live platform status"
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: view.VN.ink
                    font.pixelSize: view.VN.body.pixelSize
                }
                BusyIndicator {
                    id: spinner
                    objectName: "online-status-spinner"
                    width: 20
                    height: 20
                    running: view.state.working
                    opacity: view.state.working ? 1 : 0
                    Accessible.name: "Working"
                }
            }

            VNBanner {
                objectName: "online-status-accepted"
                width: parent.width
                visible: view.state.receiptNotice === "accepted"
                colour: view.bannerColour("#1E8449")
                text: "Pre-start accepted. Follow the live instructions below."
            }
            VNBanner {
                objectName: "online-status-faulty"
                width: parent.width
                visible: view.state.receiptNotice === "faulty"
                colour: view.bannerColour("#C0392B")
                text: "Faulty \u2014 do not operate. This asset failed its pre-start. Tag it out and tell your supervisor."
            }
            VNBanner {
                objectName: "online-status-defect"
                width: parent.width
                visible: view.state.receiptNotice === "defect"
                colour: view.bannerColour("#B9770E")
                text: "Defect recorded. You reported that the asset can still be operated. Stop and report it again if it gets worse."
            }

            OnlinePrestartStatusCard {
                width: parent.width
                state: view.state
            }

            VNBanner {
                objectName: "online-status-slow"
                width: parent.width
                visible: view.state.slowNotice
                colour: view.bannerColour("#B9770E")
                text: "The asset has not confirmed the request after 20 seconds. Keep waiting for live confirmation before operating it."
            }
            VNBanner {
                objectName: "online-status-uncertain"
                width: parent.width
                visible: view.state.uncertainNotice
                colour: view.bannerColour("#B9770E")
                text: "The connection ended before the submission was confirmed. Reconnect to check the result before trying again."
            }
            VNBanner {
                objectName: "online-status-error"
                width: parent.width
                visible: view.state.errorBanner !== ""
                colour: view.bannerColour("#C0392B")
                text: view.state.errorBanner
            }

            VNButton {
                objectName: "online-status-reconnect"
                width: parent.width
                visible: view.state.reconnectAction.shown
                enabled: view.state.reconnectAction.enabled
                text: view.state.reconnectAction.label
                onClicked: view.state.reconnect()
            }
            VNButton {
                objectName: "online-status-open-current"
                width: parent.width
                visible: view.state.openCurrentAction.shown
                enabled: view.state.openCurrentAction.enabled
                text: view.state.openCurrentAction.label
                onClicked: view.state.openCurrentAsset()
            }
            VNTextButton {
                objectName: "online-status-refresh"
                visible: view.state.refreshAction.shown
                enabled: view.state.refreshAction.enabled
                text: view.state.refreshAction.label
                iconName: "refresh"
                ink: view.VN.accentText
                onClicked: view.state.refreshStatus()
            }
            VNButton {
                objectName: "online-status-take-over"
                width: parent.width
                visible: view.state.takeOverAction.shown
                enabled: view.state.takeOverAction.enabled
                text: view.state.takeOverAction.label
                onClicked: view.state.takeOver()
            }
            VNButton {
                objectName: "online-status-choose-checklist"
                width: parent.width
                visible: view.state.chooseChecklistAction.shown
                enabled: view.state.chooseChecklistAction.enabled
                text: view.state.chooseChecklistAction.label
                onClicked: view.state.chooseChecklist()
            }
            VNBanner {
                objectName: "online-status-resend-notice"
                width: parent.width
                visible: view.state.resendStartAction.shown
                colour: view.bannerColour("#B9770E")
                text: "The release hasn't reached the machine. Send it again, then turn the ignition off and back on if it still does not start."
            }
            VNButton {
                objectName: "online-status-resend"
                width: parent.width
                visible: view.state.resendStartAction.shown
                enabled: view.state.resendStartAction.enabled
                text: view.state.resendStartAction.label
                onClicked: view.state.resendStart()
            }
            Text {
                objectName: "online-status-sign-out-hint"
                width: parent.width
                visible: text !== ""
                text: view.state.signOutHint
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: view.VN.ink
                font.pixelSize: view.VN.body.pixelSize
            }
            VNButton {
                objectName: "online-status-sign-out"
                width: parent.width
                visible: view.state.signOutAction.shown
                enabled: view.state.signOutAction.enabled
                text: view.state.signOutAction.label
                onClicked: view.state.signOut()
            }
            VNButton {
                objectName: "online-status-close"
                width: parent.width
                text: "Close"
                onClicked: view.close()
            }
        }
    }
}
