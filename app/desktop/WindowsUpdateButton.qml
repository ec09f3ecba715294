import QtQuick
import QtQuick.Controls
import Vantorel.Desktop
import Vantorel.Theme

// "Check for updates" on the native home, shown only when the host offers updates.
ToolButton {
    id: button

    property color foreground: button.VN.ink
    readonly property WindowsUpdateButtonState updates: WindowsUpdateButtonState { }

    objectName: "windows-update-button"
    // Hidden, it takes no room in the row it stands in.
    visible: button.updates.shown
    focusPolicy: Qt.StrongFocus
    Accessible.name: button.updates.label
    contentItem: Row {
        spacing: 8
        VNIcon { name: "system_update"; color: button.foreground; size: 20 }
        Text {
            text: button.updates.label
            textFormat: Text.PlainText
            color: button.foreground
            font.pixelSize: 14
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    onClicked: button.updates.press()

    ToolTip {
        objectName: "windows-update-message"
        visible: button.updates.message !== ""
        text: button.updates.message
    }
}
