import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapCanvas

// The geofence editor: name, radius and centre, and for a new circle its owner and client.
// Read-only without the right to manage geofences. Every text is plain text.
Item {
    id: dialog
    objectName: "map-geofence-editor"

    required property QtObject editor
    property color ink: "white"

    implicitWidth: 592
    implicitHeight: content.implicitHeight + 32

    component FieldError: Text {
        visible: text !== ""
        textFormat: Text.PlainText
        color: "#FF8A80"
        font.pixelSize: VN.small.pixelSize
    }
    // A choice row of the owner and client lists: their labels are platform names.
    component Choice: ItemDelegate {
        required property var modelData
        required property int index
        width: ListView.view ? ListView.view.width : implicitWidth
        contentItem: Text {
            text: parent.modelData.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            font: parent.font
            color: parent.palette.text
        }
    }
    component Label: Text {
        textFormat: Text.PlainText
        color: dialog.ink
        opacity: 0.8
        font.pixelSize: VN.small.pixelSize
    }

    ColumnLayout {
        id: content
        x: 16
        y: 16
        width: Math.min(560, dialog.width - 32)
        spacing: 6

        Text {
            text: dialog.editor.title
            textFormat: Text.PlainText
            color: dialog.ink
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        Text {
            visible: !dialog.editor.canManage
            Layout.fillWidth: true
            text: "You have view access. An editor can change this geofence."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: dialog.ink
        }
        Label { text: "Geofence name" }
        MapGlassField {
            objectName: "geofence-name"
            Layout.fillWidth: true
            maximumLength: 150
            readOnly: !dialog.editor.canManage
            Accessible.name: "Geofence name"
            text: dialog.editor.name
            onTextEdited: dialog.editor.name = text
        }
        FieldError { text: dialog.editor.nameError }
        Label { text: "Radius (metres)" }
        MapGlassField {
            objectName: "geofence-radius"
            Layout.fillWidth: true
            readOnly: !dialog.editor.canManage
            inputMethodHints: Qt.ImhDigitsOnly
            Accessible.name: "Radius (metres)"
            text: dialog.editor.radius
            onTextEdited: dialog.editor.radius = text
        }
        Label { text: "1 to 500,000 metres"; opacity: 0.6 }
        FieldError { text: dialog.editor.radiusError }
        Label { text: "Centre latitude" }
        MapGlassField {
            objectName: "geofence-latitude"
            Layout.fillWidth: true
            readOnly: !dialog.editor.canManage
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            Accessible.name: "Centre latitude"
            text: dialog.editor.latitude
            onTextEdited: dialog.editor.latitude = text
        }
        FieldError { text: dialog.editor.latitudeError }
        Label { text: "Centre longitude" }
        MapGlassField {
            objectName: "geofence-longitude"
            Layout.fillWidth: true
            readOnly: !dialog.editor.canManage
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            Accessible.name: "Centre longitude"
            text: dialog.editor.longitude
            onTextEdited: dialog.editor.longitude = text
        }
        FieldError { text: dialog.editor.longitudeError }

        Label { visible: dialog.editor.ownerFieldShown; text: "Belongs to" }
        ComboBox {
            id: ownerBox
            objectName: "geofence-owner"
            visible: dialog.editor.ownerFieldShown
            Layout.fillWidth: true
            enabled: !dialog.editor.saving
            model: dialog.editor.ownerChoices
            textRole: "label"
            valueRole: "value"
            currentIndex: indexOfValue(dialog.editor.owner)
            onActivated: dialog.editor.owner = currentValue
            delegate: Choice { highlighted: ownerBox.highlightedIndex === index }
        }
        Label { visible: dialog.editor.clientFieldShown; text: "Client" }
        ComboBox {
            id: clientBox
            objectName: "geofence-client"
            visible: dialog.editor.clientFieldShown
            Layout.fillWidth: true
            enabled: !dialog.editor.saving
            model: dialog.editor.clientChoices
            textRole: "label"
            valueRole: "value"
            currentIndex: indexOfValue(dialog.editor.client)
            onActivated: dialog.editor.client = currentValue
            delegate: Choice { highlighted: clientBox.highlightedIndex === index }
        }
        FieldError { text: dialog.editor.clientError }
        Text {
            visible: !dialog.editor.ownerFieldShown
            text: dialog.editor.ownerLine
            textFormat: Text.PlainText
            color: dialog.ink
        }
        Text {
            visible: !dialog.editor.ownerFieldShown && dialog.editor.clientLine !== ""
            text: dialog.editor.clientLine
            textFormat: Text.PlainText
            color: dialog.ink
        }
        ProgressBar {
            visible: dialog.editor.busy
            Layout.fillWidth: true
            indeterminate: true
        }
        Text {
            objectName: "geofence-error"
            visible: dialog.editor.error !== ""
            Layout.fillWidth: true
            text: dialog.editor.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FF8A80"
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "geofence-cancel"
                text: dialog.editor.canManage ? "Cancel" : "Close"
                enabled: !dialog.editor.saving
                onClicked: dialog.editor.close()
            }
            Button {
                objectName: "geofence-save"
                visible: dialog.editor.canManage
                highlighted: true
                text: "Save geofence"
                enabled: !dialog.editor.busy
                onClicked: dialog.editor.save()
            }
        }
    }
}
