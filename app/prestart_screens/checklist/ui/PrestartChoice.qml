import QtQuick
import Vantorel.Theme

// One answer of a question: a box at least 48 high with its label in the middle, filled in its
// colour while selected, on the card colour otherwise; the colours move over 200 ms.
Rectangle {
    id: choice

    property color colour: VN.accent
    property string text
    property bool selected: false
    signal clicked()

    implicitHeight: Math.max(48, label.implicitHeight + 20)
    implicitWidth: label.implicitWidth + 24
    radius: 10
    color: selected ? colour : choice.VN.cardColour
    border.width: 1.5
    border.color: selected ? colour : choice.VN.border
    activeFocusOnTab: enabled
    opacity: enabled ? 1 : 0.5
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.checked: selected
    Keys.onSpacePressed: choice.clicked()
    Keys.onReturnPressed: choice.clicked()

    // Only an answer moves the colours; a theme change takes effect at once.
    property bool moving: false
    onSelectedChanged: {
        moving = true
        settle.restart()
    }
    Timer {
        id: settle
        interval: 250
        onTriggered: choice.moving = false
    }
    Behavior on color { enabled: choice.moving; ColorAnimation { duration: 200 } }
    Behavior on border.color { enabled: choice.moving; ColorAnimation { duration: 200 } }

    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 16)
        text: choice.text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: choice.selected ? "white" : choice.VN.ink
        font.pixelSize: 15
        font.weight: Font.DemiBold
        Behavior on color { enabled: choice.moving; ColorAnimation { duration: 200 } }
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: parent.radius + 3
        color: "transparent"
        border.width: 2
        border.color: choice.VN.focusRing
        visible: choice.activeFocus
    }
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        enabled: choice.enabled
        onTapped: choice.clicked()
    }
}
