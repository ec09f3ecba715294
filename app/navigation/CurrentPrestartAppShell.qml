import QtQuick
import Vantorel.Navigation

// The current pre-start banner around every route; the pre-start area fills it.
// For now it passes its content through unchanged.
ContentSlot {
}
