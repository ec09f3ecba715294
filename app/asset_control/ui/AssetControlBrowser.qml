import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The asset-control tab: the page header over a body that is empty behind an open dialog, a
// placeholder while the workspace loads, the unavailable message, the asset page, or the fleet
// browser (hierarchy, header region, collection and inspector). While the workspace is held
// its content stays as it was, hidden behind a spinner, and the keys do nothing.
VNThemeHost {
    id: browser

    required property AssetControlTabItem tab
    readonly property QtObject workspace: browser.tab.workspace

    objectName: "asset-control-browser"

    Rectangle {
        id: page
        anchors.fill: parent
        color: page.VN.surface

        AssetControlToolbarState {
            id: toolbar
            workspace: browser.workspace
            wide: shell.wide
        }

        AssetControlShellState {
            id: shell
            tab: browser.tab
            width: browser.width
            bodyHeight: body.height
            contentWidth: content.width
        }

        // A plain item, not a scope: taking the keys back from the search field leaves that
        // field without focus.
        Item {
            id: shortcuts
            objectName: "asset-control-keys"
            anchors.fill: parent
            focus: true
            Keys.onPressed: (event) => { event.accepted = shell.handleKey(event.key, event.modifiers) }
            // The keys work as soon as the tab is first shown.
            Component.onCompleted: shortcuts.forceActiveFocus()
            Connections {
                target: browser.workspace
                function onFocusShortcutsRequested() { shortcuts.forceActiveFocus() }
            }

            ColumnLayout {
                id: content_
                anchors.fill: parent
                spacing: 0
                visible: !shell.paused

                AssetControlPageHeader {
                    Layout.fillWidth: true
                    tab: browser.tab
                    shell: shell
                    toolbar: toolbar
                    onShortcutsAsked: shortcutsDialog.open()
                }

                Item {
                    id: body
                    objectName: "asset-control-body"
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    AssetControlListSkeleton {
                        anchors.fill: parent
                        visible: shell.body === "loading"
                    }

                    AssetControlMessage {
                        objectName: "asset-control-unavailable"
                        anchors.fill: parent
                        visible: shell.body === "unavailable"
                        icon: "cloud_off"
                        title: "Asset Control unavailable"
                        text: shell.errorText
                        retry: !shell.stopped
                        web: !shell.stopped
                        webEnabled: !shell.openingWeb
                        onRetryClicked: shell.retry()
                        onWebClicked: shell.openWorkspaceWeb()
                    }

                    // Made while it shows: hidden, it would follow every change of the list. Set
                    // from the signal, not bound: the page, once made, moves the body's signal.
                    Loader {
                        id: pageLoader
                        anchors.fill: parent
                        active: false
                        Component.onCompleted: active = shell.body === "page"
                        Connections {
                            target: shell
                            function onBodyChanged() { pageLoader.active = shell.body === "page" }
                        }
                        sourceComponent: AssetPageView {
                            objectName: "asset-control-asset-page"
                            tab: browser.tab
                        }
                    }

                    RowLayout {
                        id: fleet
                        objectName: "asset-control-fleet-browser"
                        anchors.fill: parent
                        anchors.leftMargin: shell.wide ? 16 : 0
                        anchors.rightMargin: shell.wide ? 16 : 0
                        anchors.bottomMargin: shell.wide ? 16 : 0
                        visible: shell.body === "browser"
                        spacing: 0

                        VNCard {
                            objectName: "asset-control-hierarchy-card"
                            visible: shell.hierarchyShown
                            Layout.preferredWidth: shell.hierarchyWidth
                            Layout.fillHeight: true
                            padding: 0
                            AssetControlHierarchyPanel {
                                anchors.fill: parent
                                tab: browser.tab
                            }
                        }
                        AssetControlResizer {
                            objectName: "asset-control-hierarchy-resizer"
                            visible: shell.hierarchyShown
                            Layout.preferredWidth: 16
                            Layout.fillHeight: true
                            tip: "Drag to resize the hierarchy. Double-click to reset."
                            onDragged: (delta) => shell.hierarchyDragged(delta)
                            onDragEnded: shell.hierarchyDragEnded()
                            onReset: shell.resetHierarchy()
                        }

                        Item {
                            Layout.fillWidth: true
                            Layout.fillHeight: true

                            // The main column stands in a card on wide layouts and bare on narrow ones.
                            VNCard {
                                anchors.fill: parent
                                visible: shell.wide
                                padding: 0
                            }

                            ColumnLayout {
                                anchors.fill: parent
                                spacing: 0

                                Flickable {
                                    id: headerRegion
                                    objectName: "asset-control-header-region"
                                    visible: !shell.narrowDetail
                                    Layout.fillWidth: true
                                    Layout.preferredHeight: Math.min(headerColumn.implicitHeight, shell.headerCap)
                                    contentWidth: width
                                    contentHeight: headerColumn.implicitHeight
                                    clip: true
                                    boundsBehavior: Flickable.StopAtBounds
                                    ScrollBar.vertical: ScrollBar {
                                        policy: headerRegion.contentHeight > headerRegion.height
                                                ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                                    }

                                    ColumnLayout {
                                        id: headerColumn
                                        width: headerRegion.width
                                        spacing: 0
                                        AssetControlBrowserHeader {
                                            Layout.fillWidth: true
                                            tab: browser.tab
                                            shell: shell
                                            toolbar: toolbar
                                        }
                                        AssetControlFleetSummary {
                                            Layout.fillWidth: true
                                            tab: browser.tab
                                        }
                                        AssetControlActiveFilters {
                                            Layout.fillWidth: true
                                            tab: browser.tab
                                        }
                                    }
                                }

                                Item {
                                    id: content
                                    Layout.fillWidth: true
                                    Layout.fillHeight: true
                                    clip: true

                                    AssetControlCollection {
                                        id: collection
                                        visible: !shell.narrowDetail
                                        width: shell.splitShown ? shell.listWidth : content.width
                                        height: content.height
                                        tab: browser.tab
                                    }
                                    AssetControlResizer {
                                        objectName: "asset-control-split-resizer"
                                        visible: shell.splitShown
                                        x: shell.listWidth
                                        width: 9
                                        height: content.height
                                        divided: true
                                        tip: "Drag to resize the list and details. Double-click to reset."
                                        onDragged: (delta) => shell.splitDragged(delta)
                                        onDragEnded: shell.splitDragEnded()
                                        onReset: shell.resetSplit()
                                    }
                                    AssetControlSelectedAsset {
                                        objectName: "asset-control-inspector"
                                        visible: shell.splitShown || shell.narrowDetail
                                        x: shell.splitShown ? shell.listWidth + 9 : 0
                                        width: content.width - x
                                        height: content.height
                                        tab: browser.tab
                                    }
                                }
                            }
                        }
                    }
                }
            }

            BusyIndicator {
                objectName: "asset-control-paused"
                anchors.centerIn: parent
                visible: shell.paused
                running: visible
            }
        }

        AssetControlMessageBar {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            shell: shell
        }

        AssetControlShortcutsDialog {
            id: shortcutsDialog
        }

        AssetControlBulkDialog {
            anchors.fill: parent
            tab: browser.tab
        }

        AssetControlEditorDialog {
            anchors.fill: parent
            tab: browser.tab
        }

        AssetControlRecordsDialog {
            anchors.fill: parent
            tab: browser.tab
        }
    }
}
