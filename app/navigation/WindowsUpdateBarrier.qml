import QtQuick
import Vantorel.Navigation

// The update barrier around every route; the update area fills it.
// For now it passes its content through unchanged.
ContentSlot {
}
