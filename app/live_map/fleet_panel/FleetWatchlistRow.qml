import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapFleet
import Vantorel.LiveMapFleetPanel

// The watchlist button and, while rules are in force, the readings' state with "Refresh
// watchlist" and "Clear watchlist". One row that wraps in a narrow panel.
Flow {
    id: row

    required property FleetWatchlistControls controls
    // The button's key; its parts add "-loading", "-error", "-unknown", "-refresh", "-clear".
    required property string key
    // The icon buttons' side: the map density's control height.
    property real controlSize: 44

    spacing: 4

    Button {
        id: button
        objectName: row.key
        flat: true
        text: row.controls.buttonText
        onClicked: row.controls.edit()
        contentItem: Row {
            spacing: 6
            VNIcon {
                name: "filter_alt"
                size: 18
                color: row.VN.ink
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: row.controls.buttonText
                textFormat: Text.PlainText
                color: row.VN.ink
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    BusyIndicator {
        objectName: row.key + "-loading"
        visible: row.controls.loading
        running: visible
        width: 18
        height: row.controlSize
    }

    Text {
        objectName: row.key + "-error"
        visible: text !== ""
        // Long failures wrap under the button instead of pushing the buttons out of the panel.
        width: Math.min(implicitWidth, row.width)
        height: Math.max(implicitHeight, row.controlSize)
        verticalAlignment: Text.AlignVCenter
        text: row.controls.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: row.VN.ink
        font.pixelSize: row.VN.small.pixelSize
    }

    Text {
        id: unknown
        objectName: row.key + "-unknown"
        visible: text !== ""
        height: row.controlSize
        verticalAlignment: Text.AlignVCenter
        text: row.controls.unknownText
        textFormat: Text.PlainText
        color: row.VN.muted
        font.pixelSize: row.VN.small.pixelSize
        HoverHandler { id: unknownHover }
        FleetPlainToolTip {
            visible: unknownHover.hovered
            plainText: "Missing, stale or unsupported readings are unknown and excluded."
        }
    }

    ToolButton {
        id: refreshButton
        objectName: row.key + "-refresh"
        visible: row.controls.hasRules
        enabled: !row.controls.loading
        width: row.controlSize
        height: row.controlSize
        Accessible.name: "Refresh watchlist"
        onClicked: row.controls.refresh()
        VNIcon { anchors.centerIn: parent; name: "refresh"; size: 20; color: row.VN.muted }
        FleetPlainToolTip { visible: refreshButton.hovered; plainText: "Refresh watchlist" }
    }

    ToolButton {
        id: clearButton
        objectName: row.key + "-clear"
        visible: row.controls.hasRules
        width: row.controlSize
        height: row.controlSize
        Accessible.name: "Clear watchlist"
        onClicked: row.controls.clear()
        VNIcon { anchors.centerIn: parent; name: "filter_alt_off"; size: 20; color: row.VN.muted }
        FleetPlainToolTip { visible: clearButton.hovered; plainText: "Clear watchlist" }
    }
}
