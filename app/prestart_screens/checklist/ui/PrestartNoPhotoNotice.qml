import QtQuick
import QtQuick.Layouts
import Vantorel.Theme

// A No recorded without a photo, with the way back to adding one.
Rectangle {
    id: notice

    property color ink: "#8A5A0B"
    signal add()

    objectName: "prestart-no-photo-notice"
    implicitHeight: row.implicitHeight + 12
    radius: 8
    color: Qt.alpha("#B9770E", 0.12)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 4
        spacing: 8
        VNIcon {
            name: "no_photography"
            size: 18
            color: notice.ink
        }
        Text {
            Layout.fillWidth: true
            text: "Recorded without a photo"
            textFormat: Text.PlainText
            color: notice.ink
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        VNTextButton {
            objectName: "prestart-add-one"
            text: "Add one"
            ink: notice.ink
            onClicked: notice.add()
        }
    }
}
