import QtQuick
import QtQuick.Controls
import Vantorel.Boot
import Vantorel.Navigation
import Vantorel.Theme

// The page that makes this device a kiosk screen: the platform's enrolment page in a web
// workspace of its own, under a bar in the brand colour whose back button returns to sign-in.
Rectangle {
    id: page

    required property BootScreenState bootState

    color: VN.surface

    MacosAppBar {
        id: bar
        objectName: "kiosk-enrolment-app-bar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "Set up this screen"
        backgroundColor: VN.brand
        leading: ToolButton {
            objectName: "kiosk-enrolment-back"
            readonly property string tooltip: "Back to sign in"
            width: 48
            height: 48
            contentItem: VNIcon { name: "arrow_back"; size: 24; color: bar.foregroundColor }
            Accessible.name: tooltip
            ToolTip.visible: hovered
            ToolTip.text: tooltip
            onClicked: page.bootState.cancelKioskEnrolment()
        }
    }

    ContentSlot {
        id: enrolmentSlot
        objectName: "kiosk-enrolment-workspace"
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
    }
    Binding {
        target: page.bootState.kioskEnrolmentView
        property: "parent"
        value: enrolmentSlot
        when: page.bootState.kioskEnrolmentView !== null
    }
}
