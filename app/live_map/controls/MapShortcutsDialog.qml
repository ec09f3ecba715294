import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapControls

// The keyboard shortcuts of the map: each key combination in a small pill and what it does.
Dialog {
    id: dialog
    objectName: "map-shortcuts-dialog"

    required property MapControlsState controls

    modal: true
    width: 340
    padding: 20
    anchors.centerIn: parent
    title: "Keyboard shortcuts"
    background: Rectangle {
        radius: 16
        color: "#2C2C2C"
    }
    header: Text {
        text: dialog.title
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 18
        font.weight: Font.DemiBold
        leftPadding: 20
        topPadding: 20
    }

    contentItem: Column {
        spacing: 8
        Repeater {
            model: dialog.controls.shortcuts
            delegate: Row {
                id: row
                required property var modelData
                spacing: 12
                Rectangle {
                    width: keysText.implicitWidth + 12
                    height: keysText.implicitHeight + 6
                    radius: 6
                    color: Qt.rgba(1, 1, 1, 0.1)
                    border.color: Qt.rgba(1, 1, 1, 0.18)
                    border.width: 1
                    Text {
                        id: keysText
                        anchors.centerIn: parent
                        text: row.modelData.keys
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: "monospace"
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.description
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 14
                }
            }
        }
    }

    footer: Item {
        implicitHeight: closeButton.implicitHeight + 24
        Button {
            id: closeButton
            objectName: "map-shortcuts-close"
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            text: "Close"
            onClicked: dialog.close()
        }
    }
}
