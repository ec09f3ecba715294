import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapActivity

// The selected asset's address line: the street address once known, the coordinates until then.
RowLayout {
    id: line

    required property AssetAddressState address
    property real pixelSize: line.VN.small.pixelSize

    spacing: 4

    Text {
        objectName: "asset-address-text"
        Layout.fillWidth: true
        text: line.address.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: line.pixelSize
        color: Qt.alpha(line.VN.ink, 0.7)
    }
    BusyIndicator {
        objectName: "asset-address-loading"
        visible: line.address.hasPosition && line.address.loading
        running: visible
        implicitWidth: 18
        implicitHeight: 18
        hoverEnabled: true
        ToolTip.visible: visible && hovered
        ToolTip.text: "Looking up address"
    }
    ToolButton {
        objectName: "asset-address-refresh"
        visible: line.address.hasPosition && !line.address.loading
        text: "↻"
        font.pixelSize: 15
        // In the line's ink: the button's own label takes the filled button's colour.
        contentItem: VNIcon { name: "refresh"; size: 18; color: line.VN.ink }
        Accessible.name: line.address.buttonTooltip
        ToolTip.visible: hovered
        ToolTip.text: line.address.buttonTooltip
        onClicked: line.address.lookup()
    }
}
