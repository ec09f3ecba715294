import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// One change of the history: who and when, what it touched from what to what, and its files.
// Everything in it is the platform's text, drawn as plain text.
Rectangle {
    id: card

    required property string changeId
    required property string title
    required property string meta
    required property string source
    required property bool legacy
    required property bool truncated
    required property bool system
    required property var entries
    required property var files
    property color addedColour
    property color removedColour

    objectName: "asset-control-change-" + changeId
    implicitHeight: layout.implicitHeight + 24
    radius: 12
    color: "transparent"
    border.color: card.VN.border

    component Line: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: card.VN.ink
        font.pixelSize: card.VN.small.pixelSize
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 32
            implicitHeight: 32
            radius: 16
            color: card.VN.field
            VNIcon {
                anchors.centerIn: parent
                name: card.system ? "smart_toy" : "person"
                size: 18
                color: card.VN.muted
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Line {
                text: card.title
                font.pixelSize: card.VN.body.pixelSize
                font.weight: Font.DemiBold
            }
            Line { text: card.meta; color: card.VN.muted }
            Line { visible: card.source !== ""; text: card.source; color: card.VN.muted }
            Line { visible: card.legacy; text: "Legacy record"; color: card.VN.muted }
            Line {
                visible: card.truncated
                text: "Some details are omitted. Open web Changes for the full entry."
                color: card.VN.muted
            }
            Repeater {
                model: card.entries
                delegate: Rectangle {
                    id: entry
                    required property var modelData
                    Layout.fillWidth: true
                    implicitHeight: entryLayout.implicitHeight + 16
                    radius: 8
                    color: "transparent"
                    border.color: card.VN.border
                    ColumnLayout {
                        id: entryLayout
                        anchors.fill: parent
                        anchors.margins: 8
                        spacing: 2
                        Line { text: entry.modelData.label; font.weight: Font.DemiBold }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 6
                            Text {
                                text: "Before: " + entry.modelData.before
                                textFormat: Text.PlainText
                                color: card.VN.mutedOnCard
                                font.pixelSize: card.VN.small.pixelSize
                            }
                            VNIcon { name: "arrow_forward"; size: 14; color: card.VN.muted }
                            Text {
                                text: "After: " + entry.modelData.after
                                textFormat: Text.PlainText
                                color: card.addedColour
                                font.pixelSize: card.VN.small.pixelSize
                            }
                        }
                        Line {
                            visible: entry.modelData.added !== ""
                            text: "Added: " + entry.modelData.added
                            color: card.addedColour
                        }
                        Line {
                            visible: entry.modelData.removed !== ""
                            text: "Removed: " + entry.modelData.removed
                            color: card.removedColour
                        }
                    }
                }
            }
            Repeater {
                model: card.files
                delegate: RowLayout {
                    required property string modelData
                    Layout.fillWidth: true
                    spacing: 4
                    VNIcon { name: "attach_file"; size: 14; color: card.VN.muted }
                    Line { text: parent.modelData }
                }
            }
            Line {
                visible: card.files.length > 0
                text: "Open the full asset page to download attachments."
                color: card.VN.muted
            }
        }
    }
}
