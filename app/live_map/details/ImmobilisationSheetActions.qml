import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapDetails

// The immobilisation sheet's command area and its confirmation. A command goes out only from the
// dialog's "Yes", and only while the controller still allows it.
ColumnLayout {
    id: area

    required property ImmobilisationController controller
    property string confirmingAction: ""

    objectName: "immobilisation-actions"
    spacing: 0

    Text {
        objectName: "immobilisation-refresh-hint"
        visible: area.controller.needsRefresh
        Layout.fillWidth: true
        Layout.bottomMargin: 12
        text: "Refresh the status before sending another command."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Qt.alpha(area.VN.ink, 0.7)
    }
    Flow {
        visible: area.controller.canImmobilise || area.controller.canMobilise
        Layout.fillWidth: true
        layoutDirection: Qt.RightToLeft
        spacing: 12
        Button {
            objectName: "immobilisation-immobilise"
            visible: area.controller.canImmobilise
            enabled: area.controller.commandsEnabled
            highlighted: true
            text: "Immobilise"
            onClicked: area.confirm("immobilise")
        }
        Button {
            objectName: "immobilisation-mobilise"
            visible: area.controller.canMobilise
            enabled: area.controller.commandsEnabled
            text: "Mobilise"
            onClicked: area.confirm("mobilise")
        }
    }
    Text {
        objectName: "immobilisation-unavailable"
        visible: !area.controller.canImmobilise && !area.controller.canMobilise
        Layout.fillWidth: true
        text: "Immobilisation controls are unavailable for this asset."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Qt.alpha(area.VN.ink, 0.7)
    }

    function confirm(action) {
        if (!area.controller.beginConfirmation())
            return
        area.confirmingAction = action
        dialog.answered = false
        dialog.open()
    }

    Popup {
        id: dialog
        objectName: "immobilisation-confirm"
        property bool answered: false
        parent: Overlay.overlay
        modal: true
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 48 : 420, 420)
        padding: 22
        background: MapGlassSurface { radius: 26; dark: true }
        // Dismissed without an answer counts as no.
        onClosed: {
            if (!answered)
                area.controller.answerConfirmation(area.confirmingAction, false)
        }
        function answer(yes) {
            answered = true
            close()
            area.controller.answerConfirmation(area.confirmingAction, yes)
        }

        contentItem: Flickable {
            implicitHeight: dialogColumn.implicitHeight
            contentHeight: dialogColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ColumnLayout {
                id: dialogColumn
                width: parent.width
                spacing: 0
                Text {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 14
                    text: area.controller.confirmTitle(area.confirmingAction)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 22
                    color: "white"
                }
                Text {
                    objectName: "immobilisation-confirm-question"
                    Layout.fillWidth: true
                    Layout.bottomMargin: 10
                    text: area.controller.confirmQuestion(area.confirmingAction)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "white"
                }
                Text {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 22
                    text: area.controller.confirmDetail(area.confirmingAction)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Qt.rgba(1, 1, 1, 0.8)
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 10
                    Button {
                        objectName: "immobilisation-confirm-cancel"
                        flat: true
                        text: "Cancel"
                        onClicked: dialog.answer(false)
                    }
                    Button {
                        objectName: "immobilisation-confirm-yes"
                        highlighted: true
                        text: area.controller.confirmButton(area.confirmingAction)
                        onClicked: dialog.answer(true)
                    }
                }
            }
        }
    }
}
