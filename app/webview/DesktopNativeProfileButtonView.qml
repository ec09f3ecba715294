import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.Webview

// The profile button beside a native tab in the title bar and the menu card under it. The card's
// rows, its place and the open flag are the state's; a chosen row runs through the workspace.
Item {
    id: view

    property QtObject shell: null
    property int windowId: 0
    property color foreground: "white"
    property color accent: "#0D6EFD"

    readonly property DesktopNativeProfileButton state: DesktopNativeProfileButton {
        shell: view.shell
        windowId: view.windowId
        windowWidth: view.Window.width
        windowHeight: view.Window.height
        // False once an ancestor hides the workspace, not only when the button itself goes.
        onScreen: view.visible
    }

    visible: state.shown
    implicitWidth: visible ? button.width : 0
    implicitHeight: 36

    Rectangle {
        id: button
        objectName: "workspace-native-account"
        width: view.state.compact ? 36 : 120
        height: 36
        radius: 8
        color: view.state.menuOpen ? Qt.rgba(view.accent.r, view.accent.g, view.accent.b, 0.18)
             : hover.hovered ? Qt.rgba(view.foreground.r, view.foreground.g, view.foreground.b, 0.12) : "transparent"
        Row {
            anchors.centerIn: parent
            spacing: 6
            VNIcon { name: "account_circle"; size: 20; color: view.foreground; anchors.verticalCenter: parent.verticalCenter }
            Text {
                objectName: "workspace-native-account-name"
                visible: !view.state.compact
                width: Math.min(implicitWidth, 120 - 20 - 16 - 18)
                anchors.verticalCenter: parent.verticalCenter
                text: view.state.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: view.foreground
                font.pixelSize: 13
            }
            VNIcon {
                visible: !view.state.compact
                name: "arrow_drop_down"
                size: 16
                color: view.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        HoverHandler { id: hover }
        TapHandler {
            onTapped: {
                const origin = button.mapToItem(null, 0, 0)
                view.state.open(Qt.rect(origin.x, origin.y, button.width, button.height))
            }
        }
        ToolTip.visible: hover.hovered && !view.state.menuOpen
        ToolTip.text: view.state.name
        // Compact, the name is only in the tooltip; a screen reader hears it all the same.
        Accessible.role: Accessible.Button
        Accessible.name: view.state.name
    }

    Popup {
        id: card
        objectName: "workspace-native-account-menu"
        parent: Overlay.overlay
        readonly property bool wanted: view.state.menuOpen
        onWantedChanged: wanted ? open() : close()
        onClosed: view.state.dismiss()
        x: (parent ? parent.width : 0) - view.state.cardRightInset - width
        y: view.state.cardTop
        width: view.state.cardWidth
        height: Math.min(rows.implicitHeight + topPadding + bottomPadding, view.state.cardMaxHeight)
        padding: 6
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 140; easing.type: Easing.OutCubic }
        }
        exit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 90; easing.type: Easing.InCubic }
        }
        background: Rectangle {
            radius: 10
            color: view.VN.cardColour
            border.color: view.VN.border
            border.width: 1
        }
        contentItem: Flickable {
            contentHeight: rows.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: rows
                width: parent.width
                Repeater {
                    model: view.state.rows
                    delegate: Column {
                        id: entry
                        required property var modelData
                        width: rows.width
                        Rectangle {
                            visible: entry.modelData.dividerBefore
                            width: parent.width
                            height: 9
                            color: "transparent"
                            Rectangle { anchors.centerIn: parent; width: parent.width; height: 1; color: view.VN.border }
                        }
                        Rectangle {
                            objectName: entry.modelData.key
                            width: parent.width
                            height: entry.modelData.heading ? 32 : 36
                            radius: 6
                            color: !entry.modelData.heading && rowHover.hovered
                                   ? Qt.rgba(view.VN.ink.r, view.VN.ink.g, view.VN.ink.b, 0.06) : "transparent"
                            Accessible.role: entry.modelData.heading ? Accessible.Heading : Accessible.Button
                            Accessible.name: entry.modelData.key === "desktop-profile-client" ? "Client: " + entry.modelData.label
                                           : entry.modelData.key === "desktop-profile-theme" ? "Theme: " + entry.modelData.label
                                           : entry.modelData.label
                            Row {
                                anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                                spacing: 10
                                VNIcon {
                                    visible: entry.modelData.icon !== ""
                                    name: entry.modelData.icon || "person"
                                    size: 18
                                    color: view.VN.ink
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    width: rows.width - 70
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: entry.modelData.label
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: view.VN.ink
                                    font.pixelSize: entry.modelData.heading ? 14 : 13
                                    font.weight: entry.modelData.heading ? Font.DemiBold : Font.Normal
                                }
                            }
                            VNIcon {
                                visible: entry.modelData.selector
                                anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                                name: "unfold_more"
                                size: 16
                                color: view.VN.mutedOnCard
                            }
                            HoverHandler { id: rowHover; enabled: !entry.modelData.heading }
                            TapHandler {
                                enabled: !entry.modelData.heading
                                onTapped: view.state.choose(entry.modelData.key)
                            }
                        }
                    }
                }
            }
        }
    }
}
