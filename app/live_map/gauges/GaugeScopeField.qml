import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapGauges

// The scope Save writes, with the form's own choices; rebuilt whenever the scope changes.
ColumnLayout {
    id: field

    required property QtObject editor
    property string label

    spacing: 4

    Text {
        objectName: "gauge-scope-label"
        visible: field.label !== ""
        text: field.label
        textFormat: Text.PlainText
        font.pixelSize: field.VN.small.pixelSize
        color: field.VN.muted
    }
    ComboBox {
        id: box
        objectName: "gauge-scope-" + field.editor.scope
        Layout.fillWidth: true
        enabled: !field.editor.busy
        model: field.editor.scopeChoices
        textRole: "label"
        valueRole: "scope"
        currentIndex: field.editor.scopeIndex
        onActivated: (index) => field.editor.setScope(model[index].scope)
        // The field colour of the theme, as its other fields: the style's button fill is the
        // dark primary, under which the ink does not read.
        indicator: VNIcon {
            x: box.width - width - 8
            y: (box.height - height) / 2
            name: "arrow_drop_down"
            size: 20
            color: field.VN.ink
        }
        background: Rectangle { implicitWidth: 120; implicitHeight: 36; radius: 8; color: field.VN.field; border.color: field.VN.border }
        delegate: ItemDelegate {
            required property var modelData
            required property int index
            width: box.width
            contentItem: Text {
                text: modelData.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: field.VN.ink
            }
        }
        contentItem: Text {
            leftPadding: 10
            text: box.displayText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            color: field.VN.ink
        }
    }
}
