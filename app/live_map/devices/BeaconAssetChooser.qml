import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapDevices

// The asset chooser of one tag: searches the chosen site's assets; a tapped row is the answer.
ColumnLayout {
    id: view

    // Null once the chooser has closed, while the view is still being taken down.
    property BeaconAssetChooserState chooser
    signal cancelled()

    objectName: "beacon-asset-chooser"
    spacing: 8

    TextField {
        objectName: "beacon-asset-chooser-search"
        Layout.fillWidth: true
        placeholderText: "Search assets"
        onTextEdited: if (view.chooser) view.chooser.search(text)
    }
    ProgressBar {
        visible: view.chooser?.loading ?? false
        indeterminate: true
        Layout.fillWidth: true
    }
    Text {
        objectName: "beacon-asset-chooser-error"
        visible: text !== ""
        Layout.fillWidth: true
        text: view.chooser?.error ?? ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#DC2626"
    }
    Text {
        objectName: "beacon-asset-chooser-empty"
        visible: text !== ""
        Layout.fillWidth: true
        text: view.chooser?.emptyText ?? ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: view.VN.muted
    }
    ListView {
        objectName: "beacon-asset-chooser-rows"
        visible: view.chooser !== null && !view.chooser.loading && view.chooser.error === ""
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, 320)
        clip: true
        model: view.chooser?.rows ?? []
        delegate: ItemDelegate {
            id: row
            required property string modelData
            required property int index
            objectName: "beacon-asset-chooser-row-" + index
            width: ListView.view.width
            // A label of the platform's is drawn as it is: no shortcut marks.
            contentItem: Text {
                text: row.modelData
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: view.VN.ink
            }
            onClicked: if (view.chooser) view.chooser.choose(row.index)
        }
    }
    Button {
        objectName: "beacon-asset-chooser-cancel"
        Layout.alignment: Qt.AlignRight
        text: "Cancel"
        onClicked: view.cancelled()
    }
}
