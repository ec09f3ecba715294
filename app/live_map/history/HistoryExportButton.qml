import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistory

// "Export": the trips-and-stops report as PDF or Excel, the raw records as CSV, or the report
// e-mailed; an hourglass while an export runs.
HistoryTextButton {
    id: button

    required property HistoryExportMenu exports

    objectName: "history-export"
    label: "Export"
    icon: button.exports.exporting ? "hourglass_empty" : "download"
    enabled_: button.exports.enabled
    onClicked: menu.open()

    HoverHandler {
        id: tipHover
    }
    HistoryToolTip {
        visible: tipHover.hovered
        text: "Export trips and stops"
    }

    Menu {
        id: menu

        objectName: "history-export-menu"
        y: button.height

        Repeater {
            model: [
                { format: "pdf", label: "Save PDF" },
                { format: "excel", label: "Save Excel" },
                { format: "csv", label: "Save CSV records" },
                { format: "email", label: "Email report\u2026" }
            ]
            delegate: MenuItem {
                required property var modelData

                objectName: "history-export-" + modelData.format
                height: 48
                contentItem: Text {
                    text: modelData.label
                    textFormat: Text.PlainText
                    verticalAlignment: Text.AlignVCenter
                    color: "white"
                    font.pixelSize: 14
                }
                background: Rectangle {
                    color: parent.highlighted ? "#303A43" : "transparent"
                }
                onTriggered: button.exports.exportAs(modelData.format)
            }
        }
        background: Rectangle {
            implicitWidth: 220
            color: "#242930"
            radius: 8
        }
    }
}
