import QtQuick
import Vantorel.Theme

// The route of a modal dialog: a theme host that may lay the wallpaper, with the caller's
// dialog content centred in it.
VNThemeHost {
    id: dialogHost

    property Component contentComponent

    wallpaper: true

    Item {
        Loader {
            id: dialog
            objectName: "vn-dialog-content"
            anchors.centerIn: parent
            width: Math.min(implicitWidth > 0 ? implicitWidth : 320, parent.width - 80)
            sourceComponent: dialogHost.contentComponent
        }
        MouseArea {
            z: -1
            anchors.fill: dialog
        }
    }
}
