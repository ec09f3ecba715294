import QtQuick
import Vantorel.Navigation
import Vantorel.Theme
import Vantorel.LiveMapCanvas

// A rounded glass surface: a soft shadow, a blur of what lies behind (the theme's backdrop) under
// a translucent fill, and the content clipped to the surface's rounded shape. The reduced look
// (the host or the platform asks for less transparency or more contrast) is opaque, with a wider
// border and no blur. `plain` shows the content as it is, for a panel inside another glass container.
Item {
    id: surface

    property real radius: 16
    property bool plain: false
    property bool dark: true
    property bool capsule: false
    default property alias content: slot.data

    readonly property bool reduced: MapGlass.reduced
    readonly property var look: MapGlass.look(dark, reduced)
    readonly property var shadow: MapGlass.shadow(dark, capsule)
    readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software

    implicitWidth: slot.implicitWidth
    implicitHeight: slot.implicitHeight

    VNBoxShadow {
        objectName: "map-glass-shadow"
        anchors.fill: parent
        // Painted inside its own box: grown by the blur's reach, or the surface hides it.
        anchors.margins: -spread
        visible: !surface.plain
        radius: surface.radius
        color: surface.shadow.colour
        offsetY: surface.shadow.offsetY
        blurRadius: surface.shadow.blurRadius
    }
    Item {
        objectName: "map-glass-fallback"
        anchors.fill: parent
        visible: !surface.plain

        VNBackdropBlur {
            objectName: "map-glass-blur"
            anchors.fill: parent
            visible: active
            active: !surface.plain && surface.look.blurSigma > 0 && surface.VN.backdrop !== null
            backdrop: surface.VN.backdrop
            sigma: surface.look.blurSigma
            topRadius: surface.radius
            bottomRadius: surface.radius
        }
        Rectangle {
            objectName: "map-glass-fill"
            anchors.fill: parent
            radius: surface.radius
            color: surface.look.fill
        }
        MapGlassGradient {
            objectName: "map-glass-gradient"
            anchors.fill: parent
            radius: surface.radius
            visible: surface.look.gradientStart !== undefined
            startColor: surface.look.gradientStart ?? "transparent"
            endColor: surface.look.gradientEnd ?? "transparent"
        }
        Rectangle {
            objectName: "map-glass-border"
            anchors.fill: parent
            radius: surface.radius
            color: "transparent"
            border.color: surface.look.border
            border.width: surface.look.borderWidth
        }
    }
    ContentSlot {
        id: slot
        objectName: "map-glass-content"
        anchors.fill: parent
        clip: !surface.plain
        // The content goes through a layer drawn inside the rounded shape: a mask shader on
        // the GPU, a masked image where the scene graph draws in software (no shaders there).
        layer.enabled: !surface.plain
        layer.effect: surface.software ? paintedClip : shaderClip
        // Flipped for texture coordinates on the GPU; painted as it is in software.
        layer.textureMirroring: surface.software ? ShaderEffectSource.NoMirroring : ShaderEffectSource.MirrorVertically
    }
    Component {
        id: paintedClip
        MapGlassClip {
            objectName: "map-glass-clip"
            radius: surface.radius
        }
    }
    Component {
        id: shaderClip
        ShaderEffect {
            objectName: "map-glass-clip"
            property var source
            readonly property size size: Qt.size(width, height)
            readonly property real radius: surface.radius
            fragmentShader: "qrc:/live_map/canvas/shaders/map_glass_clip.frag.qsb"
        }
    }
}
