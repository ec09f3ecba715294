import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapCanvas

// A searchable choice of several items with a tick box each; "Apply selections" hands the
// ticked ids back, "Cancel" leaves the selection as it was. Labels are plain text.
Item {
    id: dialog
    objectName: "map-multi-pick"

    // None while the picker closes.
    required property QtObject pick
    property color ink: "white"

    implicitWidth: 600
    implicitHeight: content.implicitHeight + 32

    ColumnLayout {
        id: content
        x: 16
        y: 16
        width: dialog.width - 32
        spacing: 8

        Text {
            text: dialog.pick ? dialog.pick.title : ""
            textFormat: Text.PlainText
            color: dialog.ink
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        MapGlassField {
            objectName: "map-pick-search"
            Layout.fillWidth: true
            placeholderText: "Search"
            Accessible.name: "Search"
            text: dialog.pick ? dialog.pick.query : ""
            onTextEdited: dialog.pick.query = text
        }
        Flickable {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(rows.implicitHeight, 360)
            contentHeight: rows.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: rows
                width: parent.width
                Repeater {
                    model: dialog.pick ? dialog.pick.rows : []
                    delegate: CheckDelegate {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "map-pick-row-" + index
                        width: rows.width
                        checked: modelData.checked
                        contentItem: Text {
                            leftPadding: row.indicator.width + 8
                            text: row.modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: dialog.ink
                            verticalAlignment: Text.AlignVCenter
                        }
                        onToggled: dialog.pick.toggle(modelData.id)
                    }
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "map-pick-cancel"
                text: "Cancel"
                onClicked: dialog.pick.cancel()
            }
            Button {
                objectName: "map-pick-apply"
                highlighted: true
                text: "Apply selections"
                onClicked: dialog.pick.apply()
            }
        }
    }
}
