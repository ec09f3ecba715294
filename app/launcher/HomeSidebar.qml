import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Launcher
import Vantorel.Theme

// The desktop sidebar of the home: the three quick actions, then the platform's menu (or its
// loading state, or its error with a reload).
Rectangle {
    id: sidebar

    required property LauncherScreenState launcher

    color: VN.cardColour
    border.color: VN.border
    border.width: 1

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 6

        Text {
            text: "You"
            color: sidebar.VN.mutedOnCard
            font.pixelSize: 12
        }
        Repeater {
            model: sidebar.launcher.quickActions
            ItemDelegate {
                id: quick
                required property var modelData
                Layout.fillWidth: true
                text: modelData.label
                highlighted: modelData.selected
                background: Rectangle {
                    radius: 8
                    color: quick.highlighted ? Qt.rgba(sidebar.VN.accent.r, sidebar.VN.accent.g, sidebar.VN.accent.b, 0.15)
                         : quick.hovered ? Qt.rgba(sidebar.VN.ink.r, sidebar.VN.ink.g, sidebar.VN.ink.b, 0.06)
                         : "transparent"
                    border.width: quick.visualFocus ? 2 : 0
                    border.color: sidebar.VN.focusRing
                }
                contentItem: Row {
                    spacing: 10
                    VNIcon { name: quick.modelData.icon; size: 20; color: sidebar.VN.ink }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: quick.text
                        textFormat: Text.PlainText
                        color: sidebar.VN.ink
                        font.pixelSize: 14
                    }
                }
                ToolTip.text: modelData.tooltip
                ToolTip.visible: hovered
                onClicked: sidebar.launcher.activateQuickAction(modelData.key)
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: sidebar.VN.border }

        BusyIndicator {
            objectName: "sidebar-loading"
            Layout.alignment: Qt.AlignHCenter
            visible: sidebar.launcher.catalogueLoading
            running: visible
        }
        ColumnLayout {
            Layout.fillWidth: true
            visible: sidebar.launcher.catalogueError !== ""
            Text {
                objectName: "sidebar-error"
                Layout.fillWidth: true
                text: sidebar.launcher.catalogueError
                textFormat: Text.PlainText
                color: sidebar.VN.mutedOnCard
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            Button {
                text: "Reload"
                onClicked: sidebar.launcher.reloadCatalogue()
            }
        }
        ListView {
            objectName: "sidebar-menu"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: sidebar.launcher.catalogueRows
            delegate: Column {
                id: row
                required property bool heading
                required property string title
                required property string url
                width: ListView.view.width
                Text {
                    visible: row.heading
                    text: row.title
                    textFormat: Text.PlainText
                    color: sidebar.VN.ink
                    font.pixelSize: 14
                    font.weight: 600
                    topPadding: 8
                }
                ItemDelegate {
                    objectName: "home-sidebar-page-" + row.url
                    visible: !row.heading
                    width: parent.width
                    text: row.title
                    onClicked: sidebar.launcher.openSidebarPage(row.url)
                }
            }
        }
    }
}
