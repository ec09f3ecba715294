import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.Desktop
import Vantorel.AssetControl

// The asset-control tab until its browser is drawn: the scope shown, what the list is doing,
// the assets' labels and a way to load the next page.
VNThemeHost {
    id: standIn

    required property AssetControlTabItem tab

    objectName: "asset-control-stand-in"

    // The theme is the host's to give: what is inside it reads it.
    Rectangle {
        id: page
        anchors.fill: parent
        color: page.VN.surface

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            MacosAppBar {
                objectName: "asset-control-app-bar"
                Layout.fillWidth: true
                title: "Asset Control"
                backgroundColor: page.VN.headerColour
                foregroundColor: "white"
                leading: backButton
                NativeWorkspaceBackButton {
                    id: backButton
                    objectName: "asset-control-back"
                    foreground: "white"
                    onBackPressed: standIn.tab.goBack()
                }
            }

            Text {
                objectName: "asset-control-scope"
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.bottomMargin: 4
                text: standIn.tab.scopeLabel
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: page.VN.ink
                font.pixelSize: page.VN.heading.pixelSize
                font.weight: Font.DemiBold
            }

            Text {
                objectName: "asset-control-count"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                visible: standIn.tab.rows.count > 0
                text: standIn.tab.rows.count === 1 ? "1 asset shown" : standIn.tab.rows.count + " assets shown"
                textFormat: Text.PlainText
                color: page.VN.ink
                font.pixelSize: page.VN.small.pixelSize
            }

            AssetControlStandInState {
                Layout.fillWidth: true
                Layout.margins: 16
                tab: standIn.tab
            }

            ListView {
                id: list
                objectName: "asset-control-list"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: standIn.tab.rows
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    required property string id
                    required property string title
                    required property string detail
                    required property int index
                    objectName: "asset-control-row-" + index
                    width: ListView.view.width
                    leftPadding: 16
                    rightPadding: 16
                    background: Rectangle {
                        color: page.VN.cardColour
                        Rectangle {
                            anchors.fill: parent
                            visible: hovered
                            color: Qt.rgba(page.VN.ink.r, page.VN.ink.g, page.VN.ink.b, 0.06)
                        }
                    }
                    contentItem: Column {
                        spacing: 2
                        Text {
                            width: parent.width
                            text: title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: page.VN.ink
                            font.pixelSize: page.VN.body.pixelSize
                        }
                        Text {
                            width: parent.width
                            text: detail
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: page.VN.mutedOnCard
                            font.pixelSize: page.VN.small.pixelSize
                        }
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 56
                visible: standIn.tab.canLoadMore || standIn.tab.workspace.loadingMore
                VNTextButton {
                    objectName: "asset-control-load-more"
                    anchors.centerIn: parent
                    visible: standIn.tab.canLoadMore
                    text: "Load more"
                    iconName: "expand_more"
                    outlined: true
                    onClicked: standIn.tab.loadMore()
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: standIn.tab.workspace.loadingMore
                    running: visible
                }
            }
        }
    }
}
