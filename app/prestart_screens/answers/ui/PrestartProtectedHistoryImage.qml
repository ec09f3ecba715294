import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.PrestartAnswers

// One photo or the signature of a pre-start record, read through the page's reader: a ring
// while it reads, the picture 220 high, a sentence when it will not decode, or a retry.
Item {
    id: image

    property alias url: state.url
    property alias label: state.label
    property alias reader: state.reader
    readonly property PrestartProtectedImageState imageState: state

    objectName: "protected-image"
    implicitWidth: 320
    implicitHeight: state.status === PrestartProtectedImageState.Shown ? 220
                  : state.status === PrestartProtectedImageState.Failed ? retry.implicitHeight
                  : state.status === PrestartProtectedImageState.Undecodable ? undecodable.implicitHeight + 8
                  : 48

    PrestartProtectedImageState {
        id: state
    }

    BusyIndicator {
        objectName: "protected-image-loading"
        anchors.centerIn: parent
        width: 32
        height: 32
        visible: state.status === PrestartProtectedImageState.Loading
        running: visible
        palette.dark: image.VN.accent
    }
    PrestartMediaImage {
        objectName: "protected-image-picture"
        anchors.fill: parent
        visible: state.status === PrestartProtectedImageState.Shown
        source: state
        Accessible.role: Accessible.Graphic
        Accessible.name: state.label
    }
    Text {
        id: undecodable
        objectName: "protected-image-undecodable"
        width: parent.width
        anchors.verticalCenter: parent.verticalCenter
        visible: state.status === PrestartProtectedImageState.Undecodable
        text: state.undecodableText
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
        visible: state.status === PrestartProtectedImageState.Failed
        iconName: "broken_image"
        text: state.unavailableText
        ink: image.VN.accentText
        onClicked: state.retry()
    }
}
