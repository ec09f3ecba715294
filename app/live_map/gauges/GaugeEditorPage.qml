import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.LiveMapGauges

// The gauge editor as a full page: scope, pins in order with sizes, every known gauge with its
// switch and pin, resets and Save. Leaving drops unsaved changes; a save that went through
// closes the page.
Rectangle {
    id: page

    required property QtObject editor

    objectName: "gauge-editor-page"
    color: VN.surface

    Connections {
        target: page.editor
        function onCloseRequested() { page.Navigation.route.pop(null) }
    }
    Binding { target: page.Navigation.route; property: "popAllowed"; value: !page.editor.busy; when: page.Navigation.route !== null }

    MacosAppBar {
        id: bar
        objectName: "gauge-editor-app-bar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "Customise gauges"
        canGoBack: true
        onBackRequested: if (!page.editor.busy) page.Navigation.route.pop(null)
        actions: [
            VNTextButton {
                objectName: "gauge-editor-bar-save"
                // On the bar's brand colour, in the bar's own text colour.
                ink: bar.foregroundColor
                enabled: page.editor.canSave
                text: page.editor.busy ? "" : "Save"
                BusyIndicator { anchors.centerIn: parent; width: 18; height: 18; running: page.editor.busy; visible: running }
                onClicked: page.editor.save()
            }
        ]
    }

    component Small: Text {
        objectName: "gauge-editor-note"
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: page.VN.small.pixelSize
        color: page.VN.muted
    }
    component Heading: Text {
        Layout.fillWidth: true
        Layout.topMargin: 8
        textFormat: Text.PlainText
        font.pixelSize: page.VN.heading.pixelSize
        font.weight: Font.DemiBold
        color: page.VN.ink
    }

    Flickable {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentHeight: column.implicitHeight + 32
        clip: true
        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 10

            Heading { objectName: "gauge-editor-title"; Layout.topMargin: 0; text: page.editor.title; wrapMode: Text.Wrap }
            Text {
                Layout.fillWidth: true
                text: "Choose which gauges appear, then pin and order the ones you use most."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: page.VN.body.pixelSize
                color: page.VN.ink
            }
            Small { text: "Main map cards use an equal size. Tracker readings and meters share a compact panel below them, with ignition totals first. Saved sizes apply to the web gauges and the compact readings." }
            GaugeScopeField {
                Layout.fillWidth: true
                editor: page.editor
                label: "Save settings for"
            }
            Small { objectName: "gauge-editor-explanation"; text: page.editor.explanation }
            Text {
                objectName: "gauge-editor-error"
                visible: page.editor.error !== ""
                Layout.fillWidth: true
                text: page.editor.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: page.VN.body.pixelSize
                color: "#C0392B"
            }

            Heading { text: "Pinned, in order" }
            Small { visible: page.editor.pins.length === 0; text: "No gauges pinned. Visible readings appear automatically." }
            GaugePinList {
                Layout.fillWidth: true
                editor: page.editor
                numbered: false
            }

            Heading { text: "Available" }
            TextField {
                objectName: "gauge-editor-filter"
                Layout.fillWidth: true
                placeholderText: "Filter gauges…"
                placeholderTextColor: page.VN.mutedOnCard
                enabled: !page.editor.busy
                onTextEdited: page.editor.setFilter(text)
            }
            RowLayout {
                VNTextButton { objectName: "gauge-editor-show-all"; outlined: true; text: "Show all"; enabled: !page.editor.busy; onClicked: page.editor.setAllShown(true) }
                VNTextButton { objectName: "gauge-editor-hide-all"; outlined: true; text: "Hide all"; enabled: !page.editor.busy; onClicked: page.editor.setAllShown(false) }
            }
            Small {
                visible: page.editor.rows.length === 0
                text: page.editor.hasKeys ? "No gauges match the filter." : "No gauge keys known for this asset yet."
            }
            Repeater {
                model: page.editor.rows
                delegate: Rectangle {
                    id: row
                    required property var modelData
                    objectName: "gauge-editor-row-" + modelData.key
                    Layout.fillWidth: true
                    implicitHeight: rowLine.implicitHeight + 16
                    radius: 10
                    color: page.VN.field
                    border.color: page.VN.border
                    TapHandler { enabled: !page.editor.busy; onTapped: page.editor.toggleShown(row.modelData.key) }
                    RowLayout {
                        id: rowLine
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 8 }
                        CheckBox {
                            objectName: "gauge-editor-check-" + row.modelData.key
                            checked: row.modelData.shown
                            enabled: !page.editor.busy
                            onToggled: page.editor.setShown(row.modelData.key, checked)
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                text: row.modelData.label
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: page.VN.ink
                            }
                            Text {
                                objectName: "gauge-editor-status-" + row.modelData.key
                                text: row.modelData.status
                                textFormat: Text.PlainText
                                font.pixelSize: page.VN.small.pixelSize
                                color: page.VN.muted
                            }
                        }
                        GaugePinButton {
                            editor: page.editor
                            key: row.modelData.key
                            pinned: row.modelData.pinned
                        }
                    }
                }
            }
            Small { text: "Unpinned gauges follow pinned gauges. Pin extra readings to include them while parked. Speed and engine diagnostics still follow activity; hidden gauges stay hidden." }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: page.editor.resetChoices
                    delegate: VNTextButton {
                        required property var modelData
                        outlined: true
                        objectName: "gauge-editor-reset-" + modelData.scope
                        text: modelData.label
                        enabled: !page.editor.busy
                        onClicked: page.editor.reset(modelData.scope)
                    }
                }
            }
            VNTextButton {
                objectName: "gauge-editor-save"
                filled: true
                text: "Save settings"
                enabled: page.editor.canSave
                onClicked: page.editor.save()
            }
        }
    }
}
