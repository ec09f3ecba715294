import QtQuick
import QtQuick.Controls
import Vantorel.Navigation
import Vantorel.Desktop

// The update barrier around every route: while an update is being prepared the app takes no
// input or focus, is dimmed, and says so in a card.
ContentSlot {
    id: barrier

    readonly property bool preparing: WindowsUpdateLifecycle.preparing

    enabled: !preparing

    Item {
        objectName: "windowsUpdateBarrier"
        z: 1000
        visible: barrier.preparing

        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.4)
        }

        Rectangle {
            objectName: "windowsUpdateCard"
            anchors.centerIn: parent
            width: cardRow.implicitWidth + 40
            height: cardRow.implicitHeight + 32
            radius: 12
            color: "#2b2f36"

            Row {
                id: cardRow
                anchors.centerIn: parent
                spacing: 12

                BusyIndicator {
                    width: 20
                    height: 20
                    running: barrier.preparing
                    anchors.verticalCenter: parent.verticalCenter
                }

                Text {
                    objectName: "windowsUpdateText"
                    text: "Preparing to update…"
                    color: "white"
                    font.pixelSize: 14
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
