import QtQuick
import QtQuick.Controls
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapTools

// The circle selection's bar while the circle shows: the next step or what the circle added,
// "Draw another" once done, and Done or Cancel, which close it.
Item {
    id: bar
    objectName: "map-circle-selection-bar"

    required property QtObject circleSelection
    // The screen's hint for the circle's state.
    property string hint: ""
    signal drawAnother()

    visible: circleSelection.visible
    implicitWidth: visible ? row.implicitWidth + 24 : 0
    implicitHeight: visible ? row.implicitHeight + 16 : 0

    MapGlassTheme {
        anchors.fill: parent
        MapGlassSurface {
            anchors.fill: parent
            radius: 16
            dark: true
            Item {
                Row {
                    id: row
                    x: 12
                    y: 8
                    spacing: 8
                    Text {
                        objectName: "map-circle-selection-hint"
                        anchors.verticalCenter: parent.verticalCenter
                        text: bar.hint
                        textFormat: Text.PlainText
                        color: "white"
                    }
                    Button {
                        objectName: "map-circle-selection-again"
                        visible: bar.circleSelection.done
                        text: "Draw another"
                        flat: true
                        onClicked: bar.drawAnother()
                    }
                    Button {
                        objectName: "map-circle-selection-close"
                        text: bar.circleSelection.done ? "Done" : "Cancel"
                        flat: true
                        onClicked: bar.circleSelection.close()
                    }
                }
            }
        }
    }
}
