import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.LiveMapGauges

// The gauge editor in a modal dialog: the catalogue with its switches beside the pins in order,
// then Reset, the scope, Cancel and Save. Escape closes the Reset menu first, then the dialog
// unless a save or reset runs.
Item {
    id: host

    required property QtObject editor
    readonly property bool sideBySide: surface.width - 40 >= 720

    objectName: "gauge-editor-dialog-host"

    Connections {
        target: host.editor
        function onCloseRequested() { host.Navigation.route.pop(null) }
    }
    Binding { target: host.Navigation.route; property: "popAllowed"; value: !host.editor.busy; when: host.Navigation.route !== null }

    function close() {
        if (!host.editor.busy)
            host.Navigation.route.pop(null)
    }

    component SectionTitle: Text {
        textFormat: Text.PlainText
        font.pixelSize: host.VN.small.pixelSize
        font.weight: Font.Bold
        font.letterSpacing: 0.6
        font.capitalization: Font.AllUppercase
        color: host.VN.muted
    }

    Rectangle {
        id: surface
        objectName: "gauge-editor-dialog"
        anchors.centerIn: parent
        width: Math.min(host.width - 64, 1100)
        height: Math.min(host.height - 64, 820)
        radius: 14
        clip: true
        // A card over the panel, on which the section titles' grey reads.
        color: host.VN.cardColour
        border.color: host.VN.border
        focus: true
        Component.onCompleted: forceActiveFocus()
        Keys.onEscapePressed: {
            if (resetMenu.opened)
                resetMenu.close()
            else
                host.close()
        }

        ColumnLayout {
            anchors { fill: parent; leftMargin: 20; topMargin: 14; rightMargin: 20; bottomMargin: 16 }
            enabled: !host.editor.busy
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                VNIcon { name: "tune"; size: 20; color: host.VN.accentText }
                Text {
                    objectName: "gauge-editor-dialog-title"
                    Layout.fillWidth: true
                    text: "Customise gauges · " + VN.isolated(host.editor.title)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: host.VN.heading.pixelSize
                    font.weight: Font.DemiBold
                    color: host.VN.ink
                }
                ToolButton {
                    objectName: "gauge-editor-close"
                    Accessible.name: "Close"
                    contentItem: VNIcon { name: "close"; size: 20; color: host.VN.ink }
                    onClicked: host.close()
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: summary.implicitHeight + 16
                radius: 8
                color: host.VN.field
                border.color: host.VN.border
                Text {
                    id: summary
                    objectName: "gauge-editor-summary"
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 10 }
                    text: host.editor.summary
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: host.VN.small.pixelSize
                    color: host.VN.ink
                }
            }
            Text {
                objectName: "gauge-editor-error"
                visible: host.editor.error !== ""
                Layout.fillWidth: true
                text: host.editor.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#C0392B"
            }

            GridLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                columns: host.sideBySide ? 2 : 1
                columnSpacing: 24
                rowSpacing: 12

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 3
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        SectionTitle { Layout.fillWidth: true; text: "Available" }
                        VNTextButton { objectName: "gauge-editor-select-all"; text: "Select all"; onClicked: host.editor.setAllShown(true) }
                        VNTextButton { objectName: "gauge-editor-clear"; text: "Clear"; onClicked: host.editor.setAllShown(false) }
                    }
                    TextField {
                        objectName: "gauge-editor-filter"
                        Layout.fillWidth: true
                        placeholderText: "Filter gauges…"
                        placeholderTextColor: host.VN.mutedOnCard
                        onTextEdited: host.editor.setFilter(text)
                    }
                    Text {
                        visible: host.editor.rows.length === 0
                        text: "No gauges match the filter."
                        textFormat: Text.PlainText
                        font.pixelSize: host.VN.small.pixelSize
                        color: host.VN.muted
                    }
                    ListView {
                        objectName: "gauge-editor-available"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        spacing: 2
                        model: host.editor.rows
                        delegate: Rectangle {
                            id: row
                            required property var modelData
                            objectName: "gauge-editor-available-" + modelData.key
                            width: ListView.view.width
                            height: 40
                            radius: 6
                            color: "transparent"
                            TapHandler { enabled: !host.editor.busy; onTapped: host.editor.toggleShown(row.modelData.key) }
                            RowLayout {
                                anchors { fill: parent; leftMargin: 4; rightMargin: 4 }
                                spacing: 6
                                CheckBox {
                                    checked: row.modelData.shown
                                    onToggled: host.editor.setShown(row.modelData.key, checked)
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: row.modelData.label
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    color: host.VN.ink
                                }
                                Rectangle {
                                    objectName: "gauge-editor-chip-" + row.modelData.key
                                    implicitWidth: chip.implicitWidth + 12
                                    implicitHeight: chip.implicitHeight + 4
                                    radius: height / 2
                                    color: row.modelData.usable ? GaugeViews.alpha("#1E8449", 0.12) : GaugeViews.alpha(host.VN.muted, 0.12)
                                    Text {
                                        id: chip
                                        anchors.centerIn: parent
                                        text: row.modelData.chip
                                        textFormat: Text.PlainText
                                        font.pixelSize: 11
                                        color: host.VN.ink
                                    }
                                }
                                GaugePinButton {
                                    editor: host.editor
                                    key: row.modelData.key
                                    pinned: row.modelData.pinned
                                }
                            }
                        }
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 2
                    spacing: 8
                    RowLayout {
                        SectionTitle { text: "Shown, in order" }
                        Text {
                            text: "drag to reorder"
                            textFormat: Text.PlainText
                            font.pixelSize: host.VN.small.pixelSize
                            color: host.VN.muted
                        }
                    }
                    Text {
                        visible: host.editor.pins.length === 0
                        Layout.fillWidth: true
                        text: "Nothing pinned — pin gauges on the left to place them first."
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.italic: true
                        font.pixelSize: host.VN.small.pixelSize
                        color: host.VN.muted
                    }
                    Flickable {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        contentHeight: pins.implicitHeight
                        clip: true
                        GaugePinList {
                            id: pins
                            width: parent.width
                            editor: host.editor
                            numbered: true
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: "Gauges you do not pin still appear automatically, after these, in the standard order. Hidden gauges never appear."
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: host.VN.small.pixelSize
                        color: host.VN.muted
                    }
                }
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: host.VN.border }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                VNTextButton {
                    id: resetButton
                    objectName: "gauge-editor-reset"
                    outlined: true
                    text: "Reset"
                    iconName: "restart_alt"
                    trailingIconName: "arrow_drop_down"
                    onClicked: resetMenu.opened ? resetMenu.close() : resetMenu.open()
                    Menu {
                        id: resetMenu
                        objectName: "gauge-editor-reset-menu"
                        y: -height
                        Repeater {
                            model: host.editor.resetChoices
                            delegate: MenuItem {
                                required property var modelData
                                objectName: "gauge-editor-reset-" + modelData.scope
                                text: modelData.label
                                onTriggered: host.editor.reset(modelData.scope)
                            }
                        }
                    }
                }
                Item { Layout.fillWidth: true }
                GaugeScopeField {
                    Layout.preferredWidth: 240
                    Layout.preferredHeight: 36
                    editor: host.editor
                }
                VNTextButton { objectName: "gauge-editor-cancel"; text: "Cancel"; onClicked: host.close() }
                VNTextButton {
                    objectName: "gauge-editor-save"
                    filled: true
                    enabled: host.editor.canSave
                    text: host.editor.busy ? "" : "Save"
                    BusyIndicator { anchors.centerIn: parent; width: 18; height: 18; running: host.editor.busy; visible: running }
                    onClicked: host.editor.save()
                }
            }
        }
    }
}
