import QtQuick
import Vantorel.Theme
import Vantorel.PrestartParts

// An asset's photo as a small square from the offline image cache, with the placeholder icon
// while there is no usable picture.
Item {
    id: photo

    property string imageUrl
    property url base
    property string label
    property real size: 42
    property PrestartImageCache cache: null

    implicitWidth: photo.size
    implicitHeight: photo.size
    width: photo.size
    height: photo.size
    Accessible.role: Accessible.Graphic
    Accessible.name: photoModel.accessibleName

    PrestartAssetPhotoState {
        id: photoModel
        imageUrl: photo.imageUrl
        baseUrl: photo.base
        label: photo.label
        cache: photo.cache
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Qt.alpha(photo.VN.accent, 0.1)
        clip: true

        VNIcon {
            objectName: "prestart-asset-photo-placeholder"
            anchors.centerIn: parent
            visible: !picture.item || picture.item.status !== Image.Ready
            name: "precision_manufacturing"
            size: photoModel.placeholderIconSize(photo.size)
            color: photo.VN.accentText
        }
        Loader {
            id: picture
            anchors.fill: parent
            active: photoModel.hasFile
            sourceComponent: Image {
                property int loadGeneration: -1
                objectName: "prestart-asset-photo-image"
                visible: status === Image.Ready
                source: photoModel.file
                asynchronous: true
                cache: false
                fillMode: Image.PreserveAspectCrop
                sourceSize.width: photoModel.decodeSide(photo.size, Screen.devicePixelRatio)
                sourceSize.height: photoModel.decodeSide(photo.size, Screen.devicePixelRatio)
                Accessible.ignored: true
                onStatusChanged: if (status === Image.Error) photoModel.decodeFailed(loadGeneration)
                Component.onCompleted: {
                    loadGeneration = photoModel.generation
                    if (status === Image.Error)
                        photoModel.decodeFailed(loadGeneration)
                }
            }
        }
    }
}
