import QtQuick
import QtQuick.Controls
import Vantorel.LiveMapHistoryReplay
import Vantorel.LiveMapHistory

// The comparison picker over the history, then the comparison screen over the whole of it until
// its Back.
Item {
    id: root

    required property HistoryCompareFlow flow

    Popup {
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        modal: true
        padding: 0
        visible: root.flow.picker !== null
        closePolicy: Popup.CloseOnEscape
        onClosed: if (root.flow.picker) root.flow.picker.cancel()
        background: Item {}

        contentItem: Loader {
            active: root.flow.picker !== null
            sourceComponent: HistoryComparisonPicker {
                picker: root.flow.picker
            }
        }
    }

    Loader {
        objectName: "history-comparison-page"
        anchors.fill: parent
        active: root.flow.comparison !== null
        visible: active
        sourceComponent: HistoryComparisonScreen {
            screen: root.flow.comparison
            canGoBack: true
            onBackRequested: root.flow.closeComparison()
        }
    }
}
