import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.LiveMapGauges

// The live details of one reading in a glass sheet: title, the reading large, the paused note and
// the fields, rebuilt whenever the sheet's state moves on.
ColumnLayout {
    id: view

    required property QtObject sheet
    property color warningColour: "#F4C571"

    objectName: "gauge-details-" + (sheet ? sheet.key : "")
    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 22
        Layout.rightMargin: 22
        Text {
            objectName: "gauge-details-title"
            Layout.fillWidth: true
            text: view.sheet ? view.sheet.label : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 22
            font.weight: Font.DemiBold
            color: view.VN.ink
        }
        ToolButton {
            id: close
            objectName: "gauge-details-close"
            Accessible.name: "Close gauge details"
            contentItem: VNIcon { name: "close"; size: 20; color: view.VN.ink }
            onClicked: view.Navigation.route.pop(null)
        }
    }
    RowLayout {
        Layout.topMargin: 12
        Layout.leftMargin: 22
        Layout.rightMargin: 22
        spacing: 4
        Text {
            objectName: "gauge-details-value"
            text: view.sheet && view.sheet.usable ? view.sheet.display : "No reading"
            textFormat: Text.PlainText
            font.pixelSize: view.sheet && view.sheet.usable ? 26 : 15
            font.weight: view.sheet && view.sheet.usable ? Font.DemiBold : Font.Normal
            color: !view.sheet || !view.sheet.usable ? view.VN.muted
                 : view.sheet.warning ? view.warningColour : view.VN.ink
        }
        Text {
            visible: text !== ""
            Layout.alignment: Qt.AlignBaseline
            text: view.sheet ? view.sheet.unit : ""
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: view.VN.muted
        }
    }
    Text {
        objectName: "gauge-details-paused"
        visible: view.sheet && !view.sheet.live
        Layout.topMargin: 14
        Layout.leftMargin: 22
        Layout.rightMargin: 22
        Layout.fillWidth: true
        text: "Live updates are unavailable. The last received value is shown."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: view.VN.small.pixelSize
        color: view.VN.muted
    }
    ColumnLayout {
        Layout.topMargin: 20
        Layout.leftMargin: 22
        Layout.rightMargin: 22
        Layout.bottomMargin: 12
        Layout.fillWidth: true
        spacing: 12
        Repeater {
            model: view.sheet ? view.sheet.fields : []
            delegate: ColumnLayout {
                required property var modelData
                objectName: "gauge-details-field-" + modelData.label
                Layout.fillWidth: true
                spacing: 3
                Text {
                    text: modelData.label
                    textFormat: Text.PlainText
                    font.pixelSize: view.VN.small.pixelSize
                    color: view.VN.muted
                }
                Text {
                    Layout.fillWidth: true
                    text: modelData.value
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: view.VN.body.pixelSize
                    color: view.VN.ink
                }
            }
        }
    }
}
