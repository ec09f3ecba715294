import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapHistory

// The chosen view's area: its heading, what the screen says of the load (loading, the failure
// with Retry, no history) and of the view's analysis section. Platform text is plain text.
Item {
    id: area

    required property var screen
    required property string label

    objectName: "history-panel-area"
    clip: true

    Column {
        id: heading

        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 8

        Text {
            objectName: "history-panel-title"
            width: parent.width
            text: area.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "history-status"
            width: parent.width
            visible: text !== ""
            text: area.screen.statusText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#CCFFFFFF"
            font.pixelSize: 14
        }
        Button {
            objectName: "history-retry"
            visible: area.screen.error !== ""
            text: "Retry"
            onClicked: area.screen.reload()
        }
        Text {
            objectName: "history-analysis-error"
            width: parent.width
            visible: text !== ""
            text: area.screen.analysisError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB4A9"
            font.pixelSize: 14
        }
        ProgressBar {
            objectName: "history-analysis-progress"
            width: parent.width
            visible: area.screen.analysisLoading
            indeterminate: true
        }
    }

    // The view's own content under the heading.
    Loader {
        anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom; topMargin: 8 }
        active: area.screen.loaded && area.screen.panelName === "dataPoint"
        sourceComponent: HistoryDataPointView {
            screen: area.screen
        }
    }
}
