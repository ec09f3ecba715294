import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// The assistant panel: its web view, and over it the status view while the page loads, after a
// failure or when the account has no assistant. `panel` is the panel's state object.
Item {
    id: view

    property QtObject panel: null
    property string theme: "light"
    readonly property bool dark: theme !== "light"
    readonly property color panelColour: theme === "light" ? "#ffffff" : (theme === "dark" ? "#17191d" : "#e6101b2e")
    readonly property color ink: dark ? "#eef1f5" : "#1c252c"

    // The panel's own buttons in its ink: filled in the brand's accent with the label colour that
    // reads on it, or flat; the toolkit's defaults would follow another palette.
    component PanelButton: Button {
        id: button
        property bool filled: true
        readonly property color fill: view.VN.brandAccent
        leftPadding: 16
        rightPadding: 16
        topPadding: 8
        bottomPadding: 8
        background: Rectangle {
            implicitHeight: 40
            implicitWidth: 72
            radius: 10
            color: button.filled ? button.fill : "transparent"
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: button.filled ? view.VN.onColour(button.fill) : view.ink
                opacity: button.down ? 0.16 : (button.hovered ? 0.08 : 0)
            }
        }
        contentItem: Text {
            text: button.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: button.filled ? view.VN.onColour(button.fill) : view.ink
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
    }

    Item {
        id: webSlot
        objectName: "ai-sidebar-web"
        anchors.fill: parent
    }
    // The web view fills whatever it is put in (its own anchors): a second writer of its size
    // here would leave the engine's render item at a stale size, drawing nothing and taking no
    // clicks.
    Binding { target: view.panel ? view.panel.webItem : null; property: "parent"; value: webSlot; when: view.panel !== null }

    Rectangle {
        id: status
        objectName: "ai-sidebar-status"
        anchors.fill: parent
        visible: !view.panel || view.panel.statusShown
        color: view.panelColour
        Behavior on color { ColorAnimation { duration: 200 } }

        Item {
            id: header
            objectName: "ai-sidebar-fallback-header"
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 52
            VNIcon {
                id: sparkle
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                name: "auto_awesome"
                size: 20
                // Lightened on the glass's navy, where the accent itself reads too faintly.
                color: view.theme === "glass" ? Qt.lighter(view.VN.brandAccent, 1.45) : view.VN.brandAccent
            }
            Text {
                anchors { left: sparkle.right; leftMargin: 10; right: buttons.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                text: "Vantorel AI"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: view.ink
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            Row {
                id: buttons
                anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                spacing: 2
                WorkspaceBarButton {
                    objectName: "ai-sidebar-dock-toggle"
                    visible: view.panel !== null && view.panel.dockButton
                    iconName: "view_sidebar"
                    foreground: view.panel && view.panel.docked ? view.VN.brandAccent : view.ink
                    tooltip: view.panel && view.panel.docked ? "Overlay \u2014 float over the page" : "Dock \u2014 push the page aside"
                    onActivated: view.panel.toggleDocked()
                }
                WorkspaceBarButton {
                    objectName: "ai-sidebar-close"
                    iconName: "close"
                    foreground: view.ink
                    tooltip: "Close AI assistant"
                    onActivated: if (view.panel) view.panel.close()
                }
            }
        }

        Column {
            anchors { centerIn: parent; verticalCenterOffset: header.height / 2 }
            width: Math.min(parent.width - 48, 320)
            spacing: 12
            readonly property string body: view.panel ? view.panel.statusBody : "loading"

            VNIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: parent.body !== "loading"
                name: parent.body === "error" ? "cloud_off" : "auto_awesome"
                size: 32
                color: view.ink
            }
            BusyIndicator {
                objectName: "ai-sidebar-progress"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: parent.body === "loading"
                running: visible
                width: 28
                height: 28
            }
            Text {
                objectName: "ai-sidebar-status-text"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                color: view.ink
                font.pixelSize: 14
                text: parent.body === "error" ? view.panel.errorText
                    : parent.body === "notEnabled" ? "Vantorel AI is not enabled for this account."
                    : "Loading Vantorel AI\u2026"
            }
            PanelButton {
                objectName: "ai-sidebar-retry"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: parent.body === "error"
                text: "Try again"
                onClicked: view.panel.reload()
            }
        }
    }

    // The page's confirm or prompt, over the panel; a tap outside the card dismisses it.
    Rectangle {
        id: dialogShade
        objectName: "ai-sidebar-dialog"
        readonly property string kind: view.panel && view.panel.dialogKind !== undefined ? view.panel.dialogKind : ""
        anchors.fill: parent
        visible: kind !== ""
        color: "#66000000"
        readonly property string defaultText: kind !== "" ? view.panel.dialogDefaultText : ""
        // Each dialog starts from its own text, also one shown with the panel or replacing another.
        function start() {
            field.text = defaultText
            if (kind === "prompt")
                field.forceActiveFocus()
        }
        onKindChanged: start()
        onDefaultTextChanged: start()
        Component.onCompleted: start()

        // Takes every press over the page; one outside the card dismisses the dialog.
        MouseArea {
            anchors.fill: parent
            onClicked: view.panel.dismissDialog()
        }

        Rectangle {
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 360)
            height: dialogColumn.implicitHeight + 40
            radius: 16
            color: view.dark ? "#24282e" : "white"
            MouseArea { anchors.fill: parent }

            Column {
                id: dialogColumn
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 16
                Text {
                    objectName: "ai-sidebar-dialog-message"
                    width: parent.width
                    text: dialogShade.visible ? view.panel.dialogMessage : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: view.ink
                    font.pixelSize: dialogShade.kind === "prompt" ? 17 : 15
                }
                TextField {
                    id: field
                    objectName: "ai-sidebar-dialog-field"
                    visible: dialogShade.kind === "prompt"
                    width: parent.width
                    color: view.ink
                    placeholderTextColor: Qt.rgba(view.ink.r, view.ink.g, view.ink.b, 0.66)
                    selectionColor: Qt.rgba(view.ink.r, view.ink.g, view.ink.b, 0.3)
                    selectedTextColor: view.ink
                    leftPadding: 12
                    rightPadding: 12
                    background: Rectangle {
                        implicitHeight: 40
                        radius: 10
                        color: Qt.rgba(view.ink.r, view.ink.g, view.ink.b, 0.06)
                        border.width: field.activeFocus ? 2 : 1
                        border.color: Qt.rgba(view.ink.r, view.ink.g, view.ink.b, field.activeFocus ? 0.7 : 0.3)
                    }
                    onAccepted: view.panel.answerDialog(true, text)
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    PanelButton {
                        objectName: "ai-sidebar-dialog-cancel"
                        text: "Cancel"
                        filled: false
                        onClicked: view.panel.answerDialog(false, "")
                    }
                    PanelButton {
                        objectName: "ai-sidebar-dialog-ok"
                        text: dialogShade.kind === "prompt" ? "Save" : "OK"
                        onClicked: view.panel.answerDialog(true, field.text)
                    }
                }
            }
        }
    }
}
