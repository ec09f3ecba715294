import QtQuick
import Vantorel.Boot
import Vantorel.Launcher
import Vantorel.Navigation
import Vantorel.Theme

// What the boot screen shows for its state: the splash while starting, a branded card on the
// sign-in path, and once signed in the native home with the web workspace kept alive behind
// it (only one of the two is visible; the hidden one takes no input).
Item {
    id: view

    required property BootScreenState bootState

    BrandSplash {
        objectName: "boot-splash"
        anchors.fill: parent
        visible: view.bootState.showsSplash
        logo: view.bootState.logoUrl
    }

    BrandedCard {
        objectName: "boot-card"
        anchors.fill: parent
        visible: view.bootState.showsCard && !view.bootState.kioskEnrolmentShowing
        title: view.bootState.cardTitle
        message: view.bootState.cardMessage
        detail: view.bootState.cardDetail
        buttonLabel: view.bootState.cardButton
        logo: view.bootState.logoUrl
        onActivated: view.bootState.activateCard()
    }

    Item {
        objectName: "boot-signed-in"
        anchors.fill: parent
        visible: view.bootState.showsSignedIn && !view.bootState.kioskEnrolmentShowing

        VNThemeHost {
            objectName: "boot-home"
            anchors.fill: parent
            visible: view.bootState.homeShowing
            enabled: visible
            LauncherScreen {
                launcher: view.bootState.launcher
            }
        }

        ContentSlot {
            id: workspaceSlot
            objectName: "boot-workspace"
            anchors.fill: parent
            visible: !view.bootState.homeShowing
            enabled: visible
        }
        Binding {
            target: view.bootState.workspaceView
            property: "parent"
            value: workspaceSlot
            when: view.bootState.workspaceView !== null
        }
    }

    KioskEnrolmentPage {
        objectName: "boot-kiosk-enrolment"
        anchors.fill: parent
        visible: view.bootState.kioskEnrolmentShowing
        enabled: visible
        bootState: view.bootState
    }

    LogoutDialog {
        objectName: "boot-logout"
        anchors.fill: parent
        visible: view.bootState.logoutPromptOpen
        text: view.bootState.logoutPromptText
        confirmLabel: view.bootState.logoutConfirmLabel
        onAnswered: (confirmed) => view.bootState.answerLogoutPrompt(confirmed)
    }
}
