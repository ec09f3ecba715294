import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistory

// The event filters: a chip per kind of event with its count, "Clear filters" while one is on,
// and what the counts mean or how many records match.
Column {
    id: panel

    required property HistoryEventControls controls

    objectName: "history-event-panel"
    spacing: 4

    Flow {
        width: panel.width
        spacing: 6

        Repeater {
            model: panel.controls.chips
            delegate: Button {
                id: chip

                required property var modelData

                objectName: "history-event-" + modelData.name
                checkable: true
                checked: modelData.selected
                enabled: panel.controls.chipsEnabled
                text: modelData.label
                Accessible.name: modelData.label
                onClicked: panel.controls.toggle(modelData.name)
                contentItem: Row {
                    spacing: 6

                    VNIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: chip.modelData.icon
                        size: 16
                        color: chip.modelData.colour
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.text
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: panel.VN.small.pixelSize
                    }
                }
                background: Rectangle {
                    implicitHeight: 32
                    radius: 16
                    color: chip.checked ? "#4D2F81B7" : "#1AFFFFFF"
                    border.color: chip.checked ? "#2F81B7" : "#33FFFFFF"
                    opacity: chip.enabled ? 1 : 0.5
                }
            }
        }
        Button {
            id: clear

            objectName: "history-clear-event-filters"
            visible: panel.controls.clearShown
            flat: true
            text: "Clear filters"
            onClicked: panel.controls.clearFilters()
            contentItem: Text {
                text: clear.text
                textFormat: Text.PlainText
                color: "#8FC3EA"
                font.pixelSize: panel.VN.small.pixelSize
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
    Text {
        objectName: "history-event-count"
        width: panel.width
        text: panel.controls.caption
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#CCFFFFFF"
        font.pixelSize: panel.VN.small.pixelSize
    }
}
