import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapHistoryReplay

// One side of the comparison: what it is, the cursor and the record at it, then its map, the
// spinner while it loads or the failure with its retry. Everything shown comes from the screen.
MapGlassSurface {
    id: pane

    required property var side
    // Null while the side loads or failed.
    property HistoryComparisonMapState mapState: null
    signal retryRequested()

    radius: 16

    Flickable {
        id: scroller

        anchors { fill: parent; margins: 14 }
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column

            width: scroller.width
            spacing: 4

            Text {
                Layout.fillWidth: true
                text: pane.side.heading
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: pane.side.colour
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
            Text {
                Layout.fillWidth: true
                text: pane.side.window
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#C8D0D8"
                font.pixelSize: 12
            }
            Text {
                objectName: "history-comparison-cursor-" + pane.side.keySuffix
                Layout.fillWidth: true
                text: pane.side.cursor
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 13
            }
            ColumnLayout {
                objectName: "history-comparison-record-" + pane.side.keySuffix
                visible: pane.side.recordShown
                Layout.fillWidth: true
                spacing: 2

                Text {
                    Layout.fillWidth: true
                    text: pane.side.recordTime
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "white"
                    font.pixelSize: 13
                }
                Text {
                    visible: text !== ""
                    Layout.fillWidth: true
                    text: pane.side.reading ?? ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "white"
                    font.pixelSize: 13
                }
                Text {
                    objectName: "history-comparison-no-fix-" + pane.side.keySuffix
                    visible: text !== ""
                    Layout.fillWidth: true
                    text: pane.side.noFix ?? ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#FFD27A"
                    font.pixelSize: 13
                }
            }

            ColumnLayout {
                visible: pane.side.loading
                Layout.fillWidth: true
                Layout.topMargin: 12
                spacing: 8

                BusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    running: pane.side.loading
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Loading comparison history…"
                    textFormat: Text.PlainText
                    color: "white"
                }
            }

            ColumnLayout {
                visible: !pane.side.loading && pane.side.error !== ""
                Layout.fillWidth: true
                Layout.topMargin: 12
                spacing: 8

                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: pane.side.error
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "white"
                }
                Button {
                    objectName: "history-comparison-retry"
                    visible: pane.side.retryShown
                    Layout.alignment: Qt.AlignHCenter
                    text: "Retry comparison"
                    icon.name: "view-refresh"
                    onClicked: pane.retryRequested()
                }
            }

            Loader {
                id: mapLoader

                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.preferredHeight: Math.max(pane.height - 175, 120)
                active: pane.mapState !== null && !pane.side.loading && pane.side.error === ""
                sourceComponent: HistoryComparisonMap {
                    mapState: pane.mapState
                }
            }
        }
    }
}
