import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The assets of the current page: a placeholder while loading, the failure or empty message, the
// fleet table (wide, table view) or the card list with its load-more row and selection bar.
Item {
    id: pane

    required property AssetControlTabItem tab
    /// Cards even where the table would show.
    property bool cardsOnly: false

    objectName: "asset-control-collection"

    AssetControlCollectionState {
        id: collection
        workspace: pane.tab.workspace
        cardsOnly: pane.cardsOnly
        onMessage: text => pane.tab.showMessage(text)
    }

    Rectangle {
        anchors.fill: parent
        color: pane.VN.cardColour
    }

    Column {
        objectName: "asset-control-list-skeleton"
        visible: collection.mode === "loading"
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8
        Repeater {
            model: 6
            delegate: Rectangle {
                width: parent.width
                height: 96
                radius: 12
                color: pane.VN.field
                opacity: 0.7
            }
        }
    }

    AssetControlCollectionMessage {
        objectName: "asset-control-list-error"
        visible: collection.mode === "error"
        anchors.fill: parent
        icon: "cloud_off"
        title: "Could not load assets"
        text: collection.errorText
        actions: [{ key: "asset-control-list-retry", icon: "refresh", label: "Try again" }]
        onActionChosen: collection.retry()
    }

    AssetControlCollectionMessage {
        objectName: "asset-control-empty"
        visible: collection.mode === "empty"
        anchors.fill: parent
        icon: collection.emptyIcon
        title: collection.emptyTitle
        text: collection.emptyMessage
        actions: collection.emptyActions
        onActionChosen: key => collection.runEmptyAction(key)
    }

    Loader {
        anchors.fill: parent
        active: collection.mode === "table"
        sourceComponent: AssetControlFleetTable {
            tab: pane.tab
            collection: collection
        }
    }

    ColumnLayout {
        visible: collection.mode === "cards"
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: list
                objectName: "asset-control-list"
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.topMargin: 10
                anchors.rightMargin: 12
                clip: true
                reuseItems: true
                boundsBehavior: Flickable.StopAtBounds
                bottomMargin: collection.checkedCount > 0 ? 80 : 0
                model: collection.cards
                ScrollBar.vertical: ScrollBar {}
                onContentYChanged: collection.scrolledTo(contentY - originY)
                delegate: AssetControlAssetCard {
                    width: ListView.view.width
                    state: collection
                }
                footer: Item {
                    width: ListView.view.width
                    height: collection.hasMore || collection.errorText !== "" ? footerColumn.implicitHeight + 32 : 16
                    ColumnLayout {
                        id: footerColumn
                        visible: collection.hasMore || collection.errorText !== ""
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 10
                        Text {
                            objectName: "asset-control-list-notice"
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: collection.errorText
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: pane.VN.mutedOnCard
                            font.pixelSize: pane.VN.small.pixelSize
                        }
                        Button {
                            objectName: "asset-control-load-more"
                            Layout.alignment: Qt.AlignHCenter
                            visible: collection.hasMore
                            enabled: !collection.loadingMore
                            flat: true
                            onClicked: collection.loadMore()
                            contentItem: RowLayout {
                                spacing: 8
                                BusyIndicator {
                                    visible: collection.loadingMore
                                    running: visible
                                    Layout.preferredWidth: 16
                                    Layout.preferredHeight: 16
                                }
                                VNIcon {
                                    visible: !collection.loadingMore
                                    name: "expand_more"
                                    size: 18
                                    color: pane.VN.accentText
                                }
                                Text {
                                    objectName: "asset-control-load-more-text"
                                    text: collection.loadingMore ? "Loading assets…" : "Load more assets"
                                    textFormat: Text.PlainText
                                    color: pane.VN.accentText
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                }
                            }
                            background: Rectangle {
                                radius: 18
                                color: "transparent"
                                border.width: 1
                                border.color: pane.VN.border
                            }
                        }
                    }
                }
            }

            Rectangle {
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                height: 10
                opacity: collection.listScrolled ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 160 } }
                gradient: Gradient {
                    GradientStop {
                        position: 0
                        color: Qt.rgba(0, 0, 0, pane.VN.theme === VNTheme.VNTheme.light ? 0.08 : 0.3)
                    }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
        }
    }

    AssetControlSelectionBar {
        id: bar
        visible: opacity > 0
        opacity: collection.checkedCount > 0 && collection.mode === "cards" ? 1 : 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12 - (1 - opacity) * height * 0.3
        available: pane.width - 24
        state: collection
        tab: pane.tab
        Behavior on opacity { NumberAnimation { duration: 180 } }
    }
}
