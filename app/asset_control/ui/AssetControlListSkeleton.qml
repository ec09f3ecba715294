import QtQuick
import Vantorel.Theme
import Vantorel.AssetControl

// Three placeholder cards standing in for the asset list while it loads; `pulse` off leaves the
// breathing to a larger placeholder around it.
Item {
    id: skeleton

    property bool pulse: true
    property bool compactCards: false

    objectName: skeleton.pulse ? "asset-control-loading-list" : ""
    clip: true

    AssetControlPulse {
        anchors.fill: parent
        active: skeleton.pulse
        Column {
            id: cards
            x: 10
            y: 10
            width: skeleton.width - 22
            spacing: 8
            Repeater {
                model: 3
                // Placed by hand: it shows on every keystroke in the search, and layouts
                // would be laid out again each time.
                delegate: Rectangle {
                    id: card
                    required property int index
                    readonly property bool odd: card.index % 2 === 1
                    // The text lines start after the check and, on comfortable cards, the picture.
                    readonly property real linesX: skeleton.compactCards ? 42 : 106
                    readonly property real linesWidth: Math.max(0, card.width - 12 - card.linesX)
                    width: cards.width
                    height: 78
                    radius: 12
                    color: card.VN.cardColour
                    border.width: 1
                    border.color: card.VN.border
                    AssetControlBone {
                        x: 12
                        y: 12
                        width: 16
                        height: 16
                        radius: 4
                    }
                    AssetControlBone {
                        objectName: "asset-control-loading-picture"
                        visible: !skeleton.compactCards
                        x: 42
                        y: 13
                        width: 52
                        height: 52
                        radius: 12
                    }
                    AssetControlBone {
                        x: card.linesX
                        y: 15
                        width: Math.max(0, card.linesWidth - 66) * (card.odd ? 0.45 : 0.35)
                        height: 12
                    }
                    AssetControlBone {
                        x: card.linesX + Math.max(0, card.linesWidth - 54)
                        y: 12
                        width: 54
                        height: 18
                        radius: 20
                    }
                    AssetControlBone {
                        x: card.linesX
                        y: 38
                        width: card.linesWidth * (card.odd ? 0.5 : 0.6)
                        height: 10
                    }
                    AssetControlBone {
                        x: card.linesX
                        y: 56
                        width: card.linesWidth * 0.4
                        height: 10
                    }
                }
            }
        }
    }
}
