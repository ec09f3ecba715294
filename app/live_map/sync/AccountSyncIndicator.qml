import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapSync

// The toolbar's account sync control: a cloud button that shows only while the account sync
// needs attention or has changes waiting, and the panel it opens. Everything it shows comes
// from the indicator's state.
Item {
    id: control

    // The NativePreferencesSyncIndicator of the workspace; none draws nothing.
    property QtObject indicator: null
    // The icon's normal colour.
    property color colour: VN.ink
    // A screen's own indicator gives way to an enclosing shell that shows one.
    property bool yieldToScope: false

    readonly property color attention: indicator ? indicator.attentionColour(VN.theme !== VNTheme.VNTheme.light)
                                                 : "transparent"

    visible: (indicator?.shown ?? false) && !(yieldToScope && scopeProbe.present)

    NativePreferencesSyncIndicatorScopeProbe { id: scopeProbe }
    implicitWidth: 40
    implicitHeight: 40

    Item {
        id: trigger
        objectName: "account-sync-button"
        anchors.fill: parent
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: control.indicator?.tooltip ?? ""
        Accessible.onPressAction: control.indicator?.togglePanel()
        Keys.onSpacePressed: control.indicator?.togglePanel()
        Keys.onReturnPressed: control.indicator?.togglePanel()

        Rectangle {
            anchors.fill: parent
            radius: 8
            color: control.colour
            opacity: control.indicator?.panelOpen ? 0.16 : (hover.hovered || trigger.activeFocus ? 0.12 : 0)
        }
        VNIcon {
            anchors.centerIn: parent
            name: control.indicator?.plainCloud ? "cloud_queue" : "cloud_sync"
            size: 20
            color: control.indicator?.attention ? control.attention : control.colour
        }
        BusyIndicator {
            objectName: "account-sync-progress"
            visible: control.indicator?.busy ?? false
            running: visible
            width: 14
            height: 14
            anchors { right: parent.right; bottom: parent.bottom; margins: 3 }
        }
        Rectangle {
            objectName: "account-sync-badge"
            visible: (control.indicator?.badge ?? "") !== ""
            anchors { right: parent.right; top: parent.top; rightMargin: 2; topMargin: 3 }
            height: 16
            width: Math.max(16, badgeText.implicitWidth + 8)
            radius: 8
            color: control.attention
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: control.indicator?.badge ?? ""
                textFormat: Text.PlainText
                color: control.VN.onColour(control.attention)
                font.pixelSize: 10
                font.weight: Font.DemiBold
            }
        }

        HoverHandler { id: hover }
        TapHandler { onTapped: control.indicator?.togglePanel() }
        ToolTip.visible: hover.hovered && !control.indicator?.panelOpen
        ToolTip.text: control.indicator?.tooltip ?? ""
        ToolTip.delay: 500
    }

    AccountSyncPanel {
        id: panel
        indicator: control.indicator
        y: control.height + 4
    }

    Connections {
        target: control.indicator
        function onFocusRequested(target) {
            if (target === "trigger")
                trigger.forceActiveFocus()
            else
                panel.focusInto(target)
        }
    }
}
