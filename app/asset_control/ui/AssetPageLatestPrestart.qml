import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The page's "Latest pre-start" card: the asset's most recent pre-start, or what its tracker says
// about pre-starts when there is no record to read; a breathing row while it is asked for.
AssetPageBlock {
    id: card

    required property AssetPageState asset
    readonly property var prestart: card.asset.latestPrestart
    readonly property bool dark: VN.theme !== VNTheme.VNTheme.light
    readonly property color link: card.asset.linkColour(VN.accentText, VN.glass, dark)
    readonly property color quiet: card.asset.quietColour(VN.muted, VN.ink, VN.glass, dark)
    readonly property color tone: card.toneOf(card.prestart.tone ?? "")

    function toneOf(name) {
        if (name === "link")
            return card.link
        return card.asset.readable(card.asset.toneColour(name, card.VN.muted), card.VN.glass, card.dark)
    }

    objectName: "asset-latest-prestart-" + card.asset.assetId
    title: "Latest pre-start"

    AssetControlPulse {
        visible: card.prestart.loading === true
        Layout.fillWidth: true
        Row {
            spacing: 12
            AssetControlBone {
                width: 34
                height: 34
                radius: 17
            }
            AssetControlBone {
                anchors.verticalCenter: parent.verticalCenter
                width: card.width / 2
                height: 14
                radius: 7
            }
        }
    }

    RowLayout {
        visible: card.prestart.loading === false
        Layout.fillWidth: true
        spacing: 12
        Rectangle {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 34
            Layout.preferredHeight: 34
            radius: 17
            color: Qt.alpha(card.tone, 0.12)
            VNIcon {
                anchors.centerIn: parent
                name: card.prestart.icon ?? ""
                size: 19
                color: card.tone
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "asset-control-latest-prestart"
                Layout.fillWidth: true
                text: card.prestart.title ?? ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                // A muted state reads in the ink colour: grey says nothing here.
                color: (card.prestart.tone ?? "") === "muted" ? card.VN.ink : card.tone
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "asset-control-latest-prestart-line"
                Layout.fillWidth: true
                visible: text !== ""
                text: card.prestart.line ?? ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: card.quiet
                font.pixelSize: 12
            }
            Text {
                objectName: "asset-control-latest-prestart-note"
                Layout.fillWidth: true
                visible: text !== ""
                text: card.prestart.note ?? ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: card.quiet
                // Pixel sizes are whole: 11.5 rounds up.
                font.pixelSize: 12
            }
        }
    }

    Flow {
        visible: (card.prestart.chips ?? []).length > 0
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            model: card.prestart.chips ?? []
            Rectangle {
                id: chip
                required property var modelData
                readonly property color colour: card.toneOf(chip.modelData.tone)
                objectName: "asset-control-latest-prestart-" + chip.modelData.key
                implicitWidth: chipRow.implicitWidth + 16
                implicitHeight: chipRow.implicitHeight + 8
                radius: 12
                color: Qt.alpha(chip.colour, 0.1)
                Row {
                    id: chipRow
                    x: 8
                    y: 4
                    spacing: 4
                    VNIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: chip.modelData.icon
                        size: 14
                        color: chip.colour
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.modelData.label
                        textFormat: Text.PlainText
                        color: chip.colour
                        font.pixelSize: 12
                        font.weight: Font.Medium
                    }
                }
            }
        }
    }

    VNTextButton {
        objectName: "asset-control-latest-prestart-open"
        visible: card.prestart.open === true
        text: "Open pre-starts"
        iconName: "checklist"
        outlined: true
        ink: card.link
        onClicked: card.asset.trigger("prestart")
    }
}
