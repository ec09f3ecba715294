import QtQuick
import Vantorel.Theme
import Vantorel.PrestartCurrent

// The strip the app shell puts above (or below) the navigator: the banner on the theme's
// header colour while there is a current pre-start the top page does not show already, at most
// 40 % of the available height with the rest scrolling; otherwise empty and no height at all.
// Any press on it counts as kiosk activity, as on every themed screen.
VNThemeHost {
    id: strip

    // The root's View and Sign out (CurrentPrestartActions), or none.
    property QtObject actions: null
    // The height the shell has for the navigator and the strip together.
    property real availableHeight: 0
    readonly property alias shellState: shellState
    readonly property bool shown: shellState.bannerShown

    wallpaper: false
    implicitWidth: banner.implicitWidth
    height: shown ? Math.min(banner.implicitHeight, 0.4 * Math.max(0, availableHeight)) : 0
    visible: shown

    CurrentPrestartAppShellState {
        id: shellState
        actions: strip.actions
    }

    Rectangle {
        objectName: "current-prestart-strip-background"
        anchors.fill: parent
        color: strip.VN.headerColour
    }
    Flickable {
        id: scroller
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: banner.implicitHeight
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        CurrentPrestartBanner {
            id: banner
            objectName: "current-prestart-banner"
            width: scroller.width
            height: implicitHeight
            bannerState: shellState.banner
        }
    }
}
