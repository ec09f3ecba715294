import QtQuick
import Vantorel.Navigation
import Vantorel.Theme

// The route of a modal bottom sheet: a theme host that never lays the wallpaper (frosted
// surfaces blur the route beneath), and the sheet surface at the bottom with its drag handle.
VNThemeHost {
    id: sheetHost

    property Component contentComponent
    property Component actionsComponent

    wallpaper: false
    fallbackBackdrop: Navigation.below

    Item {
        id: area

        // Sheets take at most this share of the height unless their content needs less.
        readonly property real maxHeight: height * 9 / 16

        VNFrost {
            id: frost
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.min(column.implicitHeight, area.maxHeight)
            topRadius: 28
            bottomRadius: 0

            Item {
                objectName: "vn-sheet-surface"
                clip: true

                // Colours come from inside the host's scope, not from the host item itself.
                Rectangle {
                    objectName: "vn-sheet-fill"
                    anchors.fill: parent
                    anchors.bottomMargin: -28
                    radius: 28
                    color: VN.cardColour
                    Behavior on color { ColorAnimation { duration: 200 } }
                }
                Column {
                    id: column
                    width: parent.width
                    Item {
                        width: parent.width
                        height: 4 + 32
                        Accessible.ignored: true
                        Rectangle {
                            objectName: "vn-sheet-drag-handle"
                            anchors.centerIn: parent
                            width: 32
                            height: 4
                            radius: 2
                            color: VN.muted
                        }
                    }
                    PinnedActionsSheet {
                        id: body
                        objectName: "vn-pinned-actions-sheet"
                        width: parent.width
                        height: Math.min(implicitHeight, availableHeight)
                        availableHeight: area.maxHeight - 36
                        contentComponent: sheetHost.contentComponent
                        actionsComponent: sheetHost.actionsComponent
                    }
                }
            }
        }
        // Taps on the sheet stay on the sheet; the barrier around it closes it.
        MouseArea {
            z: -1
            anchors.fill: frost
        }
    }
}
