import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The actions for the ticked assets: move, settings and subscription changes (each only when
// every ticked asset allows it) and the copy of their titles.
Flow {
    id: buttons

    required property AssetControlCollectionState state
    required property AssetControlTabItem tab
    property bool compact: false

    spacing: 6
    // The link colour does not read over glass.
    readonly property color linkColour: buttons.VN.glass ? buttons.VN.ink : buttons.VN.accentText

    component BulkButton: Button {
        id: bulk
        property string glyph
        property string tip
        flat: true
        padding: 6
        leftPadding: 12
        rightPadding: 12
        ToolTip.visible: buttons.compact && hovered
        ToolTip.text: bulk.tip
        Accessible.name: buttons.compact ? bulk.tip : bulk.text
        contentItem: RowLayout {
            spacing: 6
            VNIcon {
                name: bulk.glyph
                size: buttons.compact ? 17 : 16
                color: buttons.linkColour
            }
            Text {
                visible: !buttons.compact
                text: bulk.text
                textFormat: Text.PlainText
                color: buttons.linkColour
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
        background: Rectangle {
            radius: height / 2
            color: bulk.hovered ? Qt.rgba(buttons.VN.brand.r, buttons.VN.brand.g, buttons.VN.brand.b, 0.06) : "transparent"
            border.width: 1
            border.color: buttons.VN.border
        }
    }

    BulkButton {
        objectName: "asset-control-bulk-move"
        visible: buttons.state.canMove
        text: "Move"
        glyph: "drive_file_move"
        tip: "Move selected assets"
        onClicked: buttons.tab.requestBulk("move")
    }
    BulkButton {
        objectName: "asset-control-bulk-edit"
        visible: buttons.state.canEdit
        text: "Settings"
        glyph: "tune"
        tip: "Change selected settings"
        onClicked: buttons.tab.requestBulk("edit")
    }
    BulkButton {
        id: subscription
        objectName: "asset-control-bulk-subscription"
        visible: buttons.state.subscriptionOptions.length > 0
        text: "Subscription"
        glyph: "card_membership"
        tip: "Change selected subscriptions"
        onClicked: subscriptionMenu.open()
        Menu {
            id: subscriptionMenu
            objectName: "asset-control-bulk-subscription-menu"
            y: subscription.height
            Repeater {
                model: buttons.state.subscriptionOptions
                delegate: MenuItem {
                    required property var modelData
                    objectName: "asset-control-bulk-" + modelData.value
                    text: modelData.label
                    height: 48
                    onTriggered: buttons.tab.requestBulk(modelData.value)
                }
            }
        }
    }
    Button {
        objectName: "asset-control-copy-titles"
        flat: true
        padding: 6
        ToolTip.visible: hovered
        ToolTip.text: "Copy selected asset references"
        Accessible.name: "Copy selected asset references"
        contentItem: VNIcon { name: "content_copy"; size: 18; color: buttons.linkColour }
        background: Item {}
        onClicked: buttons.state.copyTitles()
    }
}
