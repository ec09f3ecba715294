import QtQuick
import Vantorel.Navigation
import Vantorel.Theme

// A frosted surface: with glass rendered and blur allowed, its content is clipped to its
// bounds over a blur (sigma 20) of what lies behind it; otherwise the content unchanged.
Item {
    id: frost

    property real radius: 0
    property real topRadius: radius
    property real bottomRadius: radius
    default property alias content: slot.data

    implicitWidth: slot.implicitWidth
    implicitHeight: slot.implicitHeight
    clip: VN.frosted

    VNBackdropBlur {
        objectName: "vn-frost-blur"
        anchors.fill: parent
        visible: active
        active: frost.VN.frosted && frost.VN.backdrop !== null
        backdrop: frost.VN.backdrop
        sigma: 20
        topRadius: frost.topRadius
        bottomRadius: frost.bottomRadius
    }
    ContentSlot {
        id: slot
        anchors.fill: parent
    }
}
