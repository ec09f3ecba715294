import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.SavedTabs
import Vantorel.LiveMapSync

// The saved tab sets of the signed-in account as cards of their tabs. Every change is saved
// at once by the state.
VNThemeHost {
    id: page

    required property SavedTabsScreenState state

    Rectangle {
        id: body
        anchors.fill: parent
        color: body.VN.surface

        MacosAppBar {
            id: bar
            objectName: "saved-tabs-app-bar"
            anchors { left: parent.left; right: parent.right; top: parent.top }
            title: "Saved tabs"
            backgroundColor: body.VN.headerColour
            foregroundColor: "white"
            canGoBack: true
            onBackRequested: page.Navigation.route.pop(null)
            actions: [
                AccountSyncIndicator {
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    indicator: page.state.syncIndicator
                    colour: "white"
                    yieldToScope: true
                },
                ToolButton {
                    objectName: "saved-tabs-refresh"
                    enabled: page.state.canRefresh
                    contentItem: VNIcon { name: "refresh"; color: "white"; opacity: parent.enabled ? 1 : 0.5 }
                    ToolTip.text: "Refresh saved tabs"
                    ToolTip.visible: hovered
                    Accessible.name: "Refresh saved tabs"
                    onClicked: page.state.reload()
                },
                ToolButton {
                    objectName: "saved-tabs-new-set"
                    enabled: page.state.canCreate
                    contentItem: RowLayout {
                        spacing: 6
                        opacity: parent.enabled ? 1 : 0.5
                        VNIcon { name: "create_new_folder"; size: 20; color: "white" }
                        Text { text: "New tab set"; textFormat: Text.PlainText; color: "white" }
                    }
                    Accessible.name: "New tab set"
                    onClicked: page.state.newSet()
                }
            ]
        }

        BusyIndicator {
            objectName: "saved-tabs-loading"
            anchors.centerIn: parent
            visible: page.state.loading
            running: visible
        }

        ColumnLayout {
            anchors.centerIn: parent
            visible: !page.state.loading && page.state.loadError !== ""
            spacing: 12
            Text {
                objectName: "saved-tabs-load-error"
                text: page.state.loadError
                textFormat: Text.PlainText
                color: body.VN.ink
            }
            Button {
                objectName: "saved-tabs-retry"
                Layout.alignment: Qt.AlignHCenter
                text: "Retry"
                flat: true
                onClicked: page.state.reload()
            }
        }

        Flickable {
            objectName: "saved-tabs-list"
            anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
            visible: !page.state.loading && page.state.loadError === ""
            contentHeight: list.implicitHeight + 32
            clip: true

            ColumnLayout {
                id: list
                width: Math.min(760, parent.width - 32)
                x: (parent.width - width) / 2
                y: 16
                spacing: 12

                ProgressBar {
                    objectName: "saved-tabs-busy"
                    Layout.fillWidth: true
                    visible: page.state.busy
                    indeterminate: true
                }
                Text {
                    text: page.state.accountLine
                    textFormat: Text.PlainText
                    color: body.VN.muted
                }
                VNCard {
                    objectName: "saved-tabs-empty"
                    Layout.fillWidth: true
                    visible: page.state.empty
                    ColumnLayout {
                        width: parent.width
                        spacing: 10
                        VNIcon { name: "bookmarks"; size: 32; color: body.VN.accent }
                        Text {
                            text: "Your saved tabs live here."
                            textFormat: Text.PlainText
                            color: body.VN.ink
                            font.pixelSize: 17
                            font.weight: Font.DemiBold
                        }
                        Text {
                            Layout.fillWidth: true
                            text: "Use Save tab or Save all tabs above your web pages, or create a set below."
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: body.VN.muted
                        }
                        VNButton {
                            objectName: "saved-tabs-empty-new-set"
                            text: "New tab set"
                            enabled: !page.state.busy
                            onClicked: page.state.newSet()
                        }
                    }
                }
                Repeater {
                    model: page.state.setRows
                    delegate: SavedTabSetCard {
                        Layout.fillWidth: true
                        state: page.state
                    }
                }
            }
        }
    }
}
