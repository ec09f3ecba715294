import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapDevices

// The square thumbnail of an asset's photo, with its fallback icon and, where offered, a
// full-screen preview that can be zoomed.
Item {
    id: photo

    property alias address: state.address
    property alias base: state.base
    property alias label: state.label
    property alias preview: state.preview
    property real size: 72
    property string fallbackIcon: "image"
    readonly property AssetPhotoState photoState: state

    implicitWidth: photo.size
    implicitHeight: photo.size
    Accessible.role: state.opensPreview ? Accessible.Button : Accessible.Graphic
    Accessible.name: state.description

    AssetPhotoState {
        id: state
        size: photo.size
        pixelRatio: Screen.devicePixelRatio
    }

    Rectangle {
        id: square
        anchors.fill: parent
        radius: 12
        color: photo.VN.field
        clip: true
        VNIcon {
            objectName: "asset-photo-placeholder"
            anchors.centerIn: parent
            visible: thumbnail.status !== Image.Ready
            name: photo.fallbackIcon
            size: state.placeholderSize
            color: photo.VN.muted
        }
        Image {
            id: thumbnail
            objectName: "asset-photo-thumbnail"
            anchors.fill: parent
            visible: status === Image.Ready
            source: state.uri
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            sourceSize.width: state.decodeWidth
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.color: photo.VN.border
    }
    VNIcon {
        visible: state.opensPreview
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 4
        name: "zoom_in"
        size: 14
        color: photo.VN.muted
    }
    MouseArea {
        id: tapArea
        anchors.fill: parent
        enabled: state.opensPreview
        hoverEnabled: true
        onClicked: previewDialog.open()
    }
    ToolTip.visible: state.opensPreview && tapArea.containsMouse
    ToolTip.text: state.tooltip

    Popup {
        id: previewDialog
        objectName: "asset-photo-preview"
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        modal: true
        padding: 0
        background: Rectangle { color: "#0B0F14" }
        contentItem: Item {
            Rectangle {
                id: titleBar
                x: 12
                y: 12
                width: parent.width - 24
                height: 52
                radius: 16
                color: Qt.rgba(0.1, 0.12, 0.16, 0.85)
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: closeButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: state.label
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 17
                    font.weight: 600
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
                ToolButton {
                    id: closeButton
                    objectName: "asset-photo-close"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Close"
                    ToolTip.visible: hovered
                    ToolTip.text: "Close asset photo"
                    onClicked: previewDialog.close()
                }
            }
            Flickable {
                id: zoom
                anchors.top: titleBar.bottom
                anchors.topMargin: 12
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                clip: true
                contentWidth: full.width * full.scale
                contentHeight: full.height * full.scale
                Image {
                    id: full
                    objectName: "asset-photo-full-image"
                    width: zoom.width
                    height: zoom.height
                    source: previewDialog.visible ? state.uri : ""
                    asynchronous: true
                    fillMode: Image.PreserveAspectFit
                    transformOrigin: Item.TopLeft
                    Accessible.name: "Photo of " + state.label
                }
                PinchHandler {
                    target: full
                    minimumScale: 1
                    maximumScale: 6
                }
            }
            BusyIndicator {
                anchors.centerIn: zoom
                visible: full.status === Image.Loading
                Accessible.name: "Loading asset photo"
            }
            Column {
                anchors.centerIn: zoom
                visible: full.status === Image.Error
                spacing: 8
                VNIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "image_not_supported"; size: 48; color: Qt.rgba(1, 1, 1, 0.7) }
                Text { text: "Photo could not be loaded."; textFormat: Text.PlainText; color: "white" }
            }
        }
    }
}
