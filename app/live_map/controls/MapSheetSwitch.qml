import QtQuick
import QtQuick.Controls

// A switch whose label is drawn in the ink of the sheet it is on: the style's own label keeps
// the window's text colour, which is dark on the map's dark sheets.
Switch {
    id: control

    property color ink: "white"

    contentItem: Text {
        objectName: control.objectName + "-label"
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        verticalAlignment: Text.AlignVCenter
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.ink
        opacity: control.enabled ? 1 : 0.38
    }
}
