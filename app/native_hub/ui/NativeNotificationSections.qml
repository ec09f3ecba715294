import QtQuick
import QtQuick.Layouts
import Vantorel.Theme

// The account's notifications beside its asset alerts (messages, service, inductions, issues):
// one expandable card per section that holds any, its first few rows, and its open button.
ColumnLayout {
    id: list

    // [{kind, title, actionLabel, count, previews: [{id, title, subtitle, status, occurredAt}]}]
    property var sections: []
    // A lone section starts open.
    property bool expandSingle: false
    property color accent: VN.accent
    // previewIndex -1 opens the section itself.
    signal open(string kind, int previewIndex)

    readonly property var shown: sections.filter(section => section.count > 0)

    spacing: 12

    function iconOf(kind) {
        switch (kind) {
        case "messages": return "chat_bubble_outline"
        case "service": return "build"
        case "inductions": return "school"
        case "issues": return "bug_report"
        default: return "notifications_none"
        }
    }
    function countText(count) {
        return count + " " + (count === 1 ? "item" : "items")
    }
    function compactDate(when) {
        return when ? when.toLocaleDateString(Qt.locale(), Locale.ShortFormat) : ""
    }

    Repeater {
        model: list.shown
        delegate: VNCard {
            id: card

            required property var modelData
            property bool expanded: list.expandSingle && list.shown.length === 1

            objectName: "native-notifications-" + modelData.kind
            Layout.fillWidth: true
            padding: 0
            implicitHeight: body.implicitHeight

            ColumnLayout {
                id: body
                width: parent.width
                spacing: 0

                // The tile's head: the kind's icon, the title and the count; it opens and closes.
                NativeHubTappable {
                    id: head
                    objectName: card.objectName + "-tile"
                    Layout.fillWidth: true
                    implicitHeight: Math.max(56, headText.implicitHeight + 20)
                    Accessible.role: Accessible.Button
                    Accessible.name: card.modelData.title + ", " + list.countText(card.modelData.count)
                                     + (card.expanded ? ", expanded" : ", collapsed")
                    onClicked: card.expanded = !card.expanded

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 12
                        spacing: 16
                        VNIcon { name: list.iconOf(card.modelData.kind); size: 24; color: card.VN.muted }
                        ColumnLayout {
                            id: headText
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                objectName: card.objectName + "-title"
                                Layout.fillWidth: true
                                text: card.modelData.title
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: card.VN.ink
                                font.pixelSize: card.VN.body.pixelSize
                                font.weight: Font.Medium
                            }
                            Text {
                                objectName: card.objectName + "-count"
                                Layout.fillWidth: true
                                text: list.countText(card.modelData.count)
                                textFormat: Text.PlainText
                                color: card.VN.muted
                                font.pixelSize: card.VN.small.pixelSize
                            }
                        }
                        VNIcon { name: card.expanded ? "expand_less" : "expand_more"; size: 24; color: card.VN.muted }
                    }
                }

                Repeater {
                    model: card.expanded ? card.modelData.previews : []
                    delegate: NativeHubTappable {
                        id: row

                        required property var modelData
                        required property int index

                        objectName: "native-notification-" + card.modelData.kind + "-" + modelData.id
                        Layout.fillWidth: true
                        implicitHeight: rowText.implicitHeight + 20
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.title
                        onClicked: list.open(card.modelData.kind, index)

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 12
                            spacing: 12
                            ColumnLayout {
                                id: rowText
                                Layout.fillWidth: true
                                spacing: 2
                                Text {
                                    objectName: row.objectName + "-title"
                                    Layout.fillWidth: true
                                    text: row.modelData.title
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    color: row.VN.ink
                                    font.pixelSize: row.VN.body.pixelSize
                                }
                                Text {
                                    objectName: row.objectName + "-subtitle"
                                    visible: row.modelData.subtitle !== ""
                                    Layout.fillWidth: true
                                    text: row.modelData.subtitle
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    color: row.VN.muted
                                    font.pixelSize: row.VN.small.pixelSize
                                }
                                Text {
                                    objectName: row.objectName + "-status"
                                    visible: row.modelData.status !== ""
                                    Layout.fillWidth: true
                                    text: row.modelData.status
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    color: card.modelData.kind === "inductions" ? row.VN.materialTheme.error : row.VN.muted
                                    font.pixelSize: row.VN.small.pixelSize
                                    font.weight: Font.DemiBold
                                }
                                Text {
                                    objectName: row.objectName + "-time"
                                    visible: !!row.modelData.occurredAt
                                    Layout.fillWidth: true
                                    text: list.compactDate(row.modelData.occurredAt)
                                    textFormat: Text.PlainText
                                    color: row.VN.muted
                                    font.pixelSize: row.VN.small.pixelSize
                                }
                            }
                            VNIcon { name: "chevron_right"; size: 24; color: row.VN.muted }
                        }
                    }
                }

                RowLayout {
                    visible: card.expanded
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 8
                    Layout.bottomMargin: 4
                    spacing: 8
                    Text {
                        id: showing
                        objectName: card.objectName + "-showing"
                        visible: card.modelData.previews.length < card.modelData.count
                        Layout.fillWidth: true
                        text: "Showing " + card.modelData.previews.length + " of " + card.modelData.count
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: card.VN.muted
                        font.pixelSize: card.VN.small.pixelSize
                    }
                    Item { Layout.fillWidth: true; visible: !showing.visible }
                    VNTextButton {
                        objectName: "native-notifications-open-" + card.modelData.kind
                        text: card.modelData.actionLabel
                        trailingIconName: "arrow_forward"
                        ink: list.accent
                        onClicked: list.open(card.modelData.kind, -1)
                    }
                }
            }
        }
    }
}
