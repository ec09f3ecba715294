import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapDevices

// A receiver's unregistered tags; ticking, paging and the register button follow its state.
ColumnLayout {
    id: panel

    required property BeaconDiscoveriesState discoveries
    signal registerRequested()

    objectName: "beacon-discoveries"
    spacing: 6

    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 8
        implicitHeight: 1
        color: panel.VN.border
    }
    Text {
        text: "Unregistered tags"
        textFormat: Text.PlainText
        font.pixelSize: panel.VN.body.pixelSize
        font.weight: Font.DemiBold
        color: panel.VN.ink
    }
    ProgressBar {
        objectName: "beacon-discoveries-progress"
        visible: panel.discoveries.loading
        indeterminate: true
        Layout.fillWidth: true
    }
    Button {
        objectName: "beacon-discoveries-retry"
        visible: panel.discoveries.retryText.length > 0
        flat: true
        text: panel.discoveries.retryText
        onClicked: panel.discoveries.load()
    }
    Text {
        objectName: "beacon-discoveries-empty"
        visible: panel.discoveries.emptyText.length > 0
        text: panel.discoveries.emptyText
        textFormat: Text.PlainText
        font.pixelSize: panel.VN.small.pixelSize
        color: panel.VN.muted
    }
    // Above the tags, which may run to many pages: in reach of the ticks at the top.
    Button {
        objectName: "beacon-discoveries-register"
        visible: panel.discoveries.showRegister
        enabled: panel.discoveries.canRegister
        text: panel.discoveries.registerLabel
        onClicked: panel.registerRequested()
    }
    Repeater {
        model: panel.discoveries.rows
        CheckDelegate {
            id: row
            required property var modelData
            objectName: "beacon-discovery-" + row.modelData.key
            Layout.fillWidth: true
            checked: row.modelData.ticked
            enabled: row.modelData.enabled
            onClicked: panel.discoveries.toggle(row.modelData.key)
            contentItem: ColumnLayout {
                spacing: 0
                Text {
                    Layout.fillWidth: true
                    text: row.modelData.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: panel.VN.body.pixelSize
                    color: panel.VN.ink
                }
                Text {
                    Layout.fillWidth: true
                    text: row.modelData.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: panel.VN.small.pixelSize
                    color: panel.VN.muted
                }
            }
        }
    }
    Button {
        objectName: "beacon-discoveries-more"
        visible: panel.discoveries.showLoadMore
        flat: true
        text: "Load more tags"
        onClicked: panel.discoveries.load()
    }
}
