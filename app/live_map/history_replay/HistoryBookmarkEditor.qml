import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapHistoryReplay

// Names a history bookmark and writes its note; the state checks the fields and builds it.
VNThemeHost {
    id: host

    required property HistoryBookmarkEditorState editor

    Item {
        // Taps on the dialog stay in it; only the barrier around it dismisses.
        MouseArea {
            anchors.fill: box
        }
        VNCard {
            id: box
            objectName: "history-bookmark-editor"
            anchors.centerIn: parent
            width: Math.min(480, parent.width - 48)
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
                        text: host.editor.heading
                        textFormat: Text.PlainText
                        color: box.VN.ink
                        font.pixelSize: 18
                        font.weight: Font.DemiBold
                    }
                    Text {
                        objectName: "history-bookmark-subtitle"
                        Layout.fillWidth: true
                        text: host.editor.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: box.VN.mutedOnCard
                    }
                    TextField {
                        objectName: "history-bookmark-title"
                        Layout.fillWidth: true
                        placeholderText: "Name"
                        placeholderTextColor: box.VN.mutedOnCard
                        Accessible.name: "Name"
                        maximumLength: host.editor.nameLimit
                        text: host.editor.name
                        focus: true
                        Component.onCompleted: forceActiveFocus()
                        onTextEdited: host.editor.name = text
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            objectName: "history-bookmark-title-error"
                            Layout.fillWidth: true
                            text: host.editor.nameError
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: box.VN.materialTheme.error
                        }
                        Text {
                            text: host.editor.nameCounter
                            textFormat: Text.PlainText
                            color: box.VN.mutedOnCard
                        }
                    }
                    TextArea {
                        id: noteField
                        objectName: "history-bookmark-note"
                        Layout.fillWidth: true
                        readonly property real lineHeight: font.pixelSize * 1.4
                        Layout.minimumHeight: 2 * lineHeight + topPadding + bottomPadding
                        Layout.maximumHeight: 5 * lineHeight + topPadding + bottomPadding
                        placeholderText: "Notes (optional)"
                        placeholderTextColor: box.VN.mutedOnCard
                        Accessible.name: "Notes (optional)"
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        text: host.editor.note
                        onTextChanged: {
                            if (text !== host.editor.note) {
                                host.editor.note = text
                                // Typing stops at the limit: the state keeps the first 2,000.
                                if (text !== host.editor.note)
                                    text = host.editor.note
                            }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            objectName: "history-bookmark-note-error"
                            Layout.fillWidth: true
                            text: host.editor.noteError
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: box.VN.materialTheme.error
                        }
                        Text {
                            text: host.editor.noteCounter
                            textFormat: Text.PlainText
                            color: box.VN.mutedOnCard
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        VNButton {
                            objectName: "history-bookmark-cancel"
                            Layout.fillWidth: true
                            text: "Cancel"
                            colour: box.VN.field
                            onClicked: host.editor.cancel()
                        }
                        VNButton {
                            objectName: "history-bookmark-save"
                            Layout.fillWidth: true
                            text: "Save"
                            onClicked: host.editor.save()
                        }
                    }
                }
            }
        }
    }
}
