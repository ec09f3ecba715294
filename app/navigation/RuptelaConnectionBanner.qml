import QtQuick
import Vantorel.Navigation

// The tracker-link banner around every route; the tracker area fills it.
// For now it passes its content through unchanged.
ContentSlot {
}
