import QtQuick
import Vantorel.Theme
import Vantorel.LiveMapHistory

// Every history view down the wide workspace's left edge, the current one filled. A tap reports
// its view, the current one included; the rail keeps no choice of its own.
Rectangle {
    id: rail

    required property var views
    required property string current
    signal chosen(string name)

    objectName: "history-analysis-rail"
    color: "#1AFFFFFF"

    Rectangle {
        anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
        width: 1
        color: "#33FFFFFF"
    }

    Column {
        anchors { fill: parent; margins: 8; rightMargin: 9 }
        spacing: 4

        Repeater {
            model: rail.views

            Rectangle {
                id: entry

                required property var modelData
                readonly property bool current: modelData.name === rail.current

                objectName: "history-tab-" + modelData.name
                width: parent.width
                height: 40
                radius: 8
                color: current ? rail.VN.accent : "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label
                Accessible.checkable: true
                Accessible.checked: current
                Accessible.onPressAction: rail.chosen(modelData.name)

                Row {
                    anchors { fill: parent; leftMargin: 8; rightMargin: 6 }
                    spacing: 8

                    VNIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: entry.modelData.icon
                        size: 20
                        color: entry.current ? rail.VN.onColour(rail.VN.accent) : "#B3FFFFFF"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 28
                        text: entry.modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        // The rail's width is fixed: a long label ("Driver behaviour") shrinks a
                        // little before it would be cut.
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 11
                        color: entry.current ? rail.VN.onColour(rail.VN.accent) : "white"
                        font.pixelSize: 14
                        font.weight: entry.current ? Font.DemiBold : Font.Normal
                    }
                }
                TapHandler {
                    onTapped: rail.chosen(entry.modelData.name)
                }
            }
        }
    }
}
