import QtQuick
import QtQuick.Controls
import Vantorel.LiveMapControls

// The delivery day picker inside the deliveries sheet: one month at a time between the first
// and last days the sheet offers; a tapped day is chosen and the picker closes.
Column {
    id: picker
    objectName: "map-day-picker"

    required property MapClientSheetsState sheets
    property color ink: "white"

    spacing: 4

    Item {
        width: picker.width
        height: 40
        MapToolbarButton {
            objectName: "map-day-picker-earlier"
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            size: 36
            iconSize: 20
            icon: "chevron_left"
            tooltip: "Previous month"
            enabled_: picker.sheets.earlierMonth
            foreground: picker.ink
            onActivated: picker.sheets.showMonth(-1)
        }
        Text {
            objectName: "map-day-picker-title"
            anchors.centerIn: parent
            text: picker.sheets.pickerTitle
            textFormat: Text.PlainText
            color: picker.ink
            font.weight: Font.DemiBold
        }
        MapToolbarButton {
            objectName: "map-day-picker-later"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            size: 36
            iconSize: 20
            icon: "chevron_right"
            tooltip: "Next month"
            enabled_: picker.sheets.laterMonth
            foreground: picker.ink
            onActivated: picker.sheets.showMonth(1)
        }
    }
    DayOfWeekRow {
        width: picker.width
        locale: Qt.locale("en_GB")
        delegate: Text {
            required property string shortName
            text: shortName
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: Qt.rgba(picker.ink.r, picker.ink.g, picker.ink.b, 0.64)
            font.pixelSize: 12
        }
    }
    MonthGrid {
        id: grid
        width: picker.width
        month: picker.sheets.pickerMonth.getMonth()
        year: picker.sheets.pickerMonth.getFullYear()
        locale: Qt.locale("en_GB")
        delegate: Text {
            required property var model
            readonly property bool offered: model.month === grid.month && picker.sheets.dayOffered(model.date)
            objectName: "map-day-" + model.year + "-" + (model.month + 1) + "-" + model.day
            text: model.day
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            height: 32
            color: Qt.rgba(picker.ink.r, picker.ink.g, picker.ink.b, offered ? 1 : 0.3)
        }
        onClicked: date => {
            if (date.getMonth() === grid.month && picker.sheets.dayOffered(date))
                picker.sheets.chooseDay(date)
        }
    }
}
