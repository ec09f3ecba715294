import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.NativeHub

// The statistics page of one alert: "Explore this alert" with its four controls, the progress
// bar, the failure card and the loaded sections, in one scrolling list at most 1200 wide.
VNThemeHost {
    id: page
    objectName: "native-statistics-page"

    required property NativeStatisticsScreenState screen
    // Outside the light theme the page's accents are white.
    readonly property bool lightTheme: frame.VN.theme === VNTheme.VNTheme.light
    readonly property color accent: lightTheme ? frame.VN.accent : "white"

    Rectangle {
        id: frame
        anchors.fill: parent
        color: frame.VN.glass ? "transparent" : frame.VN.surface

        MacosAppBar {
            id: appBar
            objectName: "native-statistics-app-bar"
            anchors { left: parent.left; right: parent.right; top: parent.top }
            title: "Alert statistics"
            backgroundColor: frame.VN.headerColour
            canGoBack: true
            onBackRequested: page.Navigation.route.pop()
            actions: [refreshButton]
        }

        Flickable {
            id: scroll
            objectName: "native-statistics-scroll"
            anchors { left: parent.left; right: parent.right; top: appBar.bottom; bottom: parent.bottom }
            clip: true
            contentWidth: width
            contentHeight: body.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: body
                width: Math.min(scroll.width - 32, 1200)
                x: (scroll.width - width) / 2
                y: 16
                spacing: 16

                StatisticsSection {
                    objectName: "stats-filters"
                    width: body.width
                    title: "Explore this alert"

                    StatisticsText {
                        objectName: "stats-client-label"
                        width: parent.width
                        small: true
                        text: page.screen.clientLabel
                    }
                    Flow {
                        width: parent.width
                        spacing: 12
                        Repeater {
                            // By count, so a pick that changes the choices keeps the controls (and the focus).
                            model: page.screen.choices.length
                            delegate: StatisticsChoice {
                                required property int index
                                spec: page.screen.choices[index]
                                width: Math.min(300, body.width - 32)
                                enabled: page.screen.active
                                onPicked: function (value) { page.screen.choose(spec.key, value) }
                            }
                        }
                    }
                    StatisticsText { objectName: "stats-timezone"; width: parent.width; text: page.screen.timezoneLine }
                    StatisticsText { objectName: "stats-clock-note"; width: parent.width; text: page.screen.clockNote }
                }

                ProgressBar {
                    objectName: "native-statistics-progress"
                    width: body.width
                    visible: page.screen.loading
                    indeterminate: true
                    Accessible.name: "Loading statistics"
                }

                StatisticsFailureCard {
                    objectName: "native-statistics-failure"
                    width: body.width
                    visible: page.screen.error !== ""
                    sentence: page.screen.error
                    retryEnabled: page.screen.active
                    onRetry: page.screen.refresh()
                }

                Loader {
                    objectName: "native-statistics-sections"
                    width: body.width
                    active: page.screen.sections !== null
                    sourceComponent: NativeStatisticsSections {
                        width: body.width
                        screen: page.screen
                        sections: page.screen.sections
                    }
                }
            }
        }
    }

    VNTextButton {
        id: refreshButton
        objectName: "native-statistics-refresh"
        iconName: "refresh"
        tip: "Refresh statistics"
        ink: appBar.foregroundColor
        enabled: page.screen.refreshEnabled
        ToolTip.text: tip
        ToolTip.visible: hovered
        onClicked: page.screen.refresh()
    }

    AssetDateRangePopup {
        picker: page.screen.picker
    }
}
