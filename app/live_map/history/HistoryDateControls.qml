import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistory

// The day and range controls: the narrow date row with its caption, or the wide row of 430
// with the range box and its menu. Every choice goes to the controls' state.
Item {
    id: root

    required property var controls
    property bool wide: false

    implicitWidth: root.wide ? 430 : 320
    implicitHeight: form.item ? form.item.implicitHeight : 0

    // One form at a time, so each control's identifier names one item.
    Loader {
        id: form

        width: root.width
        sourceComponent: root.wide ? wideForm : narrowForm
    }

    Component {
        id: narrowForm

        Item {
            implicitHeight: narrowRow.height + caption.implicitHeight + 2

            Row {
                id: narrowRow

                width: parent.width
                height: 40
                spacing: 4

                HistoryIconButton {
                    objectName: "history-previous-day"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "chevron_left"
                    tip: "Previous day"
                    onClicked: root.controls.step(-1)
                }
                Rectangle {
                    objectName: "history-date-picker"
                    anchors.verticalCenter: parent.verticalCenter
                    width: narrowRow.width - 36 * 2 - todayButton.width - narrowRow.spacing * 3
                    height: 36
                    radius: 8
                    color: dayHover.hovered ? "#303A43" : "transparent"
                    Accessible.role: Accessible.Button
                    Accessible.name: dayLabel.text
                    Accessible.onPressAction: root.controls.pickDay()

                    Text {
                        id: dayLabel

                        anchors.centerIn: parent
                        width: parent.width - 12
                        horizontalAlignment: Text.AlignHCenter
                        text: root.controls.dayText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: "white"
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    HoverHandler {
                        id: dayHover
                    }
                    TapHandler {
                        onTapped: root.controls.pickDay()
                    }
                }
                HistoryIconButton {
                    objectName: "history-next-day"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "chevron_right"
                    tip: "Next day"
                    enabled_: root.controls.nextDayEnabled
                    onClicked: root.controls.step(1)
                }
                HistoryTextButton {
                    id: todayButton

                    objectName: "history-today"
                    anchors.verticalCenter: parent.verticalCenter
                                        label: "Today"
                    enabled_: root.controls.todayEnabled
                    onClicked: root.controls.loadToday()
                }
            }
            Text {
                id: caption

                objectName: "history-date-caption"
                anchors { top: narrowRow.bottom; topMargin: 2; left: parent.left; right: parent.right }
                horizontalAlignment: Text.AlignHCenter
                text: root.controls.caption
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "#CCFFFFFF"
                font.pixelSize: root.VN.small.pixelSize
            }
        }
    }

    Component {
        id: wideForm

        Item {
            implicitHeight: 44

            Row {
                id: wideRow

                anchors.verticalCenter: parent.verticalCenter
                width: 430
                height: 44
                spacing: 4

                HistoryIconButton {
                    objectName: "history-previous-day"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "chevron_left"
                    tip: "Previous day"
                    onClicked: root.controls.step(-1)
                }
                Rectangle {
                    id: rangeBox

                    objectName: "history-range"
                    anchors.verticalCenter: parent.verticalCenter
                    width: wideRow.width - 36 * 2 - wideToday.width - localTime.width - wideRow.spacing * 4 - 6
                    height: 40
                    radius: 8
                    color: "#FF303A43"
                    Accessible.role: Accessible.ButtonMenu
                    Accessible.name: "Choose history date range"
                    Accessible.onPressAction: wideMenu.open()

                    Rectangle {
                        objectName: "history-date-picker"
                        anchors.fill: parent
                        radius: 8
                        color: "transparent"
                        border.color: rangeHover.hovered ? "#4DFFFFFF" : "transparent"

                        Row {
                            anchors { fill: parent; leftMargin: 10; rightMargin: 4 }
                            spacing: 6

                            VNIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "calendar_today"
                                size: 18
                                color: "white"
                            }
                            Text {
                                objectName: "history-range-text"
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 18 - 22 - 12
                                text: root.controls.rangeText
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                // The row's width is fixed: a range's two dates shrink a little
                                // before they would be cut.
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 11
                                color: "white"
                                font.pixelSize: 14
                            }
                            VNIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "arrow_drop_down"
                                size: 22
                                color: "white"
                            }
                        }
                    }
                    HoverHandler {
                        id: rangeHover
                    }
                    TapHandler {
                        onTapped: wideMenu.open()
                    }
                    HistoryToolTip {
                        visible: rangeHover.hovered && !wideMenu.visible
                        text: root.controls.rangeToolTip
                    }
                    HistoryRangeMenu {
                        id: wideMenu

                        objectName: "history-range-menu"
                        y: rangeBox.height
                        items: root.controls.wideMenu
                        onChosen: (value) => root.controls.choosePreset(value)
                    }
                }
                HistoryIconButton {
                    objectName: "history-next-day"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "chevron_right"
                    tip: "Next day"
                    enabled_: root.controls.nextDayEnabled
                    onClicked: root.controls.step(1)
                }
                HistoryTextButton {
                    id: wideToday

                    objectName: "history-today"
                    anchors.verticalCenter: parent.verticalCenter
                    label: "Today"
                    enabled_: root.controls.todayEnabled
                    onClicked: root.controls.loadToday()
                }
                Text {
                    id: localTime

                    anchors.verticalCenter: parent.verticalCenter
                    leftPadding: 6
                    text: "Local time"
                    textFormat: Text.PlainText
                    color: "#CCFFFFFF"
                    font.pixelSize: root.VN.small.pixelSize

                    HoverHandler {
                        id: localHover
                    }
                    HistoryToolTip {
                        visible: localHover.hovered
                        text: "History dates and times use your device’s local timezone"
                    }
                }
            }
        }
    }
}
