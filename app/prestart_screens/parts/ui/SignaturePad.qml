import QtQuick
import Vantorel.PrestartParts

// The pad a signature is drawn on: the whole width it is given, 170 high, with the hint
// "Sign here" while nothing is drawn.
Item {
    id: pad

    required property SignatureController controller

    objectName: "signature-pad"
    implicitWidth: 300
    implicitHeight: 170
    height: 170
    Accessible.role: Accessible.Canvas
    Accessible.name: "Signature"

    SignaturePadSurface {
        id: surface
        objectName: "signature-pad-surface"
        anchors.fill: parent
        controller: pad.controller
    }
    Text {
        objectName: "signature-pad-hint"
        anchors.centerIn: parent
        visible: !pad.controller || pad.controller.empty
        text: "Sign here"
        textFormat: Text.PlainText
        color: "#6B7885"
        font.pixelSize: 15
    }
}
