import QtQuick
import Vantorel.LiveMapCanvas

// A plain-text tooltip made only while its hover lasts: a panel has a few hundred of them, and
// making each popup with its tile stalled the frame that first showed a stream's readings.
Loader {
    id: tip

    property bool shown: false
    property string text

    anchors.fill: parent
    active: shown
    sourceComponent: MapPlainToolTip { shown: true; text: tip.text }
}
