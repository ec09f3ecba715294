import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapHistoryReplay

// Chooses what to lay beside the current history: this asset or another, over an interval in
// local time. The state checks the interval and builds the selection.
VNThemeHost {
    id: host

    required property HistoryComparisonPickerState picker

    // Inline components do not see this file's ids: what they need comes in as properties.
    component AssetRow: ItemDelegate {
        id: row
        required property var entry
        property string subtitle: ""
        property color ink
        property color muted
        // The style's own highlight is dark under dark ink: the chosen row takes the field tint.
        property color fill
        signal picked(string assetId)
        objectName: "history-comparison-asset-" + entry.id
        Layout.fillWidth: true
        background: Rectangle {
            radius: 8
            color: row.entry.selected ? row.fill : "transparent"
        }
        contentItem: RowLayout {
            spacing: 10
            RadioButton {
                // Shows the choice; the state makes it.
                checkable: false
                checked: row.entry.selected
                onClicked: row.picked(row.entry.id)
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Text {
                    Layout.fillWidth: true
                    text: row.entry.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: row.ink
                }
                Text {
                    visible: row.subtitle !== ""
                    text: row.subtitle
                    textFormat: Text.PlainText
                    // The chosen row's tint takes the secondary grey below its contrast.
                    color: row.entry.selected ? row.ink : row.muted
                    font.pixelSize: 12
                }
            }
        }
        onClicked: row.picked(row.entry.id)
    }

    component WhenButton: VNButton {
        required property bool start
        required property bool date
    }

    function openChooser(start, date) {
        const f = host.picker.fields(start)
        chooser.start = start
        chooser.date = date
        first.from = date ? 1 : 0
        first.to = date ? 31 : 23
        first.value = date ? f.day : f.hour
        second.from = date ? 1 : 0
        second.to = date ? 12 : 59
        second.value = date ? f.month : f.minute
        third.to = f.lastYear
        third.value = f.year
        chooser.open()
    }

    Item {
        MouseArea {
            anchors.fill: box
        }
        VNCard {
            id: box
            objectName: "history-comparison-picker"
            anchors.centerIn: parent
            width: Math.min(500, parent.width - 48)
            height: Math.min(implicitHeight, parent.height - 48)
            Flickable {
                width: parent.width
                height: Math.min(column.implicitHeight, box.height - 32)
                implicitHeight: column.implicitHeight
                contentHeight: column.implicitHeight
                clip: true
                ColumnLayout {
                    id: column
                    width: parent.width
                    spacing: 10
                    Text {
                        text: "Compare history"
                        textFormat: Text.PlainText
                        color: box.VN.ink
                        font.pixelSize: 18
                        font.weight: Font.DemiBold
                    }
                    AssetRow {
                        entry: host.picker.currentRow
                        subtitle: host.picker.currentRow.subtitle
                        ink: box.VN.ink
                        muted: box.VN.mutedOnCard
                        fill: box.VN.field
                        onPicked: (assetId) => host.picker.choose(assetId)
                    }
                    Text {
                        objectName: "history-comparison-asset-availability"
                        visible: text !== ""
                        Layout.fillWidth: true
                        text: host.picker.availabilityMessage
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: box.VN.mutedOnCard
                        font.pixelSize: 12
                    }
                    TextField {
                        objectName: "history-comparison-search"
                        visible: host.picker.searchShown
                        Layout.fillWidth: true
                        placeholderText: "Search assets"
                        placeholderTextColor: box.VN.mutedOnCard
                        Accessible.name: "Search assets"
                        text: host.picker.query
                        onTextEdited: host.picker.query = text
                    }
                    Item {
                        visible: host.picker.searchShown
                        Layout.fillWidth: true
                        Layout.preferredHeight: 150
                        ListView {
                            id: matches
                            anchors.fill: parent
                            clip: true
                            model: host.picker.rows
                            delegate: AssetRow {
                                required property var modelData
                                width: ListView.view.width
                                entry: modelData
                                ink: box.VN.ink
                                muted: box.VN.mutedOnCard
                                fill: box.VN.field
                                onPicked: (assetId) => host.picker.choose(assetId)
                            }
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: matches.count === 0
                            text: "No matching assets."
                            textFormat: Text.PlainText
                            color: box.VN.mutedOnCard
                        }
                    }
                    Text {
                        text: "Comparison interval · local time"
                        textFormat: Text.PlainText
                        color: box.VN.ink
                        font.weight: Font.DemiBold
                    }
                    GridLayout {
                        columns: 3
                        columnSpacing: 8
                        Text { text: "From"; textFormat: Text.PlainText; color: box.VN.ink }
                        WhenButton {
                            objectName: "history-comparison-start-date"
                            text: host.picker.startDate
                            start: true
                            date: true
                            colour: box.VN.field
                            onClicked: host.openChooser(start, date)
                        }
                        WhenButton {
                            objectName: "history-comparison-start-time"
                            text: host.picker.startTime
                            start: true
                            date: false
                            colour: box.VN.field
                            onClicked: host.openChooser(start, date)
                        }
                        Text { text: "To"; textFormat: Text.PlainText; color: box.VN.ink }
                        WhenButton {
                            objectName: "history-comparison-end-date"
                            text: host.picker.endDate
                            start: false
                            date: true
                            colour: box.VN.field
                            onClicked: host.openChooser(start, date)
                        }
                        WhenButton {
                            objectName: "history-comparison-end-time"
                            text: host.picker.endTime
                            start: false
                            date: false
                            colour: box.VN.field
                            onClicked: host.openChooser(start, date)
                        }
                    }
                    Text {
                        objectName: "history-comparison-picker-error"
                        visible: text !== ""
                        Layout.fillWidth: true
                        text: host.picker.error
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: box.VN.materialTheme.error
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        VNButton {
                            Layout.fillWidth: true
                            text: "Cancel"
                            colour: box.VN.field
                            onClicked: host.picker.cancel()
                        }
                        VNButton {
                            objectName: "history-comparison-open"
                            Layout.fillWidth: true
                            text: "Compare"
                            onClicked: host.picker.submit()
                        }
                    }
                }
            }
        }
        // The date (day, month, year) or time (hour, minute) of one bound.
        Popup {
            id: chooser
            objectName: "history-comparison-when"
            property bool start: true
            property bool date: true
            anchors.centerIn: parent
            modal: true
            contentItem: RowLayout {
                SpinBox { id: first }
                SpinBox { id: second }
                // A year reads without a thousands separator.
                SpinBox {
                    id: third
                    visible: chooser.date
                    from: 1970
                    to: 3000
                    editable: true
                    textFromValue: (value, locale) => String(value)
                }
                VNButton {
                    text: "OK"
                    onClicked: {
                        if (chooser.date)
                            host.picker.pickDay(chooser.start, third.value, second.value, first.value)
                        else
                            host.picker.pickClock(chooser.start, first.value, second.value)
                        chooser.close()
                    }
                }
            }
        }
    }
}
