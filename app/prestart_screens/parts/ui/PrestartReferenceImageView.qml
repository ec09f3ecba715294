import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.Navigation

// The reference image full screen on a near-black ground: the title row with its close
// button, and the picture below, zoomed from 1x to 6x with a pinch or the wheel and panned.
VNThemeHost {
    id: view

    property url file
    readonly property real minimumZoom: 1
    readonly property real maximumZoom: 6
    property real zoom: 1
    readonly property real titleInset: MacosChrome.metrics.enabled && MacosChrome.metrics.leadingInset > 16
                                       ? MacosChrome.metrics.leadingInset : 16

    objectName: "prestart-reference-image-view"

    function setZoom(value) {
        view.zoom = Math.max(view.minimumZoom, Math.min(view.maximumZoom, value))
    }

    Rectangle {
        anchors.fill: parent
        color: "#101215"

        Item {
            id: titleRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 56
            Text {
                objectName: "prestart-reference-image-title"
                anchors.left: parent.left
                anchors.leftMargin: view.titleInset
                anchors.right: close.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "Reference image"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
            AbstractButton {
                id: close
                objectName: "prestart-reference-image-close"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: "Close reference image"
                ToolTip.visible: hovered && Window.window !== null
                ToolTip.text: "Close reference image"
                ToolTip.delay: 500
                Component.onDestruction: ToolTip.hide()
                onClicked: view.Navigation.route.pop()
                contentItem: VNIcon {
                    name: "close"
                    size: 24
                    color: "white"
                }
                background: Rectangle {
                    radius: 22
                    color: close.hovered ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
                }
            }
        }

        Flickable {
            id: pan
            objectName: "prestart-reference-image-pan"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: titleRow.bottom
            anchors.bottom: parent.bottom
            clip: true
            contentWidth: width * view.zoom
            contentHeight: height * view.zoom
            boundsBehavior: Flickable.StopAtBounds
            interactive: view.zoom > 1

            Image {
                id: picture
                objectName: "prestart-reference-image-picture"
                width: pan.contentWidth
                height: pan.contentHeight
                source: view.file
                asynchronous: true
                cache: false
                fillMode: Image.PreserveAspectFit
                sourceSize.width: Math.min(4096, Math.ceil(pan.width * Screen.devicePixelRatio * 2))
                sourceSize.height: Math.min(4096, Math.ceil(pan.height * Screen.devicePixelRatio * 2))
                Accessible.role: Accessible.Graphic
                Accessible.name: "Question reference image"
            }

            PinchHandler {
                target: null
                property real startZoom: 1
                onActiveChanged: if (active) startZoom = view.zoom
                onActiveScaleChanged: view.setZoom(startZoom * activeScale)
            }
            WheelHandler {
                onWheel: event => view.setZoom(view.zoom * (event.angleDelta.y > 0 ? 1.25 : 0.8))
            }
        }

        Text {
            objectName: "prestart-reference-image-unavailable"
            anchors.centerIn: pan
            visible: picture.status === Image.Error
            text: "Reference image unavailable"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 16
        }
    }
}
