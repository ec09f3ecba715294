import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation

// A sheet of the start of a pre-start: a header of an icon and the asset's name (or a title
// beside the icon), the lines of the body, then the open-in button (when there is one) and the
// dismiss button. The open-in button closes the sheet with "open-in"; anything else dismisses it.
VNSheetRoute {
    id: startSheet

    property string title
    property bool titleIsAssetName: true
    property string icon
    property color iconColour: "#b9770e"
    property var lines: []
    property string openInText
    property string dismissText: "Got it"

    contentComponent: Component {
        ColumnLayout {
            objectName: "prestart-sheet-content"
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 22
                Layout.rightMargin: 22
                Layout.topMargin: 4
                spacing: 10
                VNIcon {
                    name: startSheet.icon
                    size: 24
                    // The status colour reads on a light sheet; lightened on a dark one, white on glass.
                    color: VN.glass ? "white"
                         : VN.theme === VNTheme.VNTheme.light ? startSheet.iconColour
                         : Qt.lighter(startSheet.iconColour, 1.8)
                }
                Text {
                    objectName: "prestart-sheet-title"
                    Layout.fillWidth: true
                    text: startSheet.title
                    textFormat: Text.PlainText
                    color: VN.ink
                    font.pixelSize: 18
                    font.weight: VN.heading.weight
                    wrapMode: Text.Wrap
                }
            }
            Repeater {
                model: startSheet.lines
                delegate: RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.leftMargin: modelData.kind === "bullet" ? 30 : 22
                    Layout.rightMargin: 22
                    spacing: 8
                    Text {
                        visible: modelData.kind === "bullet"
                        text: "\u2022"
                        textFormat: Text.PlainText
                        color: VN.ink
                        font.pixelSize: VN.body.pixelSize
                        Layout.alignment: Qt.AlignTop
                    }
                    Text {
                        Layout.fillWidth: modelData.note === ""
                        text: modelData.text
                        textFormat: Text.PlainText
                        color: modelData.kind === "small" ? VN.mutedOnCard : VN.ink
                        font.pixelSize: modelData.kind === "small" ? VN.small.pixelSize
                                      : modelData.kind === "heading" ? VN.heading.pixelSize
                                      : VN.body.pixelSize
                        font.bold: modelData.kind === "bullet" || modelData.kind === "heading"
                        wrapMode: Text.Wrap
                    }
                    Text {
                        visible: modelData.note !== ""
                        Layout.fillWidth: true
                        text: modelData.note
                        textFormat: Text.PlainText
                        color: VN.mutedOnCard
                        font.pixelSize: VN.body.pixelSize
                        wrapMode: Text.Wrap
                    }
                }
            }
            Item {
                implicitHeight: 8
            }
        }
    }
    actionsComponent: Component {
        ColumnLayout {
            spacing: 8
            VNTextButton {
                objectName: "prestart-sheet-open-in"
                visible: startSheet.openInText !== ""
                Layout.fillWidth: true
                text: startSheet.openInText
                iconName: "open_in_new"
                filled: true
                fill: VN.brandAccent
                onClicked: startSheet.Navigation.route.pop("open-in")
            }
            VNTextButton {
                objectName: "prestart-sheet-dismiss"
                Layout.fillWidth: true
                text: startSheet.dismissText
                // On glass the field colour is a veil: the button is outlined in the ink there.
                filled: !VN.glass
                outlined: VN.glass
                fill: VN.field
                onClicked: startSheet.Navigation.route.pop("dismiss")
            }
        }
    }
}
