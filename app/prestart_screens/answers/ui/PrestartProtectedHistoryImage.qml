import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.PrestartAnswers

// One photo or the signature of a pre-start record, read through the page's reader: a ring
// while it reads, the picture 220 high, a sentence when it will not decode, or a retry.
Item {
    id: image

    property alias url: reading.url
    property alias label: reading.label
    property alias reader: reading.reader
    readonly property QtObject imageState: reading

    objectName: "protected-image"
    implicitWidth: 320
    implicitHeight: reading.status === PrestartProtectedImageState.Shown ? 220
                  : reading.status === PrestartProtectedImageState.Failed ? retry.implicitHeight
                  : reading.status === PrestartProtectedImageState.Undecodable ? undecodable.implicitHeight + 8
                  : 48

    PrestartProtectedImageState {
        id: reading
    }

    BusyIndicator {
        objectName: "protected-image-loading"
        anchors.centerIn: parent
        width: 32
        height: 32
        visible: reading.status === PrestartProtectedImageState.Loading
        running: visible
        palette.dark: image.VN.accent
    }
    PrestartMediaImage {
        objectName: "protected-image-picture"
        anchors.fill: parent
        visible: reading.status === PrestartProtectedImageState.Shown
        source: reading
        Accessible.role: Accessible.Graphic
        Accessible.name: reading.label
    }
    Text {
        id: undecodable
        objectName: "protected-image-undecodable"
        width: parent.width
        anchors.verticalCenter: parent.verticalCenter
        visible: reading.status === PrestartProtectedImageState.Undecodable
        text: reading.undecodableText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: image.VN.mutedOnCard
        font.pixelSize: image.VN.small.pixelSize
    }
    VNTextButton {
        id: retry
        objectName: "protected-image-retry"
        anchors.left: parent.left
        width: Math.min(implicitWidth, parent.width)
        visible: reading.status === PrestartProtectedImageState.Failed
        iconName: "broken_image"
        text: reading.unavailableText
        ink: image.VN.accentText
        onClicked: reading.retry()
    }
}
