import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// One page: its web view, the brand splash while it loads and the unreachable panel after a
// failed load; a page outside the workspace also gets its own bar with back and home.
Rectangle {
    id: root

    required property QtObject page

    color: page.backgroundColour

    Rectangle {
        id: bar
        objectName: "webview-page-bar"
        visible: root.page.hasAppBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: visible ? 52 : 0
        color: root.page.backgroundColour
        ToolButton {
            anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
            contentItem: VNIcon {
                name: "arrow_back"
                color: root.page.dark ? "white" : "black"
            }
            ToolTip.text: "Back"
            Accessible.name: "Back"
            ToolTip.visible: hovered
            onClicked: root.page.back()
        }
        Text {
            anchors.centerIn: parent
            text: "Platform"
            color: root.page.dark ? "white" : "black"
            font.pixelSize: 17
        }
        ToolButton {
            visible: root.page.offersHome
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            contentItem: VNIcon {
                name: "home"
                color: root.page.dark ? "white" : "black"
            }
            ToolTip.text: "App home"
            Accessible.name: "App home"
            ToolTip.visible: hovered
            onClicked: root.page.home()
        }
    }

    Item {
        id: content
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        Item {
            objectName: "webview-page-slot"
            anchors.fill: parent
        }
        WebviewPageSplash {
            objectName: "webview-page-splash"
            anchors.fill: parent
            visible: root.page.splashVisible
            brandName: root.page.brandName
            logo: root.page.brandLogo
        }
        UnreachablePanel {
            objectName: "webview-page-unreachable"
            anchors.fill: parent
            visible: root.page.errorText !== ""
            sentence: root.page.errorText
            brandName: root.page.brandName
            offersPrestarts: root.page.offersPrestarts
            offersHome: root.page.offersHome
            onRetry: root.page.retry()
            onPrestarts: root.page.openOfflinePrestarts()
            onHome: root.page.home()
        }
    }
}
