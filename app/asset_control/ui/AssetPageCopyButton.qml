import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.AssetControl

// The copy button beside a value: seen and pressable only while the pointer is over its row.
AssetControlIconButton {
    id: button

    required property AssetPageState asset
    property string value
    property string description
    property bool shown: false

    objectName: "asset-control-copy-" + button.description
    width: 26
    height: 26
    implicitWidth: 26
    implicitHeight: 26
    iconName: "content_copy"
    iconSize: 14
    iconColour: VN.muted
    tip: "Copy " + button.description
    enabled: button.shown
    opacity: button.shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: AssetControlMotion.ms(120) } }
    onClicked: button.asset.copy(button.value, button.description)
}
