import QtQuick
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.Kiosk

// A page of its own that asks for a PIN: the header above the keypad, which fills the rest.
// Back closes it with false; the panel's state closes it with true on an accepted PIN.
VNThemeHost {
    id: page

    required property PinSignInPanelState panel
    property string title
    property string assetLine

    Rectangle {
        id: body
        anchors.fill: parent
        color: body.VN.surface

        PinSignInHeader {
            id: header
            objectName: "pin-page-header"
            anchors { left: parent.left; right: parent.right; top: parent.top }
            title: page.title
            assetLine: page.assetLine
            onBackRequested: page.Navigation.route.pop(false)
        }
        PinSignInPanel {
            objectName: "pin-page-panel"
            anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
            panel: page.panel
        }
    }
}
