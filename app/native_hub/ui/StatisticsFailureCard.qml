import QtQuick
import Vantorel.Theme

// "Statistics unavailable": the failure's sentence and its "Try again".
StatisticsSection {
    id: failure

    property string sentence: ""
    property bool retryEnabled: true
    signal retry()

    title: "Statistics unavailable"

    StatisticsText {
        objectName: failure.objectName !== "" ? failure.objectName + "-sentence" : ""
        width: parent.width
        text: failure.sentence
    }
    VNTextButton {
        objectName: failure.objectName !== "" ? failure.objectName + "-retry" : ""
        text: "Try again"
        enabled: failure.retryEnabled
        ink: failure.VN.theme === VNTheme.VNTheme.light ? failure.VN.accent : "white"
        onClicked: failure.retry()
    }
}
