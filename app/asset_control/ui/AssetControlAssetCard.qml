import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// One asset of the card list: tick box, picture in its status ring, title with the
// subscription pill, name, where it is, and its operating status, tracker and age.
Item {
    id: card

    required property AssetControlCollectionState state
    required property int index
    required property string assetId
    /// The item whose theme the card takes: a reused delegate does not follow the theme itself.
    required property Item look

    // Read for this card alone, again whenever the list's data moves.
    readonly property var asset: (card.state.revision, card.state.cardAt(card.index))
    readonly property bool selected: card.state.selectedId === card.assetId
    readonly property bool ticked: (card.state.tickRevision, card.state.isTicked(card.assetId))
    readonly property bool compact: card.state.compactCards
    readonly property bool dark: card.look.VN.theme !== VNTheme.VNTheme.light
    readonly property color pillColour: card.state.toneColour(card.asset.pillTone ?? "", card.look.VN.muted)
    // The selected card's tint takes a little of the texts' contrast on the light theme.
    readonly property color linkColour: card.selected && !card.dark ? Qt.darker(card.look.VN.accentText, 1.2)
                                                                    : card.look.VN.accentText
    readonly property color secondaryColour: card.selected && !card.dark ? Qt.darker(card.look.VN.mutedOnCard, 1.25)
                                                                         : card.look.VN.mutedOnCard
    readonly property color operationColour: card.state.toneColour(card.asset.operationTone ?? "", card.look.VN.muted)

    height: (compact ? 92 : 116) + 8

    // Only the first cards of a fresh list enter, each once (a reused card does not again).
    readonly property bool fresh: card.state.takeEntrance(card.assetId, card.index)

    AssetControlEntrance {
        anchors.fill: parent
        anchors.bottomMargin: 8
        index: card.fresh ? card.index : 11

        AssetControlHoverLift {
            width: parent.width
            height: parent.height

            Rectangle {
                id: surface
                objectName: "asset-control-card-" + card.assetId
                width: parent.width
                height: parent.height
                radius: 12
                clip: true
                color: card.look.VN.cardColour
                border.width: card.selected ? 1.5 : 1
                border.color: card.selected ? card.look.VN.brand : card.look.VN.border

                // The selection fades in as a tint, so a change of theme is not animated.
                Rectangle {
                    anchors.fill: parent
                    radius: parent.radius
                    color: Qt.rgba(card.look.VN.brand.r, card.look.VN.brand.g, card.look.VN.brand.b, 0.08)
                    opacity: card.selected ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: AssetControlMotion.ms(200) } }
                }

                Rectangle {
                    anchors.fill: parent
                    radius: parent.radius
                    color: Qt.rgba(card.look.VN.brand.r, card.look.VN.brand.g, card.look.VN.brand.b, 0.05)
                    visible: tapArea.containsMouse
                }

                MouseArea {
                    id: tapArea
                    objectName: "asset-control-asset-" + card.assetId
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.state.select(card.assetId)
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 12
                    anchors.topMargin: card.compact ? 6 : 10
                    anchors.bottomMargin: card.compact ? 6 : 10
                    spacing: 0

                    CheckBox {
                        objectName: "asset-control-tick-" + card.assetId
                        Layout.alignment: Qt.AlignTop
                        Layout.preferredWidth: 32
                        Layout.preferredHeight: 32
                        padding: 0
                        scale: 0.8
                        checked: card.ticked
                        Accessible.name: "Select " + (card.asset.title ?? "")
                        onToggled: card.state.setTicked(card.assetId, checked)
                    }
                    Item { Layout.preferredWidth: 6 }

                    Rectangle {
                        objectName: card.asset.ring ? "asset-control-status-ring-" + card.assetId : ""
                        visible: !card.compact
                        Layout.alignment: Qt.AlignTop
                        Layout.preferredWidth: 52
                        Layout.preferredHeight: 52
                        radius: 12
                        color: card.look.VN.field
                        border.width: card.asset.ring ? 2.5 : 0
                        border.color: card.asset.ring ? card.state.toneColour(card.asset.ring, card.look.VN.muted) : "transparent"
                        VNIcon {
                            anchors.centerIn: parent
                            name: "local_shipping"
                            size: 26
                            color: card.look.VN.ink
                        }
                    }
                    Item { visible: !card.compact; Layout.preferredWidth: 12 }

                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        spacing: 0

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            Text {
                                objectName: "asset-control-card-title"
                                Layout.fillWidth: true
                                text: card.asset.title ?? ""
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: card.linkColour
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                            }
                            Rectangle {
                                Layout.maximumWidth: 160
                                implicitWidth: pillText.implicitWidth + 16
                                implicitHeight: pillText.implicitHeight + 4
                                radius: 20
                                color: Qt.rgba(card.pillColour.r, card.pillColour.g, card.pillColour.b, 0.12)
                                Text {
                                    id: pillText
                                    objectName: "asset-control-status-pill"
                                    anchors.fill: parent
                                    anchors.leftMargin: 8
                                    anchors.rightMargin: 8
                                    verticalAlignment: Text.AlignVCenter
                                    text: card.asset.statusLabel ?? ""
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    color: card.state.readable(card.pillColour, card.look.VN.glass, card.dark)
                                    font.pixelSize: 11
                                    font.weight: 600
                                }
                            }
                        }
                        Text {
                            objectName: "asset-control-card-name"
                            Layout.fillWidth: true
                            Layout.topMargin: 2
                            visible: text !== ""
                            text: card.asset.name ?? ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: card.look.VN.ink
                            font.pixelSize: 13
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.topMargin: 4
                            spacing: 3
                            VNIcon { name: "place"; size: 13; color: card.look.VN.muted }
                            Text {
                                objectName: "asset-control-card-location"
                                Layout.fillWidth: true
                                text: card.asset.location ?? ""
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: card.secondaryColour
                                font.pixelSize: 12
                            }
                        }
                        // Placed by hand rather than by a layout, which keeps a text it does
                        // not fill at its whole width and would push the row past the card's
                        // edge: the status whole, the age whole where it fits (else shortened),
                        // and the tracker in what is left.
                        Item {
                            id: statusLine
                            Layout.fillWidth: true
                            Layout.topMargin: card.compact ? 4 : 7
                            implicitHeight: Math.max(operationRow.implicitHeight, ageText.implicitHeight)
                            Row {
                                id: operationRow
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.min(implicitWidth, statusLine.width)
                                clip: true
                                spacing: 6
                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 7
                                    height: 7
                                    radius: 3.5
                                    color: card.operationColour
                                }
                                Text {
                                    objectName: "asset-control-card-operation"
                                    text: card.asset.operation ?? ""
                                    textFormat: Text.PlainText
                                    color: card.state.readable(card.operationColour, card.look.VN.glass, card.dark)
                                    font.pixelSize: 12
                                }
                            }
                            Text {
                                id: ageText
                                objectName: "asset-control-card-age"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.max(0, Math.min(implicitWidth, statusLine.width - operationRow.width - 12))
                                visible: text !== "" && width > 0
                                text: card.asset.age ?? ""
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: card.secondaryColour
                                font.pixelSize: 11
                            }
                            Row {
                                readonly property real room: statusLine.width - operationRow.width - 12
                                    - (ageText.visible ? ageText.width + 12 : 0)
                                // A tracker with no room for its first letters is left out.
                                visible: (card.asset.tracker ?? "") !== "" && room >= 40
                                x: operationRow.width + 12
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.max(0, room)
                                clip: true
                                spacing: 4
                                VNIcon { anchors.verticalCenter: parent.verticalCenter; name: "sensors"; size: 13; color: card.look.VN.muted }
                                Text {
                                    objectName: "asset-control-card-tracker"
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Math.max(0, parent.width - 17)
                                    text: card.asset.tracker ?? ""
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    color: card.secondaryColour
                                    font.pixelSize: 12
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
