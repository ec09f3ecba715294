import QtQuick
import Vantorel.Navigation

// The app-wide layers around the whole navigator, from the outside in: update barrier, window
// chrome, tracker banner and current pre-start shell. Dialogs and pushed routes are inside too.
WindowsUpdateBarrier {
    default property alias content: innermost.data

    data: [
        MacosWindowChrome {
            RuptelaConnectionBanner {
                CurrentPrestartAppShell {
                    id: innermost
                }
            }
        }
    ]
}
