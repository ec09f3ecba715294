import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme

// The date-range picker of the activity and insights tabs and the pre-start history: a month at
// a time, days the Australian way, the range typed or tapped; its state decides what can be chosen.
Popup {
    id: popup

    required property AssetDateRangePicker picker

    objectName: "asset-date-range-picker"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, parent ? parent.width - 24 : 360)
    modal: true
    padding: 16
    visible: picker.open
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: popup.picker.dismiss()

    background: Rectangle {
        color: popup.VN.cardColour
        radius: 16
        border.color: popup.VN.border
    }

    contentItem: ColumnLayout {
        spacing: 8

        Text {
            objectName: "asset-date-range-help"
            text: popup.picker.helpText
            textFormat: Text.PlainText
            font.pixelSize: popup.VN.small.pixelSize
            color: Qt.alpha(popup.VN.ink, 0.7)
        }
        Text {
            objectName: "asset-date-range-title"
            Layout.fillWidth: true
            text: popup.picker.rangeTitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: popup.VN.heading.pixelSize
            color: popup.VN.ink
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: [
                    {name: "start", label: "Start date", text: popup.picker.startText, error: popup.picker.startError},
                    {name: "end", label: "End date", text: popup.picker.endText, error: popup.picker.endError}
                ]
                ColumnLayout {
                    id: field
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 2
                    TextField {
                        objectName: "asset-date-range-" + field.modelData.name
                        Layout.fillWidth: true
                        placeholderText: field.modelData.label + " (dd/mm/yyyy)"
                        text: field.modelData.text
                        inputMethodHints: Qt.ImhDate
                        Accessible.name: field.modelData.label
                        onEditingFinished: {
                            if (field.modelData.name === "start")
                                popup.picker.typeStart(text)
                            else
                                popup.picker.typeEnd(text)
                        }
                    }
                    Text {
                        objectName: "asset-date-range-" + field.modelData.name + "-error"
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: field.modelData.error
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: popup.VN.small.pixelSize
                        color: popup.VN.materialTheme.error
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            ToolButton {
                objectName: "asset-date-range-earlier"
                text: "‹"
                enabled: popup.picker.earlierMonth
                Accessible.name: "Previous month"
                onClicked: popup.picker.showMonth(-1)
            }
            Text {
                objectName: "asset-date-range-month"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: popup.picker.monthTitle
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                color: popup.VN.ink
            }
            ToolButton {
                objectName: "asset-date-range-later"
                text: "›"
                enabled: popup.picker.laterMonth
                Accessible.name: "Next month"
                onClicked: popup.picker.showMonth(1)
            }
        }
        DayOfWeekRow {
            Layout.fillWidth: true
            locale: Qt.locale("en_AU")
            delegate: Text {
                required property string shortName
                text: shortName
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                color: Qt.alpha(popup.VN.ink, 0.7)
                font.pixelSize: popup.VN.small.pixelSize
            }
        }
        MonthGrid {
            id: grid
            Layout.fillWidth: true
            month: popup.picker.month - 1
            year: popup.picker.year
            locale: Qt.locale("en_AU")
            delegate: Rectangle {
                id: cell
                required property var model
                readonly property bool inMonth: model.month === grid.month
                // Re-read whenever the picker changes.
                readonly property int role: popup.picker.revision >= 0 && inMonth
                    ? popup.picker.dayRole(model.year, model.month + 1, model.day) : 0
                readonly property bool chosen: (role & AssetDateRangePicker.Start) || (role & AssetDateRangePicker.End)
                objectName: inMonth ? "asset-date-range-day-" + model.year + "-" + (model.month + 1) + "-" + model.day : ""
                implicitWidth: 40
                implicitHeight: 36
                radius: chosen ? height / 2 : 0
                color: chosen ? popup.VN.materialTheme.primary
                     : (role & AssetDateRangePicker.Inside) ? Qt.rgba(popup.VN.materialTheme.primary.r, popup.VN.materialTheme.primary.g, popup.VN.materialTheme.primary.b, 0.16)
                     : "transparent"
                border.width: (role & AssetDateRangePicker.Today) && !chosen ? 1 : 0
                border.color: popup.VN.materialTheme.primary
                Text {
                    anchors.centerIn: parent
                    visible: cell.inMonth
                    text: cell.model.day
                    textFormat: Text.PlainText
                    color: cell.chosen ? popup.VN.materialTheme.onPrimary : popup.VN.ink
                    opacity: (cell.role & AssetDateRangePicker.Selectable) ? 1 : 0.38
                }
                // The cell's own year, month and day: no time zone comes between.
                TapHandler {
                    enabled: cell.inMonth
                    onTapped: popup.picker.tapDay(cell.model.year, cell.model.month + 1, cell.model.day)
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "asset-date-range-cancel"
                flat: true
                text: "Cancel"
                onClicked: popup.picker.dismiss()
            }
            Button {
                objectName: "asset-date-range-save"
                flat: true
                text: "Save"
                enabled: popup.picker.canSave
                onClicked: popup.picker.save()
            }
        }
    }
}
