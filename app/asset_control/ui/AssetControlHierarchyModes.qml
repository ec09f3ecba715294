import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.AssetControl

// The switcher of the hierarchy panel's presentations; choosing one also reopens a collapsed
// panel.
Rectangle {
    id: modes

    required property AssetControlTabItem tab

    objectName: "asset-control-hierarchy-modes"
    implicitWidth: buttons.implicitWidth + 2
    implicitHeight: buttons.implicitHeight + 2
    radius: 9
    color: "transparent"
    border.color: VN.border

    AssetControlScopeHeadingState {
        id: heading
        workspace: modes.tab.workspace
    }
    AssetControlHierarchyInk {
        id: ink
        host: modes
    }

    Row {
        id: buttons
        x: 1
        y: 1
        Repeater {
            model: heading.modes
            delegate: Row {
                id: slot
                required property string modelData
                required property int index
                readonly property bool selected: heading.selectedMode === modelData
                Rectangle {
                    visible: slot.index > 0
                    width: 1
                    height: 36
                    color: ink.separator
                }
                AbstractButton {
                    id: button
                    objectName: "asset-control-hierarchy-mode-" + slot.modelData
                    width: 44
                    height: 36
                    hoverEnabled: true
                    Accessible.name: heading.modeLabel(slot.modelData)
                    Accessible.selected: slot.selected
                    ToolTip.visible: hovered
                    ToolTip.text: heading.modeLabel(slot.modelData)
                    ToolTip.delay: 500
                    onClicked: heading.chooseMode(slot.modelData)
                    background: Rectangle {
                        radius: slot.index === 0 || slot.index === heading.modes.length - 1 ? 8 : 0
                        color: slot.selected ? modes.VN.brand
                             : button.hovered ? Qt.alpha(modes.VN.ink, 0.05) : "transparent"
                        Behavior on color { ColorAnimation { duration: AssetControlMotion.ms(200) } }
                    }
                    contentItem: VNIcon {
                        name: slot.modelData === "tree" ? "account_tree"
                            : slot.modelData === "columns" ? "view_column"
                            : slot.modelData === "list" ? "format_list_bulleted" : "category"
                        size: 19
                        color: slot.selected ? "white" : ink.link
                    }
                }
            }
        }
    }
}
