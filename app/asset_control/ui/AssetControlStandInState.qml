import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// What the stand-in's list is doing, or why it shows nothing, with Retry after a failure.
ColumnLayout {
    id: state

    required property AssetControlTabItem tab

    objectName: "asset-control-state"
    visible: state.tab.stateText !== ""
    spacing: 8

    RowLayout {
        spacing: 8
        BusyIndicator {
            objectName: "asset-control-loading"
            visible: state.tab.stateText !== "" && !state.tab.failed && state.tab.workspace.loading
            running: visible
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
        }
        Text {
            objectName: "asset-control-state-text"
            Layout.fillWidth: true
            text: state.tab.stateText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: state.VN.ink
            font.pixelSize: state.VN.body.pixelSize
        }
    }
    VNTextButton {
        objectName: "asset-control-retry"
        visible: state.tab.failed
        text: "Retry"
        iconName: "refresh"
        outlined: true
        onClicked: state.tab.retry()
    }
}
