import QtQuick
import Vantorel.Theme

// A block of a loading placeholder, in the field colour.
Rectangle {
    implicitHeight: 12
    radius: 6
    color: VN.field
}
