import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Navigation
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapHistoryReplay

// Two history windows on one linked clock: the slider and the controls drive both panes, side by
// side from 900 pixels wide, else one above the other. The state decides everything shown.
Rectangle {
    id: page

    required property HistoryComparisonScreenState screen
    property bool canGoBack: false
    signal backRequested()

    objectName: "history-comparison"
    color: "#14181D"

    Item {
        anchors.fill: parent

        MacosAppBar {
            id: bar

            anchors { left: parent.left; right: parent.right; top: parent.top }
            title: "Compare history"
            canGoBack: page.canGoBack
            backgroundColor: page.color
            foregroundColor: "white"
            onBackRequested: page.backRequested()
        }

        ColumnLayout {
            id: body

            anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom; margins: 12 }
            spacing: 8

            Text {
                Layout.fillWidth: true
                text: "Linked elapsed time · each interval starts together"
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                color: "white"
            }
            Slider {
                objectName: "history-comparison-slider"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: page.screen.progress
                enabled: page.screen.sliderEnabled
                Accessible.name: page.screen.sliderValueText
                onMoved: page.screen.seek(value)
            }
            Flow {
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: body.width
                spacing: 6

                ToolButton {
                    objectName: "history-comparison-restart"
                    // The style's dark button text would vanish on the dark page.
                    palette.buttonText: "white"
                    icon.name: "media-seek-backward"
                    text: "Restart comparison"
                    ToolTip.visible: hovered
                    ToolTip.text: text
                    onClicked: page.screen.seek(0)
                }
                ToolButton {
                    objectName: "history-comparison-previous"
                    palette.buttonText: "white"
                    icon.name: "media-skip-backward"
                    text: "Previous record"
                    enabled: page.screen.previousEnabled
                    ToolTip.visible: hovered
                    ToolTip.text: text
                    onClicked: page.screen.step(false)
                }
                ToolButton {
                    objectName: "history-comparison-play"
                    palette.buttonText: "white"
                    icon.name: page.screen.playing ? "media-playback-pause" : "media-playback-start"
                    text: page.screen.playing ? "Pause" : "Play"
                    enabled: page.screen.playEnabled
                    ToolTip.visible: hovered
                    ToolTip.text: text
                    onClicked: page.screen.playing ? page.screen.pause() : page.screen.play()
                }
                ComboBox {
                    objectName: "history-comparison-speed"
                    model: [1, 5, 10, 30]
                    displayText: page.screen.speed + "×"
                    delegate: ItemDelegate {
                        required property var modelData
                        text: modelData + "×"
                    }
                    onActivated: index => page.screen.setSpeed(model[index])
                }
                ToolButton {
                    objectName: "history-comparison-next"
                    palette.buttonText: "white"
                    icon.name: "media-skip-forward"
                    text: "Next record"
                    enabled: page.screen.nextEnabled
                    ToolTip.visible: hovered
                    ToolTip.text: text
                    onClicked: page.screen.step(true)
                }
            }

            Item {
                id: panes

                readonly property bool sideBySide: width >= 900
                readonly property real gap: 10
                objectName: "history-comparison-panes"
                Layout.fillWidth: true
                Layout.fillHeight: true

                HistoryComparisonPane {
                    id: leftPane

                    objectName: "history-comparison-left"
                    width: panes.sideBySide ? (panes.width - panes.gap) / 2 : panes.width
                    height: panes.sideBySide ? panes.height : (panes.height - panes.gap) / 2
                    side: page.screen.left
                    mapState: page.screen.leftMap
                }
                HistoryComparisonPane {
                    objectName: "history-comparison-right"
                    x: panes.sideBySide ? leftPane.width + panes.gap : 0
                    y: panes.sideBySide ? 0 : leftPane.height + panes.gap
                    width: leftPane.width
                    height: leftPane.height
                    side: page.screen.right
                    mapState: page.screen.rightMap
                    onRetryRequested: page.screen.retry()
                }
            }
        }
    }
}
