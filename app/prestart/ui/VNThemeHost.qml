import QtQuick
import Vantorel.Navigation
import Vantorel.Theme

// Themes a screen: the toolkit palette and a VNThemeScope for everything inside, and in glass
// mode (when this host may and no enclosing scope did) the platform's wallpaper behind it.
// The content stays the same item when the wallpaper layer comes and goes, so it keeps its
// state. Every pointer-down inside is reported as activity, without taking the event.
VNThemeHostItem {
    id: host

    default property alias content: scope.data

    implicitWidth: scope.implicitWidth
    implicitHeight: scope.implicitHeight
    wallpaperLayer: wallpaperLoader.item

    data: [
        Loader {
            id: wallpaperLoader
            anchors.fill: parent
            active: host.laysWallpaper
            sourceComponent: Item {
                objectName: "vn-wallpaper"
                Image {
                    anchors.fill: parent
                    source: host.wallpaperUrl
                    fillMode: Image.PreserveAspectCrop
                    cache: false
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0; color: "#33000000" }
                        GradientStop { position: 1; color: "#4D000000" }
                    }
                }
            }
        },
        VNThemeScope {
            id: scope
            objectName: "vn-themed-content"
            anchors.fill: parent
            theme: host.theme
            glass: host.glassRenderable
            blur: true
            wallpaperPainted: host.wallpaperPainted
            backdrop: host.backdrop

            palette.window: host.material.background
            palette.windowText: host.material.onSurface
            palette.base: host.material.surface
            palette.alternateBase: host.material.surface
            palette.text: host.material.onSurface
            palette.button: host.material.primary
            palette.buttonText: host.material.onPrimary
            palette.highlight: host.material.primary
            palette.highlightedText: host.material.onPrimary
            palette.brightText: host.material.onError
            palette.link: host.material.secondary
            palette.mid: host.material.divider
            palette.dark: host.material.divider
        }
    ]
}
