import QtQuick
import QtQuick.Layouts
import Vantorel.Theme

// One card of the sign-in path on the brand gradient: the logo above, the white card with its
// title, message, diagnostic detail and primary button below.
Rectangle {
    id: card

    property string title
    property string message
    property string detail
    property string buttonLabel
    property string logo
    signal activated()

    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: card.VN.gradient.start }
        GradientStop { position: 1; color: card.VN.gradient.end }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        spacing: 0

        Item { Layout.fillHeight: true }
        Image {
            objectName: "card-logo"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: card.height * 0.22
            Layout.preferredWidth: card.height * 0.22
            source: card.logo
            fillMode: Image.PreserveAspectFit
        }
        Item { Layout.fillHeight: true }
        // The card is the light theme's paper in every theme, so it takes that theme's colours.
        VNThemeScope {
            id: paper
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            Layout.maximumWidth: 440
            implicitHeight: surface.implicitHeight
            theme: VNTheme.VNTheme.light
            glass: false
            Rectangle {
                id: surface
                objectName: "card-surface"
                anchors.fill: parent
                implicitHeight: body.implicitHeight + 48
                radius: 16
                color: surface.VN.cardColour

                ColumnLayout {
                    id: body
                    anchors.fill: parent
                    anchors.margins: 24
                    spacing: 10
                    Text {
                        objectName: "card-title"
                        Layout.fillWidth: true
                        text: card.title
                        color: surface.VN.ink
                        font.pixelSize: 22
                        font.weight: 600
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }
                    Text {
                        objectName: "card-message"
                        Layout.fillWidth: true
                        visible: card.message !== ""
                        text: card.message
                        textFormat: Text.PlainText
                        color: surface.VN.muted
                        font.pixelSize: 15
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }
                    TextEdit {
                        objectName: "card-detail"
                        Layout.fillWidth: true
                        visible: card.detail !== ""
                        text: card.detail
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        color: surface.VN.muted
                        font.family: "Menlo"
                        font.pixelSize: 11
                        horizontalAlignment: TextEdit.AlignHCenter
                        wrapMode: TextEdit.Wrap
                    }
                    VNButton {
                        objectName: "card-button"
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        text: card.buttonLabel
                        colour: card.VN.brandAccent
                        onClicked: card.activated()
                    }
                }
            }
        }
        Item { Layout.preferredHeight: Math.max(80, Math.min(300, card.height / 3 - 73)) }
    }
}
