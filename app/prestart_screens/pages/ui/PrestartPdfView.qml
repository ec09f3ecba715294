import QtQuick
import Vantorel.Theme
import Vantorel.PrestartPages

// A controller's document one page at a time: swiped sideways or paged with Previous and
// Next, under a page counter. Says once when the first page shows, and whenever a page cannot
// be drawn.
Item {
    id: view

    required property PrestartPdfController controller
    property bool reportedLoaded: false
    signal loaded()
    signal failed()

    ListView {
        id: pages
        objectName: "prestart-pdf-pages"
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: pager.top }
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 200
        clip: true
        model: view.controller ? view.controller.pageCount : 0
        onCurrentIndexChanged: if (view.controller) view.controller.currentPage = currentIndex

        delegate: Item {
            id: slot
            required property int index
            width: pages.width
            height: pages.height

            Rectangle {
                objectName: "prestart-pdf-paper"
                anchors.centerIn: parent
                readonly property real aspect: view.controller ? view.controller.aspectOf(slot.index) : 1
                width: Math.min(parent.width - 24, (parent.height - 24) * aspect)
                height: width / aspect
                color: "white"
                border.color: slot.VN.border
                border.width: 1

                PrestartPdfPage {
                    objectName: "prestart-pdf-page"
                    anchors.fill: parent
                    controller: view.controller
                    page: slot.index
                    onRenderedChanged: {
                        if (rendered && !view.reportedLoaded) {
                            view.reportedLoaded = true
                            view.loaded()
                        }
                    }
                    onFailed: view.failed()
                }
            }
        }
    }

    Connections {
        target: view.controller
        function onCurrentPageChanged() {
            if (pages.currentIndex !== view.controller.currentPage)
                pages.currentIndex = view.controller.currentPage
        }
    }

    Item {
        id: pager
        objectName: "prestart-pdf-pager"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 52

        VNTextButton {
            objectName: "prestart-pdf-previous"
            anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
            text: "Previous"
            iconName: "chevron_left"
            enabled: view.controller !== null && view.controller.canGoBack
            onClicked: view.controller.previous()
        }
        Text {
            objectName: "prestart-pdf-counter"
            anchors.centerIn: parent
            text: view.controller ? view.controller.pageCounter : ""
            textFormat: Text.PlainText
            color: view.VN.ink
            font.pixelSize: view.VN.small.pixelSize
        }
        VNTextButton {
            objectName: "prestart-pdf-next"
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            text: "Next"
            trailingIconName: "chevron_right"
            enabled: view.controller !== null && view.controller.canGoForward
            onClicked: view.controller.next()
        }
    }
}
