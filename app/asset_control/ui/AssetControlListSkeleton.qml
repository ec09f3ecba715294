import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// Three placeholder cards standing in for the asset list while it loads; `pulse` off leaves the
// breathing to a larger placeholder around it.
Item {
    id: skeleton

    property bool pulse: true
    property bool compactCards: false

    objectName: skeleton.pulse ? "asset-control-loading-list" : ""
    clip: true

    AssetControlPulse {
        anchors.fill: parent
        active: skeleton.pulse
        Column {
            id: cards
            x: 10
            y: 10
            width: skeleton.width - 22
            spacing: 8
            Repeater {
                model: 3
                delegate: Rectangle {
                    id: card
                    required property int index
                    readonly property bool odd: card.index % 2 === 1
                    width: cards.width
                    height: row.implicitHeight + 24
                    radius: 12
                    color: card.VN.cardColour
                    border.width: 1
                    border.color: card.VN.border
                    RowLayout {
                        id: row
                        x: 12
                        y: 12
                        width: card.width - 24
                        spacing: 0
                        AssetControlBone {
                            Layout.preferredWidth: 16
                            Layout.preferredHeight: 16
                            Layout.alignment: Qt.AlignTop
                            Layout.rightMargin: 14
                            radius: 4
                        }
                        AssetControlBone {
                            objectName: "asset-control-loading-picture"
                            visible: !skeleton.compactCards
                            Layout.preferredWidth: 52
                            Layout.preferredHeight: 52
                            Layout.rightMargin: 12
                            radius: 12
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            RowLayout {
                                spacing: 12
                                Item {
                                    Layout.fillWidth: true
                                    implicitHeight: 18
                                    AssetControlBone {
                                        width: parent.width * (card.odd ? 0.45 : 0.35)
                                        height: 12
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                                AssetControlBone {
                                    Layout.preferredWidth: 54
                                    Layout.preferredHeight: 18
                                    radius: 20
                                }
                            }
                            // Each line sizes itself from its own slot, never from the column
                            // it is laid out in.
                            Item {
                                Layout.fillWidth: true
                                implicitHeight: 10
                                AssetControlBone {
                                    width: parent.width * (card.odd ? 0.5 : 0.6)
                                    height: 10
                                }
                            }
                            Item {
                                Layout.fillWidth: true
                                implicitHeight: 10
                                AssetControlBone {
                                    width: parent.width * 0.4
                                    height: 10
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
