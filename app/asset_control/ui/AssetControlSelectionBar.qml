import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The floating bar over the card list while assets are ticked: how many, their actions and a
// way to clear them.
Rectangle {
    id: bar

    required property AssetControlCollectionState state
    required property AssetControlTabItem tab
    /// The width the bar may take.
    property real available: 640

    objectName: "asset-control-selection-bar"
    readonly property bool compact: available < 560
    width: Math.min(640, available, content.implicitWidth + 16)
    height: content.implicitHeight + 12
    radius: 14
    // Over glass the bar darkens what is under it, so that its light texts read on any wallpaper.
    color: bar.VN.glass ? Qt.rgba(0, 0, 0, 0.45) : bar.VN.cardColour
    border.width: 1
    border.color: bar.VN.border

    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.topMargin: 4
        anchors.bottomMargin: -4
        radius: parent.radius
        color: Qt.rgba(0, 0, 0, 0.25)
        opacity: 0.35
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.topMargin: 6
        anchors.rightMargin: 4
        anchors.bottomMargin: 6
        spacing: 6

        Rectangle {
            implicitWidth: countText.implicitWidth + 20
            implicitHeight: countText.implicitHeight + 8
            radius: 20
            color: bar.VN.brand
            HoverHandler { id: countHover }
            ToolTip.visible: countHover.hovered
            ToolTip.text: "Only assets loaded in the list can be selected."
            Text {
                id: countText
                objectName: "asset-control-selection-count"
                anchors.centerIn: parent
                text: bar.state.checkedCount + " selected"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 12
                font.weight: 600
            }
        }
        AssetControlSelectionButtons {
            Layout.fillWidth: true
            state: bar.state
            tab: bar.tab
            compact: bar.compact
        }
        Button {
            objectName: "asset-control-clear-selection"
            flat: true
            padding: bar.compact ? 4 : 8
            ToolTip.visible: hovered
            ToolTip.text: "Clear asset selection"
            Accessible.name: "Clear asset selection"
            contentItem: VNIcon { name: "close"; size: 18; color: bar.VN.ink }
            background: Item {}
            onClicked: bar.state.clearTicks()
        }
    }
}
