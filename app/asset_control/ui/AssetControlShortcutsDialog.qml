import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The keys the workspace answers to. Ctrl is this desktop's command key.
Popup {
    id: dialog

    objectName: "asset-control-shortcuts-dialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(400, parent ? parent.width - 32 : 400)
    modal: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        color: dialog.VN.cardColour
        radius: 16
        border.width: dialog.VN.cardBorderWidth
        border.color: dialog.VN.border
    }

    contentItem: ColumnLayout {
        spacing: 12
        Text {
            text: "Keyboard shortcuts"
            textFormat: Text.PlainText
            color: dialog.VN.ink
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        ColumnLayout {
            Layout.maximumWidth: 360
            spacing: 0
            Repeater {
                model: [
                    { cap: "↑  ↓", text: "Previous or next asset" },
                    { cap: "Space", text: "Tick or untick the asset" },
                    { cap: "Ctrl F", text: "Search assets" },
                    { cap: "Esc", text: "Clear the search, then ticked assets" }
                ]
                delegate: RowLayout {
                    required property var modelData
                    required property int index
                    Layout.topMargin: 6
                    Layout.bottomMargin: 6
                    spacing: 14
                    Rectangle {
                        objectName: "asset-control-shortcut-cap-" + index
                        Layout.preferredWidth: 70
                        Layout.preferredHeight: cap.implicitHeight + 6
                        radius: 6
                        color: dialog.VN.field
                        border.width: 1
                        border.color: dialog.VN.border
                        Text {
                            id: cap
                            anchors.centerIn: parent
                            text: modelData.cap
                            textFormat: Text.PlainText
                            color: dialog.VN.ink
                            font.pixelSize: dialog.VN.small.pixelSize
                            font.weight: Font.DemiBold
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: modelData.text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: dialog.VN.ink
                        font.pixelSize: dialog.VN.body.pixelSize
                    }
                }
            }
        }
        VNTextButton {
            objectName: "asset-control-shortcuts-done"
            Layout.alignment: Qt.AlignRight
            text: "Done"
            onClicked: dialog.close()
        }
    }
}
