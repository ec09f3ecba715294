import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.PrestartOverview

// The strip above an asset's pre-start content: the card of recent pre-starts that reported
// issues, the checking line, or the failure sentence with Retry; nothing otherwise.
Item {
    id: strip

    required property AssetPrestartOverviewState overview
    // The warning amber on white; its light form on dark and glass cards, so that it still reads.
    readonly property color amber: strip.VN.glass ? "#FDEBD0"
                                   : strip.VN.theme === VNTheme.VNTheme.light ? "#B9770E" : "#F5CBA7"

    objectName: "asset-prestart-issues-strip"
    implicitHeight: frameBox.visible ? frameBox.implicitHeight : 0
    visible: strip.overview.strip !== "none"

    ColumnLayout {
        id: frameBox
        anchors { left: parent.left; right: parent.right; top: parent.top }
        spacing: 0

        VNCard {
            id: card
            objectName: "asset-prestart-issues-banner"
            visible: strip.overview.strip === "issues"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            Layout.bottomMargin: 4
            tappable: !strip.overview.opening
            Accessible.name: strip.overview.issuesHeadline
            onTapped: strip.overview.openLatest()

            RowLayout {
                width: parent.width
                spacing: 12
                VNIcon {
                    name: "warning"
                    size: 24
                    color: strip.amber
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "asset-prestart-issues-headline"
                        Layout.fillWidth: true
                        text: strip.overview.issuesHeadline
                        textFormat: Text.PlainText
                        color: card.VN.ink
                        font.pixelSize: card.VN.body.pixelSize
                        font.bold: true
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "asset-prestart-issues-action"
                        Layout.fillWidth: true
                        text: strip.overview.issuesAction
                        textFormat: Text.PlainText
                        color: card.VN.ink
                        font.pixelSize: card.VN.small.pixelSize
                        wrapMode: Text.Wrap
                    }
                    Text {
                        objectName: "asset-prestart-issues-when"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: strip.overview.issuesWhen
                        textFormat: Text.PlainText
                        color: card.VN.mutedOnCard
                        font.pixelSize: card.VN.small.pixelSize
                        wrapMode: Text.Wrap
                    }
                }
                VNIcon {
                    name: "chevron_right"
                    size: 22
                    color: card.VN.mutedOnCard
                }
            }
        }

        Text {
            objectName: "asset-prestart-issues-checking"
            visible: strip.overview.strip === "checking"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            Layout.bottomMargin: 4
            text: "Checking recent pre-starts…"
            textFormat: Text.PlainText
            color: strip.VN.ink
            font.pixelSize: strip.VN.small.pixelSize
            wrapMode: Text.Wrap
        }

        RowLayout {
            objectName: "asset-prestart-issues-failed"
            visible: strip.overview.strip === "failed"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 8
            Layout.topMargin: 8
            spacing: 8
            Text {
                objectName: "asset-prestart-issues-failure"
                Layout.fillWidth: true
                text: strip.overview.failureText
                textFormat: Text.PlainText
                color: strip.VN.ink
                font.pixelSize: strip.VN.small.pixelSize
                wrapMode: Text.Wrap
            }
            VNTextButton {
                objectName: "asset-prestart-issues-retry"
                text: "Retry"
                onClicked: strip.overview.loadRecent()
            }
        }
    }
}
