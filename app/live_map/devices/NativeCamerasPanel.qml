import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapDevices

// The Cameras tab: the asset's dashcam library by pages and filters with one capture open for a
// preview, the capture requests, and the form that asks the camera for a photo or a clip.
ColumnLayout {
    id: panel

    required property NativeCamerasPanelState cameras
    property bool roomy: false

    objectName: "asset-cameras-panel"
    spacing: 8
    visible: panel.cameras.active

    component MessageCard: VNCard {
        id: messageCard
        property var message: ({})
        property string action: ""
        signal acted()
        Layout.fillWidth: true
        ColumnLayout {
            width: messageCard.width - messageCard.leftPadding - messageCard.rightPadding
            spacing: 6
            RowLayout {
                spacing: 8
                VNIcon { name: messageCard.message.icon || ""; size: 20; color: panel.VN.muted }
                Text {
                    Layout.fillWidth: true
                    text: messageCard.message.title || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: panel.VN.body.pixelSize
                    font.weight: Font.DemiBold
                    color: panel.VN.ink
                }
            }
            Text {
                Layout.fillWidth: true
                text: messageCard.message.body || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: panel.VN.small.pixelSize
                color: panel.VN.muted
            }
            Button {
                objectName: "dashcam-try-again"
                visible: messageCard.action !== ""
                text: messageCard.action
                onClicked: messageCard.acted()
            }
        }
    }

    // Header: the tabs once the camera may be previewed, else the title; refresh on the right.
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Flickable {
            id: strip
            objectName: "dashcam-navigation"
            visible: panel.cameras.showTabs
            Layout.fillWidth: true
            Layout.preferredHeight: tabs.implicitHeight
            contentWidth: tabs.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            RowLayout {
                id: tabs
                spacing: 4
                Repeater {
                    model: [{key: "library", label: "Library", requests: false},
                            {key: "requests", label: panel.cameras.requestsTabLabel, requests: true}]
                    AbstractButton {
                        id: tab
                        required property var modelData
                        readonly property bool selected: panel.cameras.requestsView === tab.modelData.requests
                        objectName: "dashcam-tab-" + tab.modelData.key
                        Layout.minimumHeight: panel.roomy ? 48 : 36
                        checkable: false
                        Accessible.role: Accessible.PageTab
                        Accessible.name: tab.modelData.label
                        Accessible.selected: tab.selected
                        contentItem: Text {
                            text: tab.modelData.label
                            textFormat: Text.PlainText
                            font.pixelSize: panel.VN.body.pixelSize
                            font.weight: tab.selected ? Font.DemiBold : Font.Normal
                            color: tab.selected ? panel.VN.ink : panel.VN.muted
                            verticalAlignment: Text.AlignVCenter
                            leftPadding: 8
                            rightPadding: 8
                        }
                        background: Rectangle {
                            color: "transparent"
                            Rectangle {
                                anchors.bottom: parent.bottom
                                width: parent.width
                                height: 2
                                color: panel.VN.accent
                                visible: tab.selected
                            }
                        }
                        onClicked: {
                            panel.cameras.requestsView = tab.modelData.requests
                            strip.contentX = tab.modelData.requests ? Math.max(0, strip.contentWidth - strip.width) : 0
                        }
                    }
                }
            }
        }
        RowLayout {
            visible: !panel.cameras.showTabs
            Layout.fillWidth: true
            spacing: 8
            VNIcon { name: "videocam"; size: 18; color: panel.VN.accent }
            Text {
                Layout.fillWidth: true
                text: "Cameras"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: panel.VN.body.pixelSize
                font.weight: Font.DemiBold
                color: panel.VN.ink
            }
        }
        ToolButton {
            objectName: "asset-cameras-refresh"
            text: "Refresh"
            display: AbstractButton.IconOnly
            icon.name: "view-refresh"
            enabled: !panel.cameras.loading && !panel.cameras.refreshing
            ToolTip.visible: hovered
            ToolTip.text: "Refresh camera library"
            onClicked: panel.cameras.refresh()
            VNIcon { anchors.centerIn: parent; name: "refresh"; size: 18; color: panel.VN.ink }
        }
    }

    ColumnLayout {
        objectName: "asset-cameras-loading"
        visible: panel.cameras.loading
        Layout.fillWidth: true
        ProgressBar { Layout.fillWidth: true; indeterminate: true }
        Text {
            text: "Checking camera access…"
            textFormat: Text.PlainText
            font.pixelSize: panel.VN.small.pixelSize
            color: panel.VN.muted
        }
    }

    MessageCard {
        objectName: "asset-cameras-card"
        visible: panel.cameras.card.title !== undefined
        message: panel.cameras.card
        action: panel.cameras.error !== "" ? "Try again" : ""
        onActed: panel.cameras.refresh()
    }

    ColumnLayout {
        objectName: "asset-cameras-content"
        visible: panel.cameras.showContent
        Layout.fillWidth: true
        spacing: 8

        Text {
            visible: panel.cameras.legacyMedia
            Layout.fillWidth: true
            text: "Some older footage may predate this tracker’s current asset assignment."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: panel.VN.small.pixelSize
            color: panel.VN.muted
        }
        RowLayout {
            visible: panel.cameras.canRequest
            spacing: 8
            Button {
                objectName: "dashcam-request-photo"
                text: "Snapshot"
                enabled: !panel.cameras.submitting
                onClicked: panel.cameras.openCapture("photo")
            }
            Button {
                objectName: "dashcam-request-video"
                text: "Request clip"
                enabled: !panel.cameras.submitting
                onClicked: panel.cameras.openCapture("video")
            }
        }
        Loader {
            Layout.fillWidth: true
            active: panel.cameras.captureForm.title !== undefined
            visible: active
            sourceComponent: DashcamCaptureForm { cameras: panel.cameras }
        }
        Text {
            objectName: "dashcam-request-notice"
            visible: text !== ""
            Layout.fillWidth: true
            text: panel.cameras.notice
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: panel.VN.small.pixelSize
            color: panel.VN.accent
        }
        ProgressBar {
            visible: panel.cameras.refreshing
            Layout.fillWidth: true
            Layout.preferredHeight: 2
            indeterminate: true
        }

        // Library: filters, the media rows, paging.
        ColumnLayout {
            visible: !panel.cameras.requestsView
            Layout.fillWidth: true
            spacing: 8

            GridLayout {
                id: filters
                Layout.fillWidth: true
                columns: panel.width >= 2 * (96 + 20) + 8 ? 2 : 1
                columnSpacing: 8
                rowSpacing: 8
                Repeater {
                    model: [{key: "media", label: "Media",
                             entries: [{value: "", label: "All media"}, {value: "video", label: "Clips"},
                                       {value: "photo", label: "Photos"}]},
                            {key: "camera", label: "Camera",
                             entries: [{value: "", label: "All cameras"}, {value: "1", label: "Front"},
                                       {value: "2", label: "Rear"}]}]
                    ColumnLayout {
                        id: filter
                        required property var modelData
                        readonly property string chosen: filter.modelData.key === "media"
                            ? panel.cameras.mediaFilter : panel.cameras.cameraFilter
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            text: filter.modelData.label
                            textFormat: Text.PlainText
                            font.pixelSize: panel.VN.small.pixelSize
                            color: panel.VN.muted
                        }
                        ComboBox {
                            objectName: "dashcam-filter-" + filter.modelData.key
                            Layout.fillWidth: true
                            Layout.minimumHeight: panel.roomy ? 56 : 48
                            model: filter.modelData.entries
                            textRole: "label"
                            valueRole: "value"
                            currentIndex: indexOfValue(filter.chosen)
                            displayText: filter.chosen === "" ? "All" : currentText
                            onActivated: (index) => {
                                const value = filter.modelData.entries[index].value
                                if (filter.modelData.key === "media")
                                    panel.cameras.setFilters(value, panel.cameras.cameraFilter)
                                else
                                    panel.cameras.setFilters(panel.cameras.mediaFilter, value)
                            }
                        }
                    }
                }
            }

            Text {
                visible: panel.cameras.rows.length > 0
                text: "Capture library"
                textFormat: Text.PlainText
                font.pixelSize: panel.VN.body.pixelSize
                font.weight: Font.DemiBold
                color: panel.VN.ink
            }
            MessageCard {
                objectName: "dashcam-library-empty"
                visible: panel.cameras.emptyCard.title !== undefined
                message: panel.cameras.emptyCard
            }
            Repeater {
                model: panel.cameras.rows
                Rectangle {
                    id: row
                    required property var modelData
                    objectName: "dashcam-library-item-" + row.modelData.id
                    Layout.fillWidth: true
                    implicitHeight: rowColumn.implicitHeight + 16
                    radius: 8
                    color: row.modelData.open ? Qt.rgba(panel.VN.accent.r, panel.VN.accent.g, panel.VN.accent.b, 0.1)
                                              : panel.VN.cardColour
                    Behavior on color { ColorAnimation { duration: 200 } }
                    ColumnLayout {
                        id: rowColumn
                        x: 8
                        y: 8
                        width: row.width - 16
                        spacing: 6
                        AbstractButton {
                            objectName: "dashcam-capture-" + row.modelData.id
                            Layout.fillWidth: true
                            implicitHeight: tapRow.implicitHeight
                            Accessible.name: row.modelData.title
                            Accessible.description: row.modelData.open ? "Expanded" : "Collapsed"
                            onClicked: panel.cameras.toggleMedia(row.modelData.id)
                            contentItem: Item {}
                            background: RowLayout {
                                id: tapRow
                                spacing: 8
                                VNIcon { name: row.modelData.clip ? "videocam" : "photo"; size: 20; color: panel.VN.accent }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Text {
                                        Layout.fillWidth: true
                                        text: row.modelData.title
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font.pixelSize: panel.VN.body.pixelSize
                                        color: panel.VN.ink
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: row.modelData.timeLine
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font.pixelSize: panel.VN.small.pixelSize
                                        color: panel.VN.muted
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: row.modelData.statusLine
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font.pixelSize: panel.VN.small.pixelSize
                                        color: panel.VN.muted
                                    }
                                }
                                VNIcon { name: row.modelData.open ? "expand_less" : "expand_more"; size: 20; color: panel.VN.muted }
                            }
                        }
                        Loader {
                            objectName: "dashcam-inline-preview-" + row.modelData.id
                            Layout.fillWidth: true
                            active: row.modelData.open && panel.cameras.preview.id === row.modelData.id
                            visible: active
                            sourceComponent: ColumnLayout {
                                spacing: 6
                                readonly property var preview: panel.cameras.preview
                                MessageCard {
                                    visible: parent.preview.card !== undefined
                                    message: parent.preview.card || ({})
                                }
                                Loader {
                                    Layout.fillWidth: true
                                    active: parent.preview.card === undefined && panel.cameras.viewer !== null
                                    visible: active
                                    sourceComponent: DashcamMediaViewer {
                                        objectName: "dashcam-viewer-" + row.modelData.id
                                        viewer: panel.cameras.viewer
                                    }
                                }
                                Text {
                                    visible: text !== ""
                                    text: parent.preview.trigger || ""
                                    textFormat: Text.PlainText
                                    font.pixelSize: panel.VN.small.pixelSize
                                    color: panel.VN.muted
                                }
                                Text {
                                    visible: text !== ""
                                    text: parent.preview.duration || ""
                                    textFormat: Text.PlainText
                                    font.pixelSize: panel.VN.small.pixelSize
                                    color: panel.VN.muted
                                }
                                Button {
                                    objectName: "dashcam-show-location"
                                    visible: parent.preview.placed === true
                                    flat: true
                                    text: "Show capture location"
                                    onClicked: panel.cameras.showLocation(row.modelData.id)
                                }
                            }
                        }
                    }
                }
            }
            RowLayout {
                objectName: "dashcam-paging"
                visible: panel.cameras.showPaging
                Layout.fillWidth: true
                spacing: 8
                Text {
                    Layout.fillWidth: true
                    text: panel.cameras.pageText
                    textFormat: Text.PlainText
                    font.pixelSize: panel.VN.small.pixelSize
                    color: panel.VN.muted
                }
                Button {
                    objectName: "dashcam-page-previous"
                    flat: true
                    text: "Previous"
                    enabled: panel.cameras.canPrevious
                    onClicked: panel.cameras.previousPage()
                }
                Button {
                    objectName: "dashcam-page-next"
                    flat: true
                    text: "Next"
                    enabled: panel.cameras.canNext
                    onClicked: panel.cameras.nextPage()
                }
            }
        }

        // Requests.
        ColumnLayout {
            visible: panel.cameras.requestsView
            Layout.fillWidth: true
            spacing: 8
            MessageCard {
                objectName: "dashcam-requests-empty"
                visible: panel.cameras.requests.length === 0
                message: ({icon: "schedule", title: "No capture requests",
                           body: "New capture requests stay here while you browse the library."})
            }
            Text {
                visible: panel.cameras.requests.length > 0
                text: "Recent requests"
                textFormat: Text.PlainText
                font.pixelSize: panel.VN.body.pixelSize
                font.weight: Font.DemiBold
                color: panel.VN.ink
            }
            Repeater {
                model: panel.cameras.requests
                VNCard {
                    id: request
                    required property var modelData
                    objectName: "dashcam-request-" + request.modelData.id
                    Layout.fillWidth: true
                    ColumnLayout {
                        width: request.width - request.leftPadding - request.rightPadding
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: request.modelData.title
                            textFormat: Text.PlainText
                            font.pixelSize: panel.VN.body.pixelSize
                            color: panel.VN.ink
                        }
                        Text {
                            text: request.modelData.progress
                            textFormat: Text.PlainText
                            font.pixelSize: panel.VN.small.pixelSize
                            color: request.modelData.failed ? "#c62828" : panel.VN.accent
                        }
                        Text {
                            text: request.modelData.requested
                            textFormat: Text.PlainText
                            font.pixelSize: panel.VN.small.pixelSize
                            color: panel.VN.muted
                        }
                        Text {
                            visible: text !== ""
                            text: request.modelData.start
                            textFormat: Text.PlainText
                            font.pixelSize: panel.VN.small.pixelSize
                            color: panel.VN.muted
                        }
                        Repeater {
                            model: request.modelData.notes
                            Text {
                                required property string modelData
                                Layout.fillWidth: true
                                text: modelData
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: panel.VN.small.pixelSize
                                color: panel.VN.muted
                            }
                        }
                    }
                }
            }
        }
    }
}
