import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The records dialog over the workspace; it answers the tab's recordsRequested. The records
// show only after an account check while the tab is shown, and leave with the tab.
Item {
    id: pane

    required property AssetControlTabItem tab

    implicitWidth: 0
    implicitHeight: 0

    AssetControlRecordsDialogState {
        id: records
        tab: pane.tab
    }

    Connections {
        target: pane.tab
        function onRecordsRequested(assetId, section) {
            records.openFor(assetId, section)
        }
    }

    Popup {
        id: popup
        objectName: "asset-control-records-dialog"
        parent: Overlay.overlay
        visible: records.open
        modal: true
        // Closed only through the state, so that its binding stays.
        closePolicy: Popup.NoAutoClose
        x: parent ? Math.round((parent.width - width) / 2) : 0
        y: parent ? Math.round((parent.height - height) / 2) : 0
        padding: 0
        width: Math.min(1120, (parent ? parent.width : 1120) - 32)
        height: Math.min(800, (parent ? parent.height : 800) - 40)
        background: null
        focus: true

        readonly property bool narrow: width < 500
        readonly property bool segments: !narrow && 14 * AssetControlMotion.textScale <= 19

        // The card is drawn inside the theme host: the overlay is outside the tab's theme.
        contentItem: VNThemeHost {
            focus: true
            Keys.onEscapePressed: event => {
                event.accepted = true
                records.close()
            }
            Rectangle {
                anchors.fill: parent
                color: VN.cardColour
                radius: 16
                border.color: VN.border
                clip: true

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.margins: 16
                        Layout.bottomMargin: 6
                        Text {
                            Layout.fillWidth: true
                            text: "Asset records"
                            textFormat: Text.PlainText
                            color: VN.ink
                            font.pixelSize: 19
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                        }
                        VNTextButton {
                            objectName: "asset-control-records-close"
                            iconName: "close"
                            tip: "Close asset records"
                            onClicked: records.close()
                        }
                    }

                    Text {
                        objectName: "asset-control-records-subtitle"
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        visible: records.revealed && text !== ""
                        text: popup.narrow ? records.shortSubtitle : records.subtitle
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: popup.narrow ? 2 : 4
                        elide: Text.ElideRight
                        color: VN.muted
                        font.pixelSize: VN.small.pixelSize
                        Accessible.name: records.subtitle
                    }

                    RowLayout {
                        objectName: "asset-control-record-kind"
                        Layout.leftMargin: 16
                        Layout.topMargin: 8
                        Layout.bottomMargin: 8
                        visible: records.revealed && popup.segments
                        spacing: 4
                        Repeater {
                            model: [{kind: "changes", label: "Changes", icon: "history"},
                                    {kind: "deviceLog", label: "Device log", icon: "receipt_long"}]
                            delegate: VNTextButton {
                                required property var modelData
                                objectName: "asset-control-record-kind-" + modelData.kind
                                text: modelData.label
                                iconName: modelData.icon
                                outlined: records.recordKind === modelData.kind
                                onClicked: records.recordKind = modelData.kind
                            }
                        }
                    }
                    ComboBox {
                        objectName: "asset-control-record-kind"
                        Layout.leftMargin: 16
                        Layout.topMargin: 8
                        Layout.bottomMargin: 8
                        visible: records.revealed && !popup.segments
                        model: ["Changes", "Device log"]
                        currentIndex: records.recordKind === "deviceLog" ? 1 : 0
                        Accessible.name: "History view"
                        onActivated: index => records.recordKind = index === 1 ? "deviceLog" : "changes"
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        visible: records.revealed
                        implicitHeight: 1
                        color: VN.border
                    }

                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true

                        AssetControlHistoryPanel {
                            id: panel
                            anchors.fill: parent
                            anchors.margins: 16
                            visible: records.revealed
                            tab: pane.tab
                            assetId: records.assetId
                            clientId: records.clientId
                            kind: records.recordKind
                            onFailed: records.panelFailed(panel.history)
                            onOpenWebRequested: records.openWeb()
                        }

                        BusyIndicator {
                            anchors.centerIn: parent
                            visible: records.verifying
                            running: visible
                        }

                        ColumnLayout {
                            anchors.centerIn: parent
                            width: Math.min(parent.width - 32, 420)
                            visible: !records.revealed && !records.verifying
                            spacing: 10
                            Text {
                                objectName: "asset-control-records-body"
                                Layout.fillWidth: true
                                text: records.bodyText
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                horizontalAlignment: Text.AlignHCenter
                                color: VN.muted
                            }
                            VNTextButton {
                                Layout.alignment: Qt.AlignHCenter
                                visible: records.verifyError !== ""
                                text: "Try again"
                                outlined: true
                                onClicked: records.reveal()
                            }
                        }
                    }
                }
            }
        }
    }
}
