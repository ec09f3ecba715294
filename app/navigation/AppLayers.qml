import QtQuick
import Vantorel.Navigation

// The app-wide layers around the whole navigator, from the outside in: update barrier, window
// chrome, tracker banner and current pre-start shell. Dialogs and pushed routes are inside too.
WindowsUpdateBarrier {
    default property alias content: innermost.content
    // The app root's tracker-link session, or none.
    property QtObject trackerLink: null
    // The current pre-start's strip (a view of the pre-start screens), and the root's View and
    // Sign out for it; none leaves the routes alone.
    property url prestartStrip
    property QtObject prestartActions: null
    // The tracker banner was tapped; the root decides what, if anything, opens.
    signal trackerTapped()

    data: [
        MacosWindowChrome {
            RuptelaConnectionBanner {
                session: trackerLink
                onTapped: trackerTapped()
                CurrentPrestartAppShell {
                    id: innermost
                    strip: prestartStrip
                    actions: prestartActions
                }
            }
        }
    ]
}
