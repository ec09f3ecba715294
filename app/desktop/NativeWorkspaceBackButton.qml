import QtQuick
import QtQuick.Controls
import Vantorel.Desktop
import Vantorel.Theme

// The back button of native screens: inside a workspace tab it reads the host's back step
// ("Home", "Back", "Back to …"); pressing always runs the screen's own handler.
ToolButton {
    id: button

    property string tooltip: "Back"
    property bool atRoot: true
    property color foreground: button.VN.ink
    signal backPressed()

    readonly property NativeWorkspaceBackButtonState look: NativeWorkspaceBackButtonState {
        item: button
        atRoot: button.atRoot
        tooltip: button.tooltip
    }

    objectName: "native-workspace-back-button"
    enabled: button.look.enabled
    focusPolicy: Qt.StrongFocus
    contentItem: VNIcon { name: button.look.iconName; color: button.foreground }
    ToolTip.text: button.look.shownTooltip
    ToolTip.visible: hovered && button.look.shownTooltip !== ""
    Accessible.name: button.look.shownTooltip
    onClicked: button.backPressed()
}
