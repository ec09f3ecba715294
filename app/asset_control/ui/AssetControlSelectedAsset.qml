import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The selected asset beside the list (wide) or in its place (narrow): its skeleton while it
// loads, its failure, the asset with its header over its tabs, or the hint to choose one.
Item {
    id: pane
    required property AssetControlTabItem tab
    readonly property QtObject workspace: pane.tab ? pane.tab.workspace : null
    readonly property bool dark: VN.theme !== VNTheme.VNTheme.light
    readonly property color link: view.linkColour(VN.accentText, VN.glass, dark)
    readonly property color quiet: view.quietColour(VN.muted, VN.ink, VN.glass, dark)

    AssetPageState {
        id: view
        tab: pane.tab
        page: false
        onContentChanged: switcher.restart()
    }

    Item {
        id: shown
        anchors.fill: parent
        NumberAnimation {
            id: switcher
            target: shown
            property: "opacity"
            from: 0
            to: 1
            duration: AssetControlMotion.ms(220)
            easing.type: Easing.OutCubic
        }

        AssetPageSkeleton {
            anchors.fill: parent
            visible: view.content === "skeleton"
        }
        AssetControlMessage {
            objectName: "asset-control-inspector-error"
            anchors.fill: parent
            visible: view.content === "error"
            icon: "error_outline"
            title: "Asset unavailable"
            text: view.errorText
            retry: view.retryShown
            onRetryClicked: view.retry()
        }
        AssetControlMessage {
            objectName: "asset-control-inspector-empty"
            anchors.fill: parent
            visible: view.content === "empty"
            icon: "touch_app"
            title: "Select an asset"
            text: "Choose an asset from the list to see its readings, activity and details here."
        }

        ColumnLayout {
            objectName: view.content === "asset" ? "asset-control-inspector-" + view.assetId : ""
            anchors.fill: parent
            visible: view.content === "asset"
            spacing: 0

            Flickable {
                id: headerArea
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(header.implicitHeight + 24, 340)
                contentWidth: width
                contentHeight: header.implicitHeight + 24
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                AssetPageHeader {
                    id: header
                    x: 12
                    y: 12
                    width: headerArea.width - 24
                    asset: view
                }
            }

            Flickable {
                Layout.fillWidth: true
                Layout.preferredHeight: tabRow.implicitHeight
                contentWidth: tabRow.implicitWidth
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Row {
                    id: tabRow
                    Repeater {
                        model: view.inspectorTabs
                        AbstractButton {
                            id: tabButton
                            required property string modelData
                            readonly property bool current: view.inspectorTab === tabButton.modelData
                            objectName: "asset-inspector-" + tabButton.modelData
                            implicitHeight: pane.workspace && !pane.workspace.wide ? 48 : 44
                            implicitWidth: tabLabel.implicitWidth + 24
                            onClicked: view.inspectorTab = tabButton.modelData
                            contentItem: Text {
                                id: tabLabel
                                text: tabButton.modelData === "overview" ? "Overview"
                                    : tabButton.modelData === "bluetooth" ? "Bluetooth"
                                    : tabButton.modelData === "activity" ? "Activity" : "Insights"
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                color: tabButton.current ? pane.link : pane.quiet
                                font.pixelSize: 14
                                font.weight: tabButton.current ? Font.Bold : Font.Medium
                            }
                            background: Item {
                                Rectangle {
                                    visible: tabButton.current
                                    anchors.bottom: parent.bottom
                                    width: parent.width
                                    height: 2.5
                                    color: pane.link
                                }
                            }
                        }
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: pane.VN.border
            }

            Flickable {
                id: pageArea
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: width
                contentHeight: inspectorPage.implicitHeight + 28
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { }
                ColumnLayout {
                    id: inspectorPage
                    x: 12
                    y: 12
                    width: pageArea.width - 24
                    AssetPageOverview {
                        Layout.fillWidth: true
                        visible: view.inspectorTab === "overview"
                        asset: view
                        tab: pane.tab
                    }
                    // The Bluetooth, activity and insights pages stand here.
                    Item {
                        objectName: "asset-inspector-page-" + view.inspectorTab
                        visible: view.inspectorTab !== "overview"
                    }
                }
            }
        }
    }
}
