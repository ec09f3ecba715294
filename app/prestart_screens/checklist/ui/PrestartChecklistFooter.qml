import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.PrestartChecklist

// The checklist's footer: the outcome once every question is answered with what still blocks
// completion, the main button, and "Reconnect" or "Close checklist" when they apply.
Item {
    id: footer

    required property PrestartScreenState screen
    readonly property bool light: footer.VN.theme === VNTheme.VNTheme.light
    readonly property color redInk: light ? "#A93226" : "#FFD2CC"
    // The outcome's colour as text on the card; the fill of the button keeps the colour itself.
    readonly property color outcomeInk: light ? Qt.darker(footer.screen.outcomeColour, 1.15) : Qt.lighter(footer.screen.outcomeColour, 1.6)

    objectName: "prestart-footer"
    implicitHeight: column.implicitHeight + 24

    Rectangle {
        visible: !footer.VN.glass
        anchors { left: parent.left; right: parent.right; bottom: parent.top }
        height: 8
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.08) }
        }
    }
    VNFrost {
        anchors.fill: parent
        Rectangle {
            color: footer.VN.glass ? Qt.rgba(0, 0, 0, 0.55) : footer.VN.cardColour
            border.width: footer.VN.cardBorderWidth
            border.color: footer.VN.border
        }
    }
    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12; leftMargin: 16; rightMargin: 16 }
        spacing: 8

        RowLayout {
            objectName: "prestart-outcome-row"
            Layout.fillWidth: true
            visible: footer.screen.allAnswered
            spacing: 8
            Rectangle {
                width: 8
                height: 8
                radius: 4
                color: footer.outcomeInk
            }
            Text {
                objectName: "prestart-outcome"
                text: "Outcome: " + footer.screen.outcomeLabel
                textFormat: Text.PlainText
                color: footer.outcomeInk
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "prestart-blocked-reason"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                visible: text !== ""
                text: footer.screen.blockedReason
                textFormat: Text.PlainText
                elide: Text.ElideLeft
                color: footer.redInk
                font.pixelSize: 13
            }
        }
        VNButton {
            objectName: "prestart-submit"
            Layout.fillWidth: true
            enabled: footer.screen.canSubmit
            text: footer.screen.submitLabel
            colour: footer.screen.allAnswered ? footer.screen.outcomeColour : footer.VN.brandAccent
            onClicked: footer.screen.submit()
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            visible: footer.screen.reconnectShown || footer.screen.mustClose
            VNTextButton {
                objectName: "prestart-reconnect"
                visible: footer.screen.reconnectShown
                text: "Reconnect"
                iconName: "refresh"
                ink: footer.VN.accentText
                onClicked: footer.screen.reconnect()
            }
            VNTextButton {
                objectName: "prestart-close-checklist"
                visible: footer.screen.mustClose
                text: "Close checklist"
                ink: footer.VN.accentText
                onClicked: footer.screen.closeChecklist()
            }
        }
    }
}
