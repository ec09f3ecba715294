import QtQuick
import Vantorel.Navigation

// The current pre-start's strip around every route: above the navigator, or below it when the
// app draws its own window chrome. The strip's view comes from the pre-start screens (the root
// hands its address in); it says itself whether it is shown, and it takes no room while not.
// Without a strip the content passes through unchanged.
Item {
    id: shell

    default property alias content: slot.data
    // The strip's view, or none.
    property url strip
    // The root's View and Sign out, for the strip.
    property QtObject actions: null
    property bool customChrome: MacosChrome.metrics.enabled
    readonly property bool stripShown: stripLoader.item !== null && stripLoader.item.shown === true
    readonly property real stripHeight: stripShown ? stripLoader.item.height : 0

    implicitWidth: slot.implicitWidth
    implicitHeight: slot.implicitHeight + stripHeight

    ContentSlot {
        id: slot
        objectName: "current-prestart-shell-content"
        y: shell.customChrome ? 0 : shell.stripHeight
        width: shell.width
        height: Math.max(0, shell.height - shell.stripHeight)
    }
    Loader {
        id: stripLoader
        objectName: "current-prestart-shell-strip"
        active: shell.strip.toString() !== ""
        source: shell.strip
        width: shell.width
        height: shell.stripHeight
        y: shell.customChrome ? shell.height - shell.stripHeight : 0
        onLoaded: {
            item.actions = Qt.binding(() => shell.actions)
            item.availableHeight = Qt.binding(() => shell.height)
            item.width = Qt.binding(() => shell.width)
        }
    }
}
