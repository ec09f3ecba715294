import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapCanvas

// The alert editor: its name, what it applies to, the linked standalone circles and the
// recipients; the searchable picker opens over it. Read-only without the right to manage
// geofences. Every text is plain text.
Item {
    id: dialog
    objectName: "map-alert-editor"

    required property QtObject editor
    property color ink: "white"

    implicitWidth: 632
    implicitHeight: content.implicitHeight + 32

    component FieldError: Text {
        visible: text !== ""
        textFormat: Text.PlainText
        color: "#FF8A80"
        font.pixelSize: VN.small.pixelSize
    }
    component Note: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: dialog.ink
        opacity: 0.7
        font.pixelSize: VN.small.pixelSize
    }

    ColumnLayout {
        id: content
        x: 16
        y: 16
        width: Math.min(600, dialog.width - 32)
        spacing: 6

        Text {
            text: dialog.editor.title
            textFormat: Text.PlainText
            color: dialog.ink
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        Note { text: "Alert name"; opacity: 0.8 }
        MapGlassField {
            objectName: "geofence-alert-name"
            ink: dialog.ink
            Layout.fillWidth: true
            maximumLength: 100
            readOnly: !dialog.editor.canManage
            Accessible.name: "Alert name"
            text: dialog.editor.name
            onTextEdited: dialog.editor.name = text
        }
        FieldError { text: dialog.editor.nameError }
        Text {
            text: "Apply to"
            textFormat: Text.PlainText
            color: dialog.ink
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        Note { text: "Choose clients, customers, sites or individual assets. Previously selected items remain selected when filters hide them." }
        Repeater {
            model: dialog.editor.selectionFields
            delegate: ColumnLayout {
                id: field
                required property var modelData
                Layout.fillWidth: true
                spacing: 2
                Button {
                    objectName: field.modelData.key
                    Layout.fillWidth: true
                    enabled: field.modelData.enabled
                    contentItem: Column {
                        spacing: 2
                        Text {
                            text: field.modelData.label
                            textFormat: Text.PlainText
                            color: dialog.ink
                        }
                        Text {
                            visible: field.modelData.summary !== ""
                            width: parent.width
                            text: field.modelData.summary
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            color: dialog.ink
                            opacity: 0.7
                            font.pixelSize: VN.small.pixelSize
                        }
                    }
                    onClicked: dialog.editor.pick(field.modelData.kind)
                }
                Note {
                    visible: field.modelData.kind === "zones"
                    text: "Existing circles owned by this alert stay attached. Linked standalone circles are shared and keep their own ownership."
                }
            }
        }
        Note { text: "Recipient email addresses"; opacity: 0.8 }
        TextArea {
            id: emails
            objectName: "geofence-alert-emails"
            Layout.fillWidth: true
            Layout.preferredHeight: 72
            // The glass's ink, as the fields above.
            color: dialog.ink
            selectionColor: Qt.rgba(dialog.ink.r, dialog.ink.g, dialog.ink.b, 0.32)
            selectedTextColor: dialog.ink
            padding: 10
            background: Rectangle {
                radius: 10
                color: Qt.rgba(dialog.ink.r, dialog.ink.g, dialog.ink.b, 0.08)
                border.width: emails.activeFocus ? 2 : 1
                border.color: Qt.rgba(dialog.ink.r, dialog.ink.g, dialog.ink.b, emails.activeFocus ? 0.72 : 0.28)
            }
            readOnly: !dialog.editor.canManage
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            inputMethodHints: Qt.ImhEmailCharactersOnly
            Accessible.name: "Recipient email addresses"
            text: dialog.editor.emails
            onTextChanged: if (text !== dialog.editor.emails) dialog.editor.emails = text
        }
        Note { text: "Separate addresses with commas. SMS uses the phone number on a selected user’s account." }
        FieldError { text: dialog.editor.emailsError }
        Button {
            objectName: "geofence-alert-recipients"
            visible: dialog.editor.recipientsShown
            text: "Choose recipients"
            enabled: !dialog.editor.busy
            onClicked: dialog.editor.chooseRecipients()
        }
        ProgressBar {
            visible: dialog.editor.busy
            Layout.fillWidth: true
            indeterminate: true
        }
        Text {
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
                objectName: "geofence-alert-cancel"
                text: dialog.editor.canManage ? "Cancel" : "Close"
                enabled: !dialog.editor.saving
                onClicked: dialog.editor.close()
            }
            Button {
                objectName: "geofence-alert-save"
                visible: dialog.editor.canManage
                highlighted: true
                text: "Save alert"
                enabled: !dialog.editor.busy
                onClicked: dialog.editor.save()
            }
        }
    }

    // The picker, over the editor while it is open.
    Rectangle {
        visible: dialog.editor.picker !== null
        anchors.fill: parent
        color: "#99000000"
        MouseArea { anchors.fill: parent }
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(600, parent.width - 24)
            height: Math.min(pickerLoader.item ? pickerLoader.item.implicitHeight : 0, parent.height * 0.8)
            radius: 12
            color: "#263238"
            Loader {
                id: pickerLoader
                width: parent.width
                active: dialog.editor.picker !== null
                sourceComponent: MapMultiPick { pick: dialog.editor.picker }
            }
        }
    }
}
