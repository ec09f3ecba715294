import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.PrestartChecklist

// The observer the guide asks for, chosen among the observers on this device.
VNCard {
    id: card

    required property PrestartScreenState screen
    readonly property color redInk: card.VN.theme === VNTheme.VNTheme.light ? "#A93226" : "#FFD2CC"

    objectName: "prestart-observer-card"
    implicitHeight: column.implicitHeight + topPadding + bottomPadding

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 8
        Text {
            text: "Observer"
            textFormat: Text.PlainText
            color: card.VN.ink
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Text {
            text: "Required for this guide."
            textFormat: Text.PlainText
            color: card.VN.mutedOnCard
            font.pixelSize: 13
        }
        Text {
            objectName: "prestart-observer-none"
            Layout.fillWidth: true
            visible: card.screen.observerChoices.length === 0
            text: "No observers have been synced to this device."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: card.redInk
            font.pixelSize: 13
        }
        ComboBox {
            id: choice
            objectName: "prestart-observer-choice"
            Layout.fillWidth: true
            visible: card.screen.observerChoices.length > 0
            model: card.screen.observerChoices
            textRole: "label"
            valueRole: "id"
            displayText: currentIndex < 0 ? "Choose an observer" : currentText
            currentIndex: indexOfValue(card.screen.observerId)
            onActivated: index => card.screen.chooseObserver(card.screen.observerChoices[index].id)
            Component.onCompleted: choice.popup.objectName = "prestart-observer-popup"
        }
    }
}
