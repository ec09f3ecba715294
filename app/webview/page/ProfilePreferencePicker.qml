import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme

// The picker of a theme or client: a search for clients, the choices as radio rows, and the
// reason a choice did not take effect.
VNThemeScope {
    id: root

    property var picker

    theme: picker ? picker.vnTheme : VNTheme.VNTheme.light
    focus: true
    Keys.onEscapePressed: root.picker.close()
    Keys.onBackPressed: root.picker.close()

    Rectangle {
        id: card
        objectName: "profile-preference-card"
        anchors.centerIn: parent
        width: Math.min(root.picker && root.picker.isClient ? 440 : 360, Math.max(240, root.width - 48))
        height: Math.min(root.picker && root.picker.isClient ? 560 : 280, Math.max(200, root.height - 80))
        radius: 16
        color: root.VN.cardColour

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: root.picker ? root.picker.title : ""
                    color: root.VN.ink
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                }
                ToolButton {
                    objectName: "profile-preference-close"
                    contentItem: VNIcon {
                        name: "close"
                    }
                    enabled: root.picker ? !root.picker.pending : false
                    ToolTip.text: "Close"
                    ToolTip.visible: hovered
                    Accessible.name: "Close"
                    onClicked: root.picker.close()
                }
            }
            TextField {
                objectName: "profile-client-search"
                visible: root.picker ? root.picker.isClient : false
                Layout.fillWidth: true
                placeholderText: "\u{1F50D} Search clients"
                onTextChanged: root.picker.query = text
            }
            Text {
                objectName: "profile-preference-error"
                visible: text !== ""
                Layout.fillWidth: true
                text: root.picker ? root.picker.errorText : ""
                color: root.VN.materialTheme.error
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            ListView {
                id: list
                objectName: "profile-preference-list"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: root.picker ? root.picker.items : null
                delegate: Rectangle {
                    id: row
                    required property string value
                    required property string label
                    required property bool selected
                    required property bool pending
                    objectName: "profile-choice-" + value
                    width: ListView.view.width
                    height: 44
                    radius: 8
                    color: selected ? Qt.rgba(root.VN.ink.r, root.VN.ink.g, root.VN.ink.b, 0.06)
                                    : "transparent"
                    enabled: root.picker ? !root.picker.pending : false

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        spacing: 10
                        VNIcon {
                            name: row.selected ? "radio_button_checked" : "radio_button_unchecked"
                            size: 20
                        }
                        Text {
                            Layout.fillWidth: true
                            text: row.label
                            color: root.VN.ink
                            font.weight: row.selected ? Font.DemiBold : Font.Normal
                            elide: Text.ElideRight
                        }
                        BusyIndicator {
                            visible: row.pending
                            running: visible
                            Layout.preferredWidth: 18
                            Layout.preferredHeight: 18
                        }
                    }
                    TapHandler {
                        onTapped: root.picker.select(row.value)
                    }
                }
            }
            Text {
                objectName: "profile-preference-empty"
                visible: list.count === 0
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.picker ? root.picker.emptyText : ""
                color: root.VN.muted
                wrapMode: Text.WordWrap
            }
        }
    }
}
