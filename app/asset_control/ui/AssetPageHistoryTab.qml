import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The asset page's History tab: the asset's history workspace, kept while the page stays on
// this asset; an asset that cannot be shown on the map sends the user to the web page.
Item {
    id: pane
    required property AssetControlTabItem tab
    property string assetId

    objectName: "asset-page-history"
    implicitHeight: 760

    AssetPageHistoryTabState {
        id: history
        workspace: pane.tab ? pane.tab.workspace : null
        assetId: pane.assetId
        shown: pane.visible
    }

    Item {
        id: slot
        objectName: "asset-page-history-" + pane.assetId
        anchors.fill: parent
        visible: history.history !== null
        // The history workspace is made once and handed from page to page; it is placed here
        // while shown and left to its cache otherwise.
        readonly property Item placed: history.history
        onPlacedChanged: {
            if (placed) {
                placed.parent = slot
                placed.anchors.fill = slot
            }
        }
        Component.onDestruction: {
            if (placed && placed.parent === slot)
                placed.parent = null
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        visible: history.history === null
        spacing: 8
        VNIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "history"
            size: 32
            color: pane.VN.muted
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "History"
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: pane.VN.ink
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "History is not available for this asset here."
            textFormat: Text.PlainText
            color: pane.VN.muted
        }
    }
}
