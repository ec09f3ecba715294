import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapGauges

// The gauges' one-line header: the live CAN feed, the tracker's age and the CAN readings' age
// kept apart, fitted to the width in three levels, then the reading status and customise buttons.
Item {
    id: row

    required property QtObject panel
    property bool largeTargets: false
    readonly property var details: panel.status
    readonly property real side: largeTargets ? 48 : 36
    readonly property int level: GaugeViews.statusLevel(feedMetrics.advanceWidth, trackerMetrics.advanceWidth,
                                                         canMetrics.advanceWidth, width, side)
    readonly property string trackerText: level === 3 ? details.trackerShortAge : "Tracker " + details.trackerAge
    readonly property string canText: "CAN " + (level === 3 ? details.shortCanAge : details.canAge)
    readonly property var weights: GaugeViews.statusWeights(level, trackerShown.advanceWidth, canShown.advanceWidth)
    property Route dialogRoute: null

    objectName: "gauges-status-row"
    implicitHeight: largeTargets ? 48 : 40
    implicitWidth: 360

    TextMetrics { id: feedMetrics; font.pixelSize: 12; text: row.details.feedLabel }
    TextMetrics { id: trackerMetrics; font.pixelSize: 12; text: "Tracker " + row.details.trackerAge }
    TextMetrics { id: canMetrics; font.pixelSize: 12; text: "CAN " + row.details.canAge }
    TextMetrics { id: trackerShown; font.pixelSize: 12; text: row.trackerText }
    TextMetrics { id: canShown; font.pixelSize: 12; text: row.canText }

    function openStatus() {
        if (row.dialogRoute && !row.dialogRoute.finished)
            return
        row.dialogRoute = row.Navigation.stack.pushDialog(statusDialog, {}, "gauges-status-details")
        GaugeViews.finishWith(row.dialogRoute, row, "dialogFinished")
    }

    function dialogFinished() {
        if (row.dialogRoute && row.dialogRoute.finished)
            row.dialogRoute = null
    }

    Component.onDestruction: {
        const open = row.dialogRoute
        const stack = row.Navigation.stack
        row.dialogRoute = null
        if (open && stack && !open.finished)
            stack.afterNextFrame(() => { if (!open.finished) stack.removeRoute(open) })
    }

    Component {
        id: statusDialog
        GaugeReadingStatusDialog { panel: row.panel }
    }

    component Divider: Rectangle {
        Layout.leftMargin: 7
        Layout.rightMargin: 7
        implicitWidth: 1
        implicitHeight: 12
        color: row.VN.border
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "gauges-feed"
            spacing: 5
            Accessible.role: Accessible.StaticText
            Accessible.name: row.details.feedDescription
            VNIcon {
                objectName: "gauges-feed-icon"
                name: row.details.feedIcon
                size: 18
                color: row.details.feedPrimary ? row.VN.accent : row.VN.muted
            }
            Text {
                objectName: "gauges-feed-label"
                visible: row.level === 1
                text: row.details.feedLabel
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: row.VN.ink
            }
        }
        Divider {}
        RowLayout {
            id: trackerSegment
            objectName: "gauges-tracker-segment"
            Layout.fillWidth: true
            Layout.preferredWidth: row.weights.tracker
            spacing: 4
            VNIcon {
                objectName: "gauges-tracker-clock"
                visible: row.level === 3 && trackerSegment.width >= 40
                name: "schedule"
                size: 14
                color: row.VN.muted
            }
            Text {
                objectName: "gauges-tracker-age"
                Layout.fillWidth: true
                text: row.trackerText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 12
                color: row.VN.ink
                HoverHandler { id: trackerHover }
                MapPlainToolTip { shown: trackerHover.hovered; text: "Tracker received " + row.details.tracker }
            }
        }
        Divider {}
        Text {
            objectName: "gauges-can-age"
            Layout.fillWidth: true
            Layout.preferredWidth: row.weights.can
            text: row.canText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 12
            color: row.VN.ink
            HoverHandler { id: canHover }
            MapPlainToolTip { shown: canHover.hovered; text: row.details.canDescription }
        }
        ToolButton {
            id: info
            objectName: "gauges-status-info"
            Layout.preferredWidth: row.side
            Layout.preferredHeight: row.side
            padding: 0
            Accessible.name: "Reading status and timestamps"
            contentItem: VNIcon { name: "info_outline"; size: 18; color: row.VN.ink }
            onClicked: row.openStatus()
            MapPlainToolTip { shown: info.hovered; text: "Reading status and timestamps" }
        }
        Button {
            id: labelled
            objectName: visible ? "gauges-status-customise" : ""
            visible: row.panel.labelledCustomise
            text: "Customise gauges"
            Layout.leftMargin: 4
            enabled: row.panel.canCustomise
            leftPadding: 12
            rightPadding: 12
            flat: true
            Accessible.name: "Customise gauges"
            contentItem: RowLayout {
                spacing: 6
                VNIcon { name: "tune"; size: 16; color: labelled.enabled ? row.VN.ink : row.VN.muted }
                Text {
                    text: "Customise gauges"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: labelled.enabled ? row.VN.ink : row.VN.muted
                }
            }
            background: Rectangle { radius: height / 2; color: row.VN.field }
            onClicked: row.panel.customise()
        }
        ToolButton {
            id: iconCustomise
            objectName: visible ? "gauges-status-customise" : ""
            visible: !row.panel.labelledCustomise
            enabled: row.panel.canCustomise
            Layout.preferredWidth: row.side
            Layout.preferredHeight: row.side
            padding: 0
            Accessible.name: "Customise gauges"
            contentItem: VNIcon { name: "tune"; size: 18; color: iconCustomise.enabled ? row.VN.ink : row.VN.muted }
            onClicked: row.panel.customise()
            MapPlainToolTip { shown: iconCustomise.hovered; text: "Customise gauges" }
        }
    }
}
