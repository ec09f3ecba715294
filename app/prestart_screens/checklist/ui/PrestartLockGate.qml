import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.PrestartChecklist
import Vantorel.Kiosk

// What a locked kiosk checklist shows: the header, the keypad with the sentence for the
// operator it is kept for, and the way to discard it. Back asks before discarding too.
Rectangle {
    id: gate

    required property PrestartScreenState screen

    objectName: "prestart-locked"
    color: gate.VN.surface

    PinSignInHeader {
        id: header
        objectName: "prestart-locked-header"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: gate.screen.lockTitle
        assetLine: gate.screen.assetReference + " · " + gate.screen.assetName
        onBackRequested: gate.screen.requestDiscard()
    }
    Loader {
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: discard.top }
        active: gate.screen.lockPanel !== null
        sourceComponent: PinSignInPanel {
            objectName: "prestart-locked-panel"
            panel: gate.screen.lockPanel
        }
    }
    VNTextButton {
        id: discard
        objectName: "prestart-locked-discard"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 12 }
        text: gate.screen.lockDiscardLabel
        ink: gate.VN.theme === VNTheme.VNTheme.light ? "#4F5B66" : gate.VN.muted
        onClicked: gate.screen.requestDiscard()
    }
}
