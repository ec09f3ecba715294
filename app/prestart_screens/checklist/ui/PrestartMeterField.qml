import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme

// One meter reading: its label and the last recorded reading beside a right-aligned number
// field with the unit after it. The text is kept as typed.
RowLayout {
    id: field

    property string label
    property string lastRecorded
    property string unit
    property string text
    signal edited(string text)

    spacing: 12

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Text {
            Layout.fillWidth: true
            text: field.label
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: field.VN.ink
            font.pixelSize: 15
        }
        Text {
            Layout.fillWidth: true
            visible: field.lastRecorded !== ""
            text: field.lastRecorded
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: field.VN.mutedOnCard
            font.pixelSize: 12
        }
    }
    TextField {
        id: input
        objectName: "prestart-meter-input"
        Layout.preferredWidth: 130
        horizontalAlignment: TextInput.AlignRight
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        text: field.text
        color: field.VN.ink
        font.pixelSize: 15
        rightPadding: suffix.implicitWidth + 16
        onTextChanged: if (text !== field.text) field.edited(text)
        background: Rectangle {
            implicitHeight: 42
            radius: 8
            color: field.VN.field
            border.width: input.activeFocus ? 2 : 1
            border.color: input.activeFocus ? field.VN.accent : field.VN.border
        }
        Text {
            id: suffix
            anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
            text: field.unit
            textFormat: Text.PlainText
            color: field.VN.theme === VNTheme.VNTheme.light ? "#4F5B66" : field.VN.mutedOnCard
            font.pixelSize: 14
        }
    }
}
