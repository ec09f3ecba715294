import QtQuick
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.PrestartParts

// The page that takes the checklist's place once a pre-start is saved on this device: the
// whole page in the outcome's colour with its icon, title and the asset, a card that says what
// happens next, and "Done". No app bar; with the app's own window chrome the title strip still
// moves the window.
VNThemeHost {
    id: page

    property color pageColour
    property string iconName
    property string title
    property string assetLine
    property string explanation
    property string uploadLine
    readonly property macosChromeMetrics chrome: MacosChrome.metrics

    PrestartScaffold {
        id: frame
        anchors.fill: parent
        backgroundColor: page.pageColour

        body: Item {
            objectName: "result-page"

            Item {
                id: heading
                anchors { left: parent.left; right: parent.right; top: parent.top; bottom: card.top }

                Column {
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 48, 560)
                    spacing: 12

                    VNIcon {
                        objectName: "result-icon"
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: page.iconName
                        size: 88
                        color: "white"
                    }
                    Text {
                        objectName: "result-title"
                        width: parent.width
                        text: page.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        color: "white"
                        font.pixelSize: 28
                        font.weight: Font.Bold
                    }
                    Text {
                        objectName: "result-asset"
                        width: parent.width
                        text: page.assetLine
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        color: Qt.rgba(1, 1, 1, 0.9)
                        // Large enough to read at 90 % white on the amber page too.
                        font.pixelSize: 19
                        font.weight: Font.Bold
                    }
                }
            }

            // In glass the card lets the page through; a dark veil under it keeps its text
            // readable on every outcome's colour.
            Rectangle {
                anchors.fill: card
                visible: card.VN.glass
                radius: card.VN.cardShadow.radius
                color: Qt.rgba(0, 0, 0, 0.45)
            }

            VNCard {
                id: card
                objectName: "result-card"
                anchors { left: parent.left; right: parent.right; bottom: done.top; margins: 16 }

                Column {
                    width: parent.width
                    spacing: 12

                    Text {
                        objectName: "result-explanation"
                        width: parent.width
                        visible: page.explanation !== ""
                        text: page.explanation
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: card.VN.ink
                        font.pixelSize: card.VN.body.pixelSize
                    }
                    Rectangle {
                        objectName: "result-divider"
                        width: parent.width
                        height: 1
                        visible: page.explanation !== ""
                        color: card.VN.border
                    }
                    Row {
                        width: parent.width
                        spacing: 12
                        VNIcon {
                            id: uploadIcon
                            name: "cloud_upload"
                            size: 24
                            // The brand colour, made readable on a dark card.
                            color: card.VN.accentText
                        }
                        Text {
                            objectName: "result-upload"
                            width: parent.width - uploadIcon.width - parent.spacing
                            anchors.verticalCenter: uploadIcon.verticalCenter
                            text: page.uploadLine
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: card.VN.ink
                            font.pixelSize: card.VN.body.pixelSize
                        }
                    }
                }
            }

            VNButton {
                id: done
                objectName: "result-done"
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 16 }
                text: "Done"
                // A shade of the page's colour, opaque, so that its white label reads on every
                // outcome's colour; a white veil over them leaves the label too faint.
                colour: Qt.tint(page.pageColour, Qt.rgba(0, 0, 0, 0.22))
                onClicked: page.Navigation.route.pop()
            }

            Item {
                objectName: "result-drag-region"
                visible: page.chrome.enabled
                x: page.chrome.leadingInset
                width: Math.max(0, parent.width - page.chrome.leadingInset - page.chrome.trailingInset)
                height: page.chrome.height
                DragHandler {
                    target: null
                    enabled: page.chrome.enabled
                    onActiveChanged: if (active && page.Window.window) page.Window.window.startSystemMove()
                }
            }
        }
    }
}
