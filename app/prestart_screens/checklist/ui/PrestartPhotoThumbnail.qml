import QtQuick
import Vantorel.Theme

// A 54 x 54 thumbnail of a photo's copy, decoded small off the UI thread; an image icon stands
// in while it loads or when it cannot be read.
Rectangle {
    id: thumbnail

    property url source
    readonly property int decodeWidth: Math.ceil(Screen.devicePixelRatio * 54)

    implicitWidth: 54
    implicitHeight: 54
    radius: 6
    clip: true
    color: Qt.alpha(thumbnail.VN.muted, 0.15)

    Image {
        id: picture
        objectName: "prestart-photo-image"
        anchors.fill: parent
        source: thumbnail.source
        asynchronous: true
        cache: false
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: thumbnail.decodeWidth
        visible: status === Image.Ready
    }
    VNIcon {
        objectName: "prestart-photo-placeholder"
        anchors.centerIn: parent
        visible: picture.status !== Image.Ready
        name: "image"
        size: 26
        color: thumbnail.VN.muted
    }
}
