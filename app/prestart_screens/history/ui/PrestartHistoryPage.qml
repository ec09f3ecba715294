import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.PrestartParts

// The pre-start history: this device's pre-starts, one asset's, or the person's merged with the
// platform's for a chosen period, with paging. The screen state merges and sorts; the page
// only draws its rows.
VNThemeHost {
    id: page
    objectName: "prestart-history-page"

    required property QtObject screen
    readonly property bool merged: page.screen.merged
    readonly property bool listLoading: !page.merged && page.screen.loading
    readonly property color amber: frame.VN.theme === VNTheme.VNTheme.light ? "#B9770E" : "#e9a94a"
    // Text that sits on the page's surface rather than on a card.
    readonly property color surfaceInk: frame.VN.onColour(frame.VN.surface)

    PrestartScaffold {
        id: frame
        anchors.fill: parent
        backgroundColor: frame.VN.surface

        appBar: MacosAppBar {
            objectName: "prestart-history-app-bar"
            title: page.screen.title
            backgroundColor: frame.VN.headerColour
            foregroundColor: "white"
            canGoBack: true
            onBackRequested: page.Navigation.route.pop()
            actions: page.merged ? [refreshButton] : []
        }

        body: Item {
            ColumnLayout {
                id: periodHeader
                objectName: "prestart-history-periods"
                visible: page.merged
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                spacing: 6
                Text {
                    text: "Pre-start date"
                    textFormat: Text.PlainText
                    color: page.surfaceInk
                    font.pixelSize: frame.VN.small.pixelSize
                    font.weight: Font.DemiBold
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: page.screen.periodLabels
                        delegate: VNTextButton {
                            required property string modelData
                            required property int index
                            objectName: "prestart-history-period-" + index
                            text: modelData
                            checkable: false
                            checked: page.screen.period === index
                            outlined: true
                            onClicked: page.screen.choosePeriod(index)
                        }
                    }
                }
                Text {
                    objectName: "prestart-history-range"
                    text: page.screen.rangeText
                    textFormat: Text.PlainText
                    color: page.surfaceInk
                    font.pixelSize: frame.VN.body.pixelSize
                }
            }

            ProgressBar {
                objectName: "prestart-history-progress"
                anchors { left: parent.left; right: parent.right; top: periodHeader.bottom; topMargin: 8 }
                visible: page.merged && page.screen.serverLoading
                indeterminate: true
                height: 3
            }

            ListView {
                id: list
                objectName: "prestart-history-list"
                anchors {
                    left: parent.left; right: parent.right; bottom: parent.bottom
                    top: page.merged ? periodHeader.bottom : parent.top
                    topMargin: page.merged ? 12 : 0
                }
                clip: true
                spacing: 8
                leftMargin: 16
                rightMargin: 16
                bottomMargin: 16
                topMargin: page.merged ? 0 : 16
                visible: !page.listLoading
                model: page.screen.rows
                boundsBehavior: page.merged ? Flickable.DragOverBounds : Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                onDragEnded: {
                    if (page.merged && list.verticalOvershoot < -72)
                        page.screen.refreshNow()
                }

                header: Column {
                    width: list.width - list.leftMargin - list.rightMargin
                    spacing: 8
                    bottomPadding: visible && height > 0 ? 8 : 0
                    VNBanner {
                        objectName: "prestart-history-server-message"
                        width: parent.width
                        visible: page.screen.serverMessage !== ""
                        text: page.screen.serverMessage
                        colour: page.amber
                    }
                    VNTextButton {
                        objectName: "prestart-history-retry"
                        visible: page.screen.serverMessage !== ""
                        anchors.right: parent.right
                        text: "Retry"
                        iconName: "refresh"
                        ink: frame.VN.ink
                        onClicked: page.screen.retry()
                    }
                    VNBanner {
                        objectName: "prestart-history-device-message"
                        width: parent.width
                        visible: page.screen.deviceMessage !== ""
                        text: page.screen.deviceMessage
                        colour: page.amber
                    }
                }

                delegate: PrestartHistoryTile {
                    width: list.width - list.leftMargin - list.rightMargin
                    onOpened: function (index) { page.screen.openRowNow(index) }
                }

                footer: Column {
                    width: list.width - list.leftMargin - list.rightMargin
                    topPadding: 8
                    spacing: 8
                    Text {
                        objectName: "prestart-history-server-note"
                        width: parent.width
                        visible: page.screen.serverNote !== ""
                        text: page.screen.serverNote
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        color: frame.VN.muted
                        font.pixelSize: frame.VN.small.pixelSize
                    }
                    VNTextButton {
                        objectName: "prestart-history-load-more"
                        visible: page.merged && page.screen.hasMore
                        width: parent.width
                        outlined: true
                        enabled: !page.screen.loadingMore
                        text: page.screen.loadingMore ? "Loading\u2026" : "Load more"
                        iconName: page.screen.loadingMore ? "" : "expand_more"
                        onClicked: page.screen.loadMoreNow()
                        BusyIndicator {
                            visible: page.screen.loadingMore
                            running: visible
                            width: 20
                            height: 20
                            anchors { verticalCenter: parent.verticalCenter; right: parent.horizontalCenter; rightMargin: 44 }
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "prestart-history-empty"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                visible: !page.listLoading && list.count === 0
                spacing: 8
                VNIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "history"
                    size: 48
                    color: frame.VN.muted
                }
                Text {
                    objectName: "prestart-history-empty-heading"
                    Layout.fillWidth: true
                    text: page.screen.emptyHeading
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: page.surfaceInk
                    font.pixelSize: frame.VN.heading.pixelSize
                    font.weight: frame.VN.heading.weight
                }
                Text {
                    objectName: "prestart-history-empty-text"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: page.screen.emptyText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: frame.VN.muted
                    font.pixelSize: frame.VN.body.pixelSize
                }
            }

            BusyIndicator {
                objectName: "prestart-history-loading"
                anchors.centerIn: parent
                visible: page.listLoading
                running: visible
            }
        }
    }

    VNTextButton {
        id: refreshButton
        objectName: "prestart-history-refresh"
        visible: page.merged
        iconName: "refresh"
        tip: "Refresh completed pre-starts"
        ink: "white"
        ToolTip.text: tip
        ToolTip.visible: hovered
        onClicked: page.screen.refreshNow()
    }

    AssetDateRangePopup {
        picker: page.screen.picker
    }
}
