import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapControls

// The day's delivery routes: the day and its picker, the switch that draws them, and one row per
// group with its stops; a located stop or a route with points moves the camera to it.
Column {
    id: content
    objectName: "map-deliveries-sheet"

    required property MapClientSheetsState sheets
    property color ink: "white"

    spacing: 8
    padding: 16

    Item {
        width: content.width - 32
        height: 40
        Text {
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            text: "Delivery routes"
            textFormat: Text.PlainText
            color: content.ink
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        MapToolbarButton {
            objectName: "map-deliveries-date"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            size: 40
            iconSize: 22
            icon: "calendar_today"
            tooltip: "Choose delivery date"
            enabled_: !content.sheets.busy
            foreground: content.ink
            onActivated: content.sheets.pickerOpen ? content.sheets.closePicker() : content.sheets.openPicker()
        }
    }
    Text {
        objectName: "map-deliveries-day"
        text: content.sheets.deliveryDay
        textFormat: Text.PlainText
        color: content.ink
    }
    Loader {
        active: content.sheets.pickerOpen
        width: Math.min(content.width - 32, 320)
        sourceComponent: MapDayPicker {
            sheets: content.sheets
            ink: content.ink
        }
    }
    MapSheetSwitch {
        objectName: "map-deliveries-switch"
        text: "Show delivery routes"
        checked: content.sheets.showDeliveries
        onToggled: content.sheets.switchLayer("deliveries", checked)
        ink: content.ink
    }
    Text {
        width: content.width - 32
        text: "Dashed lines show the planned stop order. They are not road directions."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Qt.rgba(content.ink.r, content.ink.g, content.ink.b, 0.72)
        font.pixelSize: 12
    }
    Text {
        visible: content.sheets.error !== ""
        width: content.width - 32
        text: content.sheets.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FF8A80"
    }
    ProgressBar {
        visible: content.sheets.busy
        width: content.width - 32
        indeterminate: true
    }
    Text {
        visible: content.sheets.groups.length === 0 && !content.sheets.busy
        text: "No scheduled delivery routes for this day."
        textFormat: Text.PlainText
        color: content.ink
    }
    Repeater {
        model: content.sheets.groups
        delegate: Column {
            id: group
            required property var modelData
            required property int index
            property bool expanded: true
            objectName: "map-delivery-group-" + index
            width: content.width - 32
            Item {
                width: parent.width
                height: 44
                VNIcon {
                    id: routeIcon
                    anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                    name: "route"
                    size: 22
                    color: group.modelData.colour
                }
                Text {
                    anchors { left: routeIcon.right; leftMargin: 12; right: fit.left; verticalCenter: parent.verticalCenter }
                    text: group.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: content.ink
                    font.weight: Font.DemiBold
                }
                Item {
                    anchors { left: parent.left; right: fit.left; top: parent.top; bottom: parent.bottom }
                    TapHandler { onTapped: group.expanded = !group.expanded }
                }
                MapToolbarButton {
                    id: fit
                    objectName: "map-delivery-fit-" + group.index
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    size: 40
                    iconSize: 22
                    icon: "fit_screen"
                    tooltip: "Fit delivery route"
                    enabled_: group.modelData.fitEnabled
                    foreground: content.ink
                    onActivated: content.sheets.fitRoute(group.index)
                }
            }
            Repeater {
                model: group.expanded ? group.modelData.stops : []
                delegate: Item {
                    id: stop
                    required property var modelData
                    required property int index
                    objectName: "map-delivery-stop-" + group.index + "-" + index
                    width: group.width
                    height: 44
                    Column {
                        anchors { left: parent.left; leftMargin: 34; right: parent.right; verticalCenter: parent.verticalCenter }
                        Text {
                            width: parent.width
                            text: stop.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: content.ink
                        }
                        Text {
                            width: parent.width
                            text: stop.modelData.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Qt.rgba(content.ink.r, content.ink.g, content.ink.b, 0.64)
                            font.pixelSize: 12
                        }
                    }
                    TapHandler {
                        enabled: stop.modelData.tappable
                        onTapped: content.sheets.fitStop(group.index, stop.index)
                    }
                }
            }
        }
    }
}
