import QtQuick
import Vantorel.LiveMapHistory

// "Compare": another window of this history beside it; off for a history without records.
HistoryTextButton {
    id: button

    required property HistoryCompareFlow flow

    objectName: "history-compare"
    label: "Compare"
    icon: "compare"
    enabled_: button.flow.enabled
    onClicked: button.flow.compare()
}
