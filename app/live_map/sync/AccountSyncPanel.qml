import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// The account sync panel below the toolbar button: the status lines and the manual sync.
Popup {
    id: panel
    objectName: "account-sync-panel"

    // The NativePreferencesSyncIndicator it shows, or none.
    required property QtObject indicator

    readonly property bool wanted: indicator?.panelOpen ?? false
    readonly property Item window: panel.Overlay.overlay

    onWantedChanged: wanted ? open() : close()
    width: Math.min(360, Math.max(1, (window ? window.width : 392) - 32))
    height: Math.min(body.implicitHeight + topPadding + bottomPadding,
                     window ? window.height - 80 : body.implicitHeight + topPadding + bottomPadding)
    // Opened below the button, its right edge at the button's; kept inside the window.
    x: parent ? parent.width - width : 0
    margins: 16
    padding: 16
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    onClosed: indicator?.closePanel()

    // The indicator's focus moves into the panel: its body ("details") or its sync button,
    // which is scrolled into view.
    function focusInto(target) {
        if (target === "details")
            focusRegion.forceActiveFocus()
        else
            refreshButton.forceActiveFocus()
    }

    background: Rectangle {
        color: panel.VN.cardColour
        border.color: panel.VN.border
        radius: 12
    }

    contentItem: Flickable {
        id: scroller
        clip: true
        contentHeight: body.implicitHeight
        boundsBehavior: Flickable.StopAtBounds

        FocusScope {
            id: focusRegion
            objectName: "account-sync-panel-focus"
            width: scroller.width
            height: body.implicitHeight
            activeFocusOnTab: false
            Accessible.name: "Account sync details"

            Column {
                id: body
                width: parent.width
                spacing: 8

                Repeater {
                    model: panel.indicator?.panelLines ?? []
                    delegate: Text {
                        required property string modelData
                        required property int index
                        width: body.width
                        text: modelData
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: index === 0 ? panel.VN.ink : panel.VN.muted
                        font.pixelSize: index === 0 ? 16 : 13
                        font.weight: index === 0 ? Font.DemiBold : Font.Normal
                    }
                }

                Item {
                    width: body.width
                    height: refreshButton.implicitHeight
                    Button {
                        id: refreshButton
                        objectName: "account-sync-refresh"
                        anchors.right: parent.right
                        flat: true
                        text: panel.indicator?.refreshLabel ?? ""
                        enabled: panel.indicator?.refreshEnabled ?? false
                        Accessible.name: "Account sync refresh"
                        onClicked: panel.indicator?.refresh()
                        onActiveFocusChanged: if (activeFocus) scroller.contentY = Math.max(0, scroller.contentHeight - scroller.height)
                        contentItem: Row {
                            spacing: 6
                            VNIcon {
                                name: "sync"
                                size: 18
                                color: refreshButton.enabled ? panel.VN.accent : panel.VN.muted
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                text: refreshButton.text
                                textFormat: Text.PlainText
                                color: refreshButton.enabled ? panel.VN.accent : panel.VN.muted
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                }
            }
        }
    }
}
