import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The asset page's Log tab: the asset's change history and device log. The kind chosen here
// is the workspace's and stays when another asset opens.
Item {
    id: pane
    required property AssetControlTabItem tab
    property string assetId

    objectName: "asset-page-log"
    implicitHeight: 760

    AssetControlLogTabState {
        id: log
        workspace: pane.tab ? pane.tab.workspace : null
        assetId: pane.assetId
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 14
        visible: log.offered

        RowLayout {
            objectName: "asset-control-page-log-kind"
            spacing: 4
            Repeater {
                model: [{kind: "changes", label: "Changes", icon: "history"},
                        {kind: "deviceLog", label: "Device log", icon: "receipt_long"}]
                delegate: VNTextButton {
                    required property var modelData
                    objectName: "asset-control-page-log-kind-" + modelData.kind
                    text: modelData.label
                    iconName: modelData.icon
                    outlined: log.historyKind === modelData.kind
                    onClicked: log.historyKind = modelData.kind
                }
            }
        }

        AssetControlHistoryPanel {
            id: panel
            Layout.fillWidth: true
            Layout.fillHeight: true
            tab: pane.tab
            assetId: pane.assetId
            clientId: log.clientId
            kind: log.historyKind
            onFailed: panel.history.reportToWorkspace()
            onOpenWebRequested: log.openWeb(pane.tab)
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        visible: !log.offered
        spacing: 8
        VNIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "receipt_long"
            size: 32
            color: pane.VN.muted
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Log"
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: pane.VN.ink
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Change history and the device log are on the web page."
            textFormat: Text.PlainText
            color: pane.VN.muted
        }
    }
}
