import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.NativeHub

// The inbox's client filter: a search over the account's clients, "All clients" first, the
// clients page by page, and Cancel.
VNCard {
    id: dialog

    required property NativeNotificationClientPickerState picker
    property color accent: VN.accent

    objectName: "native-client-picker"
    Accessible.role: Accessible.Dialog
    Accessible.name: "Filter notifications"

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        Text {
            objectName: "native-client-picker-title"
            Layout.fillWidth: true
            text: "Filter notifications"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: dialog.VN.ink
            font.pixelSize: 22
            font.weight: Font.Normal
        }
        TextField {
            id: search
            objectName: "native-client-search"
            Layout.fillWidth: true
            placeholderText: "Search clients"
            placeholderTextColor: dialog.VN.mutedOnCard
            color: dialog.VN.ink
            maximumLength: 120
            leftPadding: 40
            implicitHeight: 44
            focus: true
            Accessible.name: "Search clients"
            text: dialog.picker.search
            onTextEdited: dialog.picker.search = text
            VNIcon {
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 20
                color: dialog.VN.muted
            }
        }
        ProgressBar {
            objectName: "native-client-progress"
            Layout.fillWidth: true
            visible: dialog.picker.loading || dialog.picker.loadingMore
            indeterminate: visible
            Accessible.name: "Loading clients"
        }
        ListView {
            id: list
            objectName: "native-client-list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            model: dialog.picker.clients

            header: ClientRow {
                objectName: "native-client-all"
                name: "All clients"
                chosen: dialog.picker.allSelected
                onClicked: dialog.picker.pickAll()
            }
            delegate: ClientRow {
                required property var modelData
                objectName: "native-client-" + modelData.id
                name: modelData.name
                chosen: modelData.selected
                onClicked: dialog.picker.pick(modelData.id)
            }
            footer: ColumnLayout {
                width: list.width
                spacing: 8
                Text {
                    objectName: "native-client-none"
                    visible: dialog.picker.showsNoMatches
                    Layout.fillWidth: true
                    Layout.margins: 12
                    text: "No matching clients."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: dialog.VN.muted
                    font.pixelSize: dialog.VN.body.pixelSize
                }
                NativeHubFailure {
                    objectName: "native-client-failure"
                    visible: dialog.picker.error !== ""
                    Layout.fillWidth: true
                    Layout.margins: 12
                    message: dialog.picker.error
                    ink: dialog.accent
                    onRetry: dialog.picker.retry()
                }
                VNTextButton {
                    objectName: "native-client-more"
                    visible: dialog.picker.hasMore
                    enabled: !dialog.picker.loadingMore
                    Layout.alignment: Qt.AlignHCenter
                    text: dialog.picker.loadingMore ? "Loading…" : "Load more clients"
                    outlined: true
                    ink: dialog.accent
                    onClicked: dialog.picker.loadMore()
                }
            }
        }
        VNTextButton {
            objectName: "native-client-cancel"
            Layout.alignment: Qt.AlignRight
            text: "Cancel"
            ink: dialog.accent
            onClicked: dialog.picker.cancel()
        }
    }

    component ClientRow: NativeHubTappable {
        id: row
        property string name
        property bool chosen: false
        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: 48
        Accessible.role: Accessible.RadioButton
        Accessible.name: name
        Accessible.checked: chosen
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 12
            Text {
                Layout.fillWidth: true
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: row.VN.ink
                font.pixelSize: row.VN.body.pixelSize
                font.weight: row.chosen ? Font.DemiBold : Font.Normal
            }
            VNIcon {
                objectName: row.objectName + "-check"
                visible: row.chosen
                name: "check"
                size: 22
                color: dialog.accent
            }
        }
    }
}
