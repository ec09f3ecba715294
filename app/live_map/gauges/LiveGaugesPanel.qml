import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.LiveMapGauges

// The gauges section of one asset: the status row, retry lines, the equal tiles and compact
// cells (or a card saying why nothing shows), the history line and the older-history button.
// The editor opens as a page or a dialog when the panel hands one out.
Item {
    id: section

    required property QtObject panel
    // The panel is drawn on screen: the host sets this false while a page covers it or its tab
    // is hidden.
    property bool screenActive: true
    property bool largeTargets: false
    property Route editorRoute: null
    property bool gone: false

    objectName: "live-gauges"
    implicitHeight: column.implicitHeight + 24

    // A rounded, bordered box drawn as rounded caps over a plain middle: the software renderer
    // keeps a rounded Rectangle as a picture of its whole size and paints it again on every
    // resize, and this box grows with a stream's first readings.
    component Cap: Item {
        id: cap
        property bool atTop: true
        anchors { left: parent.left; right: parent.right }
        height: section.radius
        clip: true
        Rectangle {
            width: cap.width
            height: 3 * section.radius
            y: cap.atTop ? 0 : cap.height - height
            radius: section.radius
            color: section.fill
            border.color: section.edge
        }
    }
    readonly property real radius: 14
    readonly property color fill: VN.theme === VNTheme.VNTheme.light ? "#F7F4F6F8" : "#EC22272B"
    readonly property color edge: GaugeViews.alpha(VN.border, 0.35)

    Cap { anchors.top: parent.top }
    Cap { anchors.bottom: parent.bottom; atTop: false }
    Item {
        anchors { fill: parent; topMargin: section.radius; bottomMargin: section.radius }
        Rectangle { width: 1; height: parent.height; color: section.edge }
        Rectangle { x: 1; width: parent.width - 2; height: parent.height; color: section.fill }
        Rectangle { x: parent.width - 1; width: 1; height: parent.height; color: section.edge }
    }

    // Live messages are drawn once a frame, however many came since the last one.
    GaugeFrameRedraw { objectName: "gauges-frame-redraw"; panel: section.panel }

    Component.onCompleted: {
        panel.place()
        panel.setScreenActive(screenActive && visible)
    }
    onScreenActiveChanged: panel.setScreenActive(screenActive && visible)
    onVisibleChanged: panel.setScreenActive(screenActive && visible)
    Component.onDestruction: {
        section.gone = true
        if (section.panel)
            section.panel.setScreenActive(false)
        const open = section.editorRoute
        section.editorRoute = null
        if (open && !open.finished)
            open.pop(null)
    }

    Connections {
        target: section.panel
        function onEditorOpened(editor) {
            const stack = section.Navigation.stack
            if (!stack) {
                section.panel.editorClosed()
                return
            }
            const route = section.panel.editorDialog
                ? stack.pushDialog(editorDialogComponent, {"editor": editor}, "gauge-editor")
                : stack.push(editorPageComponent, {"editor": editor}, "gauge-editor")
            section.editorRoute = route
            // A page covers the panel, which pauses while it is covered.
            if (!section.panel.editorDialog)
                section.panel.setScreenActive(false)
            GaugeViews.finishWith(route, section.panel, "editorClosed")
            GaugeViews.finishWith(route, section, "editorFinished")
        }
    }

    function editorFinished() {
        if (section.gone)
            return
        if (section.editorRoute && section.editorRoute.finished)
            section.editorRoute = null
        section.panel.setScreenActive(section.screenActive && section.visible)
    }

    Component { id: editorPageComponent; GaugeEditorPage {} }
    Component { id: editorDialogComponent; GaugeEditorDialog {} }

    component RetryLine: RowLayout {
        property string message
        property string name
        signal retry()
        objectName: name
        Layout.fillWidth: true
        visible: message !== ""
        spacing: 8
        Text {
            Layout.fillWidth: true
            text: parent.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: section.VN.small.pixelSize
            color: section.VN.muted
        }
        Button {
            objectName: parent.name + "-retry"
            flat: true
            text: "Retry"
            onClicked: parent.retry()
        }
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 0

        GaugesStatusRow {
            Layout.fillWidth: true
            panel: section.panel
            largeTargets: section.largeTargets
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: section.VN.border }
        RetryLine {
            name: "gauges-layout-error"
            message: section.panel.layoutError
            onRetry: section.panel.retryLayout()
        }
        RetryLine {
            name: "gauges-connection-error"
            message: section.panel.connectionMessage
            onRetry: section.panel.retryConnection()
        }
        Item { implicitHeight: 12 }
        EqualGaugeTiles {
            Layout.fillWidth: true
            panel: section.panel
        }
        Item { visible: section.panel.tileRows.count > 0 && section.panel.compactLines.count > 0; implicitHeight: 10 }
        CompactGaugesPanel {
            Layout.fillWidth: true
            panel: section.panel
        }
        VNCard {
            objectName: "gauges-empty"
            visible: section.panel.emptyText !== ""
            Layout.fillWidth: true
            padding: 16
            Text {
                width: parent.width
                text: section.panel.emptyText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: section.VN.body.pixelSize
                color: section.VN.muted
            }
        }
        Item { implicitHeight: 10 }
        Text {
            objectName: "gauges-history-text"
            visible: text !== ""
            Layout.fillWidth: true
            text: section.panel.historyText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: section.VN.small.pixelSize
            color: section.VN.muted
        }
        RetryLine {
            name: "gauges-history-error"
            message: section.panel.historyLoading ? "" : section.panel.historyError
            onRetry: section.panel.retryHistory()
        }
        Button {
            id: older
            objectName: "gauges-load-older"
            // Not wider than its label, and never wider than the column: a button that keeps its
            // full width in a narrow sidebar widens every line of the panel past the sidebar.
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
            flat: true
            enabled: section.panel.canLoadOlder
            onClicked: section.panel.loadOlderHistory()
            contentItem: RowLayout {
                spacing: 6
                VNIcon { name: "history"; size: 18; color: older.enabled ? section.VN.accentText : section.VN.muted }
                Text {
                    Layout.fillWidth: true
                    text: "Load earlier CAN readings (6 days)"
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    // The accent does not reach 4.5:1 on the panel's light grey; the icon keeps it.
                    color: older.enabled ? section.VN.ink : section.VN.muted
                }
            }
        }
    }
}
