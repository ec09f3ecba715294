import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme

// The centred message that stands in for the assets: an icon, a title, a sentence and the
// actions that may help.
Item {
    id: message

    property string icon
    property string title
    property string text
    /// Each {key, icon, label}.
    property var actions: []
    signal actionChosen(string key)

    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(message.width - 48, 460)
        spacing: 10

        VNIcon {
            Layout.alignment: Qt.AlignHCenter
            name: message.icon
            size: 40
            color: message.VN.muted
        }
        Text {
            objectName: "asset-control-message-title"
            Layout.fillWidth: true
            text: message.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: message.VN.ink
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "asset-control-message-text"
            Layout.fillWidth: true
            text: message.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: message.VN.mutedOnCard
            font.pixelSize: message.VN.small.pixelSize
        }
        Flow {
            Layout.fillWidth: true
            Layout.topMargin: 6
            visible: message.actions.length > 0
            spacing: 8
            Repeater {
                model: message.actions
                delegate: Button {
                    required property var modelData
                    objectName: modelData.key
                    text: modelData.label
                    flat: true
                    onClicked: message.actionChosen(modelData.key)
                    contentItem: RowLayout {
                        spacing: 6
                        VNIcon {
                            name: modelData.icon
                            size: 18
                            color: message.VN.accentText
                        }
                        Text {
                            text: modelData.label
                            textFormat: Text.PlainText
                            color: message.VN.accentText
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                    }
                    background: Rectangle {
                        radius: 18
                        color: "transparent"
                        border.width: 1
                        border.color: message.VN.border
                    }
                }
            }
        }
    }
}
