import QtQuick
import Vantorel.Navigation

// The window chrome around every route; the desktop area fills it.
// For now it passes its content through unchanged.
ContentSlot {
}
