import QtQuick
import QtQuick.Layouts
import Vantorel.Theme

// A full-width filled button without elevation: the brand accent unless a colour is given,
// with the label colour that reads on the fill. Disabled while `enabled` is false.
Item {
    id: button

    property string text
    property color colour: VN.brandAccent
    property url icon
    signal clicked()

    implicitWidth: row.implicitWidth + 32
    implicitHeight: Math.max(label.implicitHeight, icon.toString() !== "" ? 20 : 0) + 34
    activeFocusOnTab: enabled
    Accessible.role: Accessible.Button
    Accessible.name: text

    VNButtonStyle {
        id: style
        context: button.VN.context
        fill: button.colour
        enabled: button.enabled
    }

    Rectangle {
        objectName: "vn-button-fill"
        anchors.fill: parent
        radius: 12
        color: style.background
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: style.label
            opacity: tap.pressed ? 0.12 : 0
        }
    }
    RowLayout {
        id: row
        anchors.centerIn: parent
        width: Math.min(implicitWidth, button.width)
        spacing: 8
        Image {
            visible: button.icon.toString() !== ""
            source: button.icon
            sourceSize: Qt.size(20, 20)
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
        }
        Text {
            id: label
            objectName: "vn-button-label"
            Layout.fillWidth: true
            text: button.text
            color: style.label
            font.pixelSize: 16
            font.weight: 600
            font.letterSpacing: 0.2
            horizontalAlignment: Text.AlignHCenter
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            elide: Text.ElideRight
        }
    }
    TapHandler {
        id: tap
        // The press is this control's alone: a handler under it (a row beneath a popup, the map
        // beneath a card) would take the same tap otherwise.
        gesturePolicy: TapHandler.ReleaseWithinBounds
        enabled: button.enabled
        onTapped: button.clicked()
    }
    Keys.onSpacePressed: button.clicked()
}
