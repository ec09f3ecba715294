import QtQuick
import Vantorel.Navigation

// The app-wide layers around the whole navigator, from the outside in: update barrier, window
// chrome, tracker banner and current pre-start shell. Dialogs and pushed routes are inside too.
WindowsUpdateBarrier {
    default property alias content: innermost.data
    // The app root's tracker-link session, or none.
    property QtObject trackerLink: null
    // The tracker banner was tapped; the root decides what, if anything, opens.
    signal trackerTapped()

    data: [
        MacosWindowChrome {
            RuptelaConnectionBanner {
                session: trackerLink
                onTapped: trackerTapped()
                CurrentPrestartAppShell {
                    id: innermost
                }
            }
        }
    ]
}
