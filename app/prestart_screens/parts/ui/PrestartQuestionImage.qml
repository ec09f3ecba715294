import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.PrestartParts

// A question's reference image: a preview that opens full screen, the loading placeholder,
// or the unavailable row with "Retry". `availability` tells the question whether the picture
// is on screen (false) or not (true).
Item {
    id: root

    property string imageUrl
    property url baseUrl
    property string imageVersion
    property PrestartImageCache cache: null
    signal availability(bool unavailable)

    implicitWidth: 320
    implicitHeight: imageModel.unavailable ? unavailableRow.implicitHeight
                                      : imageModel.showsPreview ? preview.height : placeholder.height

    function openFullView() {
        if (!imageModel.showsPreview)
            return
        root.Navigation.stack.pushDialog(fullView, {"file": imageModel.file}, "prestart-reference-image")
    }

    PrestartQuestionImageState {
        id: imageModel
        imageUrl: root.imageUrl
        baseUrl: root.baseUrl
        imageVersion: root.imageVersion
        cache: root.cache
        onAvailability: unavailable => root.availability(unavailable)
    }

    Rectangle {
        id: placeholder
        objectName: "prestart-question-image-loading"
        visible: !imageModel.unavailable && !imageModel.showsPreview
        width: parent.width
        height: 120
        radius: 10
        color: root.VN.field
        BusyIndicator {
            anchors.centerIn: parent
            width: 28
            height: 28
            running: placeholder.visible
            Accessible.name: "Loading reference image"
        }
    }

    AbstractButton {
        id: preview
        objectName: "prestart-question-image-preview"
        visible: imageModel.showsPreview
        width: parent.width
        height: picture.item ? Math.min(220, picture.item.shownHeight) : 120
        Accessible.role: Accessible.Button
        Accessible.name: "View question reference image"
        // A card scrolled out of the list, or covered by the full view, takes its waiting tip with it.
        ToolTip.visible: hovered && Window.window !== null
        ToolTip.text: "View reference image"
        ToolTip.delay: 500
        Component.onDestruction: ToolTip.hide()
        hoverEnabled: true
        onClicked: {
            ToolTip.hide()
            root.openFullView()
        }
        background: Rectangle {
            radius: 10
            color: root.VN.field
        }
        contentItem: Item {
            clip: true
            Loader {
                id: picture
                anchors.fill: parent
                active: imageModel.showsPreview
                sourceComponent: Image {
                    id: image
                    readonly property int loadGeneration: loadedGeneration
                    property int loadedGeneration: -1
                    readonly property real shownHeight: status === Image.Ready && implicitWidth > 0
                                                        ? width * implicitHeight / implicitWidth : 120
                    objectName: "prestart-question-image-" + loadGeneration
                    source: imageModel.file
                    asynchronous: true
                    cache: false
                    fillMode: Image.PreserveAspectFit
                    sourceSize: imageModel.previewDecodeSize(preview.width, Screen.devicePixelRatio,
                                                                             Screen.width)
                    Accessible.ignored: true
                    function settle() {
                        if (status === Image.Ready)
                            imageModel.pictureShown(loadGeneration)
                        else if (status === Image.Error)
                            imageModel.decodeFailed(loadGeneration)
                    }
                    onStatusChanged: settle()
                    Component.onCompleted: {
                        loadedGeneration = imageModel.generation
                        settle()
                    }
                }
            }
            Rectangle {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 8
                width: 32
                height: 32
                radius: 16
                color: Qt.rgba(0, 0, 0, 0.6)
                VNIcon {
                    anchors.centerIn: parent
                    name: "zoom_in"
                    size: 20
                    color: "white"
                }
            }
        }
    }

    Rectangle {
        id: unavailableRow
        objectName: "prestart-question-image-unavailable"
        visible: imageModel.unavailable
        width: parent.width
        implicitHeight: Math.max(52, rowContent.implicitHeight + 16)
        height: implicitHeight
        radius: 10
        color: root.VN.field
        Row {
            id: rowContent
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 12
            anchors.rightMargin: 8
            spacing: 10
            VNIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "broken_image"
                size: 22
                color: root.VN.muted
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: rowContent.width - 32 - retry.width - 2 * rowContent.spacing
                text: "Reference image unavailable"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: root.VN.ink
                font.pixelSize: root.VN.body.pixelSize
            }
            VNTextButton {
                id: retry
                objectName: "prestart-question-image-retry"
                anchors.verticalCenter: parent.verticalCenter
                text: "Retry"
                enabled: !imageModel.removing
                onClicked: imageModel.retry()
            }
        }
    }

    Component {
        id: fullView
        PrestartReferenceImageView {}
    }
}
