import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Kiosk

// The strip that names the operator signed in on a kiosk screen and locks the screen. It shows
// nothing while nobody is signed in.
Item {
    id: bar

    // None: the app's session.
    property KioskSession session: null
    property bool glass: false
    readonly property bool glassLook: bar.glass || bar.VN.glass
    // Darkened so that it reads on the tint in every brand.
    readonly property color ink: glassLook ? "white" : Qt.darker(bar.VN.brandAccent, 1.35)

    objectName: "kiosk-signed-in-bar"
    visible: barState.shown
    implicitHeight: visible ? 52 : 0

    KioskSignedInBarState {
        id: barState
        session: bar.session
    }

    Rectangle {
        anchors.fill: parent
        color: bar.glassLook ? Qt.rgba(0, 0, 0, 0.55) : Qt.tint("white", Qt.alpha(bar.VN.brand, 0.08))
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 10
        VNIcon {
            name: "badge"
            size: 22
            color: bar.ink
        }
        Text {
            objectName: "kiosk-signed-in-name"
            Layout.fillWidth: true
            text: barState.label
            textFormat: Text.PlainText
            color: bar.ink
            font.pixelSize: 15
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        VNTextButton {
            objectName: "kiosk-lock-screen"
            text: barState.lockText
            iconName: "lock"
            ink: bar.ink
            onClicked: barState.lock()
        }
    }
}
