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
        id: collectionState
        workspace: pane.tab ? pane.tab.workspace : null
        cardsOnly: pane.cardsOnly
        onReveal: index => list.positionViewAtIndex(index, ListView.Contain)
        onMessage: text => {
            if (pane.tab)
                pane.tab.showMessage(text)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: pane.VN.cardColour
    }

    AssetControlListSkeleton {
        anchors.fill: parent
        visible: collectionState.mode === "loading"
        compactCards: collectionState.compactCards
    }

    AssetControlMessage {
        objectName: "asset-control-list-error"
        anchors.fill: parent
        visible: collectionState.mode === "error"
        icon: "cloud_off"
        title: "Could not load assets"
        text: collectionState.errorText
        retry: true
        onRetryClicked: collectionState.retry()
    }

    AssetControlMessage {
        objectName: "asset-control-empty"
        anchors.fill: parent
        visible: collectionState.mode === "empty"
        icon: collectionState.emptyIcon
        title: collectionState.emptyTitle
        text: collectionState.emptyMessage

        Repeater {
            // Made only while the message shows: the filters behind it move on every keystroke.
            model: collectionState.mode === "empty" ? collectionState.emptyActions : []
            delegate: Button {
                id: action
                required property var modelData
                objectName: modelData.key
                text: modelData.label
                flat: true
                onClicked: collectionState.runEmptyAction(modelData.key)
                contentItem: RowLayout {
                    spacing: 6
                    VNIcon {
                        name: action.modelData.icon
                        size: 18
                        color: pane.VN.glass ? pane.VN.ink : pane.VN.accentText
                    }
                    Text {
                        text: action.modelData.label
                        textFormat: Text.PlainText
                        color: pane.VN.glass ? pane.VN.ink : pane.VN.accentText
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

    Loader {
        anchors.fill: parent
        active: collectionState.tableChosen
        visible: collectionState.mode === "table"
        sourceComponent: AssetControlFleetTable {
            tab: pane.tab
            collection: collectionState
        }
    }

    ColumnLayout {
        visible: collectionState.mode === "cards"
        anchors.fill: parent
        spacing: 0

        AssetControlLoadedControls {
            Layout.fillWidth: true
            tab: pane.tab
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: pane.VN.border
        }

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
                bottomMargin: collectionState.checkedCount > 0 ? 80 : 0
                model: collectionState.cards
                ScrollBar.vertical: ScrollBar {}
                onContentYChanged: collectionState.scrolledTo(contentY - originY)
                delegate: AssetControlAssetCard {
                    width: ListView.view.width
                    state: collectionState
                    look: pane
                }
                footer: Item {
                    width: ListView.view.width
                    height: collectionState.hasMore || collectionState.errorText !== "" ? footerColumn.implicitHeight + 32 : 16
                    ColumnLayout {
                        id: footerColumn
                        visible: collectionState.hasMore || collectionState.errorText !== ""
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 10
                        Text {
                            objectName: "asset-control-list-notice"
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: collectionState.errorText
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: pane.VN.mutedOnCard
                            font.pixelSize: pane.VN.small.pixelSize
                        }
                        Button {
                            objectName: "asset-control-load-more"
                            Layout.alignment: Qt.AlignHCenter
                            visible: collectionState.hasMore
                            enabled: !collectionState.loadingMore
                            flat: true
                            onClicked: collectionState.loadMore()
                            contentItem: RowLayout {
                                spacing: 8
                                BusyIndicator {
                                    visible: collectionState.loadingMore
                                    running: visible
                                    Layout.preferredWidth: 16
                                    Layout.preferredHeight: 16
                                }
                                VNIcon {
                                    visible: !collectionState.loadingMore
                                    name: "expand_more"
                                    size: 18
                                    color: pane.VN.accentText
                                }
                                Text {
                                    objectName: "asset-control-load-more-text"
                                    text: collectionState.loadingMore ? "Loading assets…" : "Load more assets"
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
                opacity: collectionState.listScrolled ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: AssetControlMotion.ms(160) } }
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
        visible: collectionState.mode === "cards" && opacity > 0
        opacity: collectionState.checkedCount > 0 && collectionState.mode === "cards" ? 1 : 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12 - (1 - opacity) * height * 0.3
        available: pane.width - 24
        state: collectionState
        tab: pane.tab
        Behavior on opacity { NumberAnimation { duration: AssetControlMotion.ms(180) } }
    }
}
