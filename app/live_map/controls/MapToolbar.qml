import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapSync
import Vantorel.LiveMapControls

// The live map's toolbar: fleet status, map options, search, saved views, the connection dot,
// refresh and, unless the workspace shows one, the account sync indicator. Docked in the tab
// strip it is the small dark-on-light row; in the map header it uses the larger buttons.
Row {
    id: toolbar
    objectName: "map-toolbar"

    required property MapControlsState controls
    property bool docked: false
    property bool dark: true
    // The theme's ink colour, or the map glass theme's over a dark header.
    property color ink: VN.ink
    // The account's sync indicator state, for the toolbar's own indicator.
    property QtObject syncIndicator: null
    readonly property var metrics: controls.toolbarMetrics(docked)
    readonly property color foreground: controls.toolbarForeground(docked, dark, ink)
    // The Map options button, which the options menu opens beneath.
    property Item optionsAnchor: null

    spacing: metrics.spacing

    // Keyed rows: a changed control is updated in place, so a press on it is not lost.
    Repeater {
        model: toolbar.controls.toolbarRows
        delegate: Item {
            id: slot
            required property string control
            required property string buttonKey
            required property string icon
            required property string tooltip
            required property bool usable
            required property int badge
            readonly property bool dot: control === "connection"
            readonly property bool sync: control === "syncIndicator"
            objectName: buttonKey
            width: dot ? toolbar.metrics.dotBoxWidth : (sync ? syncView.implicitWidth : toolbar.metrics.buttonSize)
            height: dot ? toolbar.metrics.dotBoxHeight : toolbar.metrics.buttonSize
            visible: !sync || syncView.visible

            MapToolbarButton {
                visible: !slot.dot && !slot.sync
                anchors.fill: parent
                icon: slot.icon
                tooltip: slot.tooltip
                enabled_: slot.usable
                badge: slot.badge
                badgeInk: toolbar.controls.badgeInk(toolbar.docked, toolbar.dark, VN.theme === VNTheme.VNTheme.light)
                size: toolbar.metrics.buttonSize
                iconSize: toolbar.metrics.iconSize
                foreground: toolbar.foreground
                disabledForeground: toolbar.docked ? Qt.rgba(toolbar.foreground.r, toolbar.foreground.g,
                                                             toolbar.foreground.b, 0.38)
                                                   : Qt.rgba(toolbar.ink.r, toolbar.ink.g, toolbar.ink.b, 0.38)
                dropArrow: slot.control === "mapOptions"
                onActivated: toolbar.controls.activate(slot.control)
                Component.onCompleted: if (slot.control === "mapOptions") toolbar.optionsAnchor = slot
            }
            Item {
                objectName: "map-connection-dot"
                visible: slot.dot
                anchors.fill: parent
                Accessible.role: Accessible.StaticText
                Accessible.name: toolbar.controls.connectionAccessibleName
                Rectangle {
                    anchors.centerIn: parent
                    width: toolbar.metrics.dotDiameter
                    height: width
                    radius: width / 2
                    color: toolbar.controls.connectionDot
                }
                HoverHandler { id: dotHover }
                MapPlainToolTip {
                    objectName: "map-connection-tooltip"
                    shown: dotHover.hovered
                    text: toolbar.controls.connectionText
                    delay: 500
                }
            }
            AccountSyncIndicator {
                id: syncView
                anchors.verticalCenter: parent.verticalCenter
                visible: slot.sync && indicator !== null
                indicator: slot.sync ? toolbar.syncIndicator : null
                colour: toolbar.foreground
            }
        }
    }
}
