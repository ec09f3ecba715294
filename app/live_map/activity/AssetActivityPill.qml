import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme

// A rounded choice chip of the activity toolbar: no check mark, the accent when selected; it
// calls its action on every tap, also when already selected.
AbstractButton {
    id: pill

    property bool selected: false
    property string iconName: ""
    property color accent: pill.VN.materialTheme.primary
    /// The label's colour; the accent while selected unless a chip row says otherwise.
    property color labelColour: pill.selected ? pill.accent : pill.VN.ink

    implicitHeight: 32
    implicitWidth: row.implicitWidth + 24
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: pill.text
    Accessible.checked: pill.selected

    background: Rectangle {
        radius: height / 2
        color: pill.selected ? Qt.rgba(pill.accent.r, pill.accent.g, pill.accent.b, 0.14) : "transparent"
        border.width: 1
        border.color: pill.selected ? pill.accent : pill.VN.materialTheme.divider
    }
    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: 6
            VNIcon {
                visible: pill.iconName !== ""
                name: pill.iconName
                size: 16
                color: pill.selected ? pill.accent : pill.VN.muted
            }
            Text {
                objectName: pill.objectName + "-label"
                text: pill.text
                textFormat: Text.PlainText
                font.pixelSize: pill.VN.small.pixelSize
                font.weight: pill.selected ? 600 : 500
                color: pill.labelColour
            }
        }
    }
}
