import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.Bridges

// The code scanner a platform page opens: a code typed, pasted or typed in by a USB barcode
// scanner. The route closes with the accepted code, or with nothing from the close button.
Rectangle {
    id: screen

    property string kind: "qr"

    color: VN.surface

    ScannerScreenState {
        id: state
        kind: screen.kind
        onCodeAccepted: (code) => screen.Navigation.route.pop(code)
    }

    Rectangle {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 52
        color: VN.headerColour
        ToolButton {
            objectName: "scanner-close"
            anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
            contentItem: VNIcon {
                name: "close"
                color: screen.VN.onColour(bar.color)
            }
            ToolTip.text: "Close scanner"
            ToolTip.visible: hovered
            Accessible.name: "Close scanner"
            onClicked: screen.Navigation.route.pop(null)
        }
        Text {
            anchors.centerIn: parent
            text: state.title
            color: screen.VN.onColour(bar.color)
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
    }

    Flickable {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentHeight: column.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(480, parent.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
            spacing: 16

            Text {
                Layout.fillWidth: true
                text: state.hint
                color: VN.muted
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 15
            }
            TextField {
                id: field
                objectName: "scanner-manual-code"
                Layout.fillWidth: true
                placeholderText: state.fieldLabel
                Accessible.name: state.fieldLabel
                maximumLength: state.maxLength
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                focus: true
                Component.onCompleted: forceActiveFocus()
                onAccepted: state.accept(text)
            }
            VNButton {
                objectName: "scanner-manual-submit"
                Layout.fillWidth: true
                text: "Continue"
                onClicked: state.accept(field.text)
            }
            Text {
                objectName: "scanner-error"
                Layout.fillWidth: true
                visible: state.errorText !== ""
                text: state.errorText
                color: VN.materialTheme.error
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 14
            }
        }
    }
}
