import QtQuick
import Vantorel.Theme

// Puts its content into the app's glass theme, so that text, icons and buttons on a glass
// surface read the glass colours (white ink, white borders).
VNThemeScope {
    theme: VNTheme.VNTheme.glass
    glass: true
    blur: false
    wallpaperPainted: false
}
