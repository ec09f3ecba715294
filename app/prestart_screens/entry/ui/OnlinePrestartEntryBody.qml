import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.PrestartChecklist
import Vantorel.PrestartEntry

// The entry's body while the live status is not shown: a spinner during a prepare, else the
// asset's name over either the failure with "Try again" and "Open the web pre-start", or
// "Which pre-start?" and one card per checklist choice.
Item {
    id: body

    required property OnlinePrestartEntryScreen state

    BusyIndicator {
        objectName: "online-entry-spinner"
        anchors.centerIn: parent
        visible: body.state.body === "loading"
        running: visible
        palette.dark: body.VN.accent
    }

    ListView {
        id: list
        objectName: "online-entry-list"
        anchors.fill: parent
        visible: body.state.body === "list"
        clip: true
        spacing: 10
        topMargin: 16
        bottomMargin: 16
        model: body.state.hasError ? [] : body.state.choices
        header: ColumnLayout {
            width: list.width
            spacing: 10
            Text {
                objectName: "online-entry-asset"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                text: body.state.assetName
                textFormat: Text.PlainText
                color: body.VN.ink
                font.pixelSize: body.VN.heading.pixelSize
                font.weight: body.VN.heading.weight
                wrapMode: Text.Wrap
            }
            PrestartChecklistBanner {
                objectName: "online-entry-error"
                Layout.fillWidth: true
                visible: body.state.hasError
                colour: "#B9770E"
                iconName: "info"
                text: body.state.error
            }
            VNButton {
                objectName: "online-entry-try-again"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                visible: body.state.hasError
                enabled: !body.state.opening
                text: "Try again"
                onClicked: body.state.tryAgain()
            }
            VNTextButton {
                objectName: "online-entry-open-web"
                Layout.alignment: Qt.AlignHCenter
                visible: body.state.hasError
                enabled: !body.state.opening
                text: "Open the web pre-start"
                iconName: "open_in_new"
                // The accent read at 4.3:1 on the light surface.
                ink: body.VN.ink
                onClicked: body.state.openWebPrestart()
            }
            Text {
                objectName: "online-entry-heading"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                visible: !body.state.hasError
                text: "Which pre-start?"
                textFormat: Text.PlainText
                color: body.VN.ink
                font.pixelSize: body.VN.heading.pixelSize
                font.weight: body.VN.heading.weight
            }
        }
        footer: Item {
            width: list.width
            height: body.state.opening ? 24 : 0
            ProgressBar {
                objectName: "online-entry-opening"
                anchors { left: parent.left; right: parent.right; leftMargin: 16; rightMargin: 16
                          verticalCenter: parent.verticalCenter }
                visible: body.state.opening
                indeterminate: true
            }
        }
        delegate: VNCard {
            id: card
            required property var modelData
            required property int index
            objectName: "online-entry-choice-" + index
            x: 16
            width: list.width - 32
            tappable: !body.state.opening
            enabled: !body.state.opening
            Accessible.name: modelData.title
            onTapped: body.state.choose(card.index)
            RowLayout {
                width: parent.width
                spacing: 12
                VNIcon {
                    name: "assignment"
                    size: 24
                    color: card.VN.accentText
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        Layout.fillWidth: true
                        text: card.modelData.title
                        textFormat: Text.PlainText
                        color: card.VN.ink
                        font.pixelSize: card.VN.heading.pixelSize
                        font.weight: card.VN.heading.weight
                        wrapMode: Text.Wrap
                    }
                    Text {
                        Layout.fillWidth: true
                        visible: card.modelData.subtitle !== ""
                        text: card.modelData.subtitle
                        textFormat: Text.PlainText
                        color: card.VN.mutedOnCard
                        font.pixelSize: card.VN.small.pixelSize
                        wrapMode: Text.Wrap
                    }
                }
                VNIcon {
                    name: "chevron_right"
                    size: 22
                    color: card.VN.mutedOnCard
                }
            }
        }
    }
}
