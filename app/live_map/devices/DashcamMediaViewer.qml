import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapDevices

// One received capture: the box with the photo or the clip, its play controls and the
// full-screen layer above the whole window. The state holds the file and player only while this
// is shown.
ColumnLayout {
    id: viewerView

    required property DashcamMediaViewerState viewer

    spacing: 6
    visible: viewerView.viewer !== null && viewerView.viewer.active

    Component.onCompleted: if (viewerView.viewer) viewerView.viewer.setShown(true)
    Component.onDestruction: if (viewerView.viewer) viewerView.viewer.setShown(false)

    component Surface: Item {
        id: surface
        property bool fullscreen: false
        readonly property DashcamMediaViewerState viewer: viewerView.viewer

        BusyIndicator {
            anchors.centerIn: parent
            visible: surface.viewer !== null && surface.viewer.loading
            running: visible
            Accessible.name: "Loading protected camera media"
        }
        ColumnLayout {
            anchors.centerIn: parent
            width: parent.width - 24
            visible: surface.viewer !== null && surface.viewer.failure !== ""
            spacing: 8
            Text {
                objectName: "dashcam-viewer-failure"
                Layout.fillWidth: true
                text: surface.viewer ? surface.viewer.failure : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: "white"
                font.pixelSize: viewerView.VN.body.pixelSize
            }
            Button {
                objectName: "dashcam-viewer-retry"
                Layout.alignment: Qt.AlignHCenter
                flat: true
                text: "Try again"
                icon.name: "refresh"
                onClicked: surface.viewer.retry()
            }
        }
        Flickable {
            id: zoom
            anchors.fill: parent
            visible: surface.viewer !== null && surface.viewer.loaded && !surface.viewer.clip
            clip: true
            contentWidth: width * photo.scaleFactor
            contentHeight: height * photo.scaleFactor
            boundsBehavior: Flickable.StopAtBounds
            Image {
                id: photo
                objectName: surface.fullscreen ? "dashcam-fullscreen-photo" : "dashcam-photo"
                property real scaleFactor: 1
                width: zoom.contentWidth
                height: zoom.contentHeight
                source: zoom.visible ? surface.viewer.fileUrl : ""
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                cache: false
                // Decoded at the size it is shown, not the camera's full resolution.
                sourceSize.width: Math.ceil(zoom.width * Screen.devicePixelRatio)
                Accessible.name: surface.viewer ? surface.viewer.photoDescription : ""
            }
            WheelHandler {
                acceptedDevices: PointerDevice.TouchPad | PointerDevice.Mouse
                onWheel: (event) => {
                    const step = event.angleDelta.y > 0 ? 1.1 : 1 / 1.1
                    photo.scaleFactor = Math.max(1, Math.min(5, photo.scaleFactor * step))
                }
            }
        }
        Text {
            objectName: "dashcam-photo-undecodable"
            anchors.centerIn: parent
            visible: zoom.visible && photo.status === Image.Error
            text: "This photo could not be displayed."
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: viewerView.VN.body.pixelSize
        }
        Item {
            objectName: "dashcam-video"
            anchors.fill: parent
            visible: surface.viewer !== null && surface.viewer.loaded && surface.viewer.clip
            DashcamVideoOutput {
                anchors.fill: parent
                source: surface.viewer ? surface.viewer.surface : null
            }
        }
    }

    component Controls: RowLayout {
        id: controls
        property bool fullscreen: false
        spacing: 8
        Slider {
            objectName: controls.fullscreen ? "dashcam-fullscreen-progress" : "dashcam-progress"
            Layout.fillWidth: true
            from: 0
            to: 1
            value: viewerView.viewer ? viewerView.viewer.progress : 0
            onMoved: viewerView.viewer.seek(value)
        }
        Button {
            objectName: controls.fullscreen ? "dashcam-fullscreen-play" : "dashcam-play"
            text: viewerView.viewer ? viewerView.viewer.playLabel : ""
            icon.name: viewerView.viewer && viewerView.viewer.playing ? "pause" : "play_arrow"
            onClicked: viewerView.viewer.togglePlay()
        }
        Text {
            text: viewerView.viewer ? viewerView.viewer.timeText : ""
            textFormat: Text.PlainText
            color: controls.fullscreen ? "white" : viewerView.VN.muted
            font.pixelSize: viewerView.VN.small.pixelSize
        }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: width * 9 / 16
        radius: 10
        color: "#111111"
        clip: true
        Text {
            anchors.centerIn: parent
            visible: viewerView.viewer !== null && viewerView.viewer.fullscreen
            text: "Viewing full screen"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: viewerView.VN.body.pixelSize
        }
        Loader {
            anchors.fill: parent
            active: viewerView.viewer !== null && !viewerView.viewer.fullscreen
            sourceComponent: Surface {}
        }
    }
    Loader {
        Layout.fillWidth: true
        active: viewerView.viewer !== null && viewerView.viewer.loaded && viewerView.viewer.clip
                && !viewerView.viewer.fullscreen
        visible: active
        sourceComponent: Controls {}
    }
    Button {
        objectName: "dashcam-fullscreen-open"
        visible: viewerView.viewer !== null && viewerView.viewer.loaded
        enabled: viewerView.viewer !== null && !viewerView.viewer.fullscreen
        flat: true
        text: "Full screen"
        icon.name: "fullscreen"
        onClicked: viewerView.viewer.openFullscreen()
    }

    Popup {
        id: layer
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 0
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        // Opened and closed by the state; Escape closes it here and tells the state.
        readonly property bool wanted: viewerView.viewer !== null && viewerView.viewer.fullscreen
                                       && viewerView.viewer.active && viewerView.viewer.loaded
        onWantedChanged: layer.wanted ? layer.open() : layer.close()
        onClosed: if (viewerView.viewer) viewerView.viewer.closeFullscreen()
        Overlay.modal: Rectangle { color: "black" }
        background: Rectangle { color: "black" }
        contentItem: ColumnLayout {
            objectName: "dashcam-fullscreen"
            spacing: 8
            Accessible.role: Accessible.Dialog
            Accessible.name: "Full-screen camera media"
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 12
                Text {
                    Layout.fillWidth: true
                    text: viewerView.viewer ? viewerView.viewer.fullscreenTitle : ""
                    textFormat: Text.PlainText
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: viewerView.VN.heading.pixelSize
                }
                ToolButton {
                    objectName: "dashcam-fullscreen-close"
                    text: "Close full screen"
                    contentItem: VNIcon { name: "close"; size: 22; color: "white" }
                    ToolTip.visible: hovered
                    ToolTip.text: "Close full screen"
                    onClicked: layer.close()
                }
            }
            Loader {
                Layout.fillWidth: true
                Layout.fillHeight: true
                active: layer.visible
                sourceComponent: Surface { fullscreen: true }
            }
            Loader {
                Layout.fillWidth: true
                Layout.margins: 12
                active: layer.visible && viewerView.viewer.clip
                visible: active
                sourceComponent: Controls { fullscreen: true }
            }
        }
    }
}
