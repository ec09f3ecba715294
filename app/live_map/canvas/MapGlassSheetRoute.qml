import QtQuick
import Vantorel.Navigation
import Vantorel.Theme
import Vantorel.LiveMapCanvas

// The route of a glass bottom sheet: dark glass (radius 26) at the bottom with its grab handle,
// the content scrolling in the space it needs and the actions, when there are any, pinned below.
MapGlassTheme {
    id: sheetHost

    property Component contentComponent
    property Component actionsComponent
    // 0: the default limit of 9/16 of the height.
    property real maxHeightFraction: 0

    backdrop: Navigation.below

    Item {
        id: area

        readonly property real maxHeight: height * (sheetHost.maxHeightFraction > 0 ? sheetHost.maxHeightFraction : 9 / 16)

        MapGlassSurface {
            id: surface
            objectName: "map-glass-sheet"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.min(column.implicitHeight, area.maxHeight)
            radius: 26
            dark: true

            Column {
                id: column
                width: parent.width
                Item {
                    width: parent.width
                    height: 12 + 4 + 12
                    Accessible.ignored: true
                    Rectangle {
                        objectName: "map-glass-sheet-handle"
                        anchors.centerIn: parent
                        width: 36
                        height: 4
                        radius: 3
                        color: Qt.rgba(1, 1, 1, 0.45)
                    }
                }
                PinnedActionsSheet {
                    objectName: "map-glass-sheet-body"
                    width: parent.width
                    height: Math.min(implicitHeight, availableHeight)
                    availableHeight: area.maxHeight - 28
                    contentComponent: sheetHost.contentComponent
                    actionsComponent: sheetHost.actionsComponent
                }
            }
        }
        // Taps on the sheet stay on the sheet; the barrier around it closes it.
        MouseArea {
            z: -1
            anchors.fill: surface
        }
    }
}
