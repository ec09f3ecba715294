import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.PrestartChecklist

// The meter readings the checklist asks for, with a warning when one is lower than the last.
VNCard {
    id: card

    required property PrestartScreenState screen
    readonly property color amberInk: card.VN.theme === VNTheme.VNTheme.light ? "#8A5A0B" : "#F5C26B"

    objectName: "prestart-meters-card"
    implicitHeight: column.implicitHeight + topPadding + bottomPadding

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12
        Text {
            text: "Meter readings"
            textFormat: Text.PlainText
            color: card.VN.ink
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        PrestartMeterField {
            objectName: "prestart-meter-hours"
            Layout.fillWidth: true
            visible: card.screen.showHours
            label: card.screen.hoursLabel
            lastRecorded: card.screen.hoursLastRecorded
            unit: "h"
            text: card.screen.hoursText
            onEdited: text => card.screen.hoursText = text
        }
        PrestartMeterField {
            objectName: "prestart-meter-kilometres"
            Layout.fillWidth: true
            visible: card.screen.showKilometres
            label: card.screen.kilometresLabel
            lastRecorded: card.screen.kilometresLastRecorded
            unit: "km"
            text: card.screen.kilometresText
            onEdited: text => card.screen.kilometresText = text
        }
        RowLayout {
            Layout.fillWidth: true
            visible: card.screen.metersWarning !== ""
            spacing: 8
            VNIcon {
                Layout.alignment: Qt.AlignTop
                name: "info"
                size: 18
                color: card.amberInk
            }
            Text {
                objectName: "prestart-meters-warning"
                Layout.fillWidth: true
                text: card.screen.metersWarning
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: card.amberInk
                font.pixelSize: 13
            }
        }
    }
}
