import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.PrestartOverview

// The checklist choice of a pre-start, inside the asset's pre-start frame: the asset's name,
// "Which pre-start?" and one card per checklist. A card closes the page with its index; back
// closes it without a choice.
VNThemeHost {
    id: page

    property string assetName
    property var entries: []
    // The asset's pre-start frame the choice sits in.
    required property AssetPrestartOverviewState overview

    AssetPrestartOverview {
        anchors.fill: parent
        overview: page.overview
        backName: "prestart-choice-back"

        ListView {
            id: list
            objectName: "prestart-choice-list"
            anchors.fill: parent
            clip: true
            spacing: 10
            topMargin: 16
            bottomMargin: 16
            model: page.entries
            header: ColumnLayout {
                width: list.width
                spacing: 4
                Text {
                    objectName: "prestart-choice-asset"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    text: page.assetName
                    textFormat: Text.PlainText
                    color: VN.ink
                    font.pixelSize: VN.body.pixelSize
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "prestart-choice-heading"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 10
                    text: "Which pre-start?"
                    textFormat: Text.PlainText
                    color: VN.ink
                    font.pixelSize: VN.heading.pixelSize
                    font.weight: VN.heading.weight
                }
            }
            delegate: VNCard {
                id: card
                required property var modelData
                required property int index
                objectName: "prestart-choice-" + index
                x: 16
                width: list.width - 32
                tappable: true
                Accessible.name: modelData.title
                onTapped: page.Navigation.route.pop(card.index)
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
}
