import QtQuick
import Vantorel.Theme
import Vantorel.AssetControl
import Vantorel.LiveMapCanvas

// Where the asset last reported, on a small map of its own with a pin on the position; a blank
// box while the map token is on its way, and the coordinates in text without a map.
Item {
    id: root

    required property AssetPageState asset
    property color colour: VN.accent
    readonly property real radius: 10
    readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software
    readonly property color quiet: root.asset.quietColour(VN.muted, VN.ink, VN.glass, VN.theme !== VNTheme.VNTheme.light)

    AssetControlLocationMapState {
        id: locator
        asset: root.asset
        shown: root.visible
        light: root.VN.theme === VNTheme.VNTheme.light
    }

    Item {
        id: frame
        objectName: "asset-control-location-map"
        anchors.fill: parent
        visible: locator.mode !== "fallback"
        // The map's corners are the card's: its layer drawn inside the rounded shape, by a
        // shader, or as a masked image where the scene graph draws in software.
        layer.enabled: locator.mode === "map"
        layer.effect: root.software ? paintedClip : shaderClip
        layer.textureMirroring: root.software ? ShaderEffectSource.NoMirroring : ShaderEffectSource.MirrorVertically

        Rectangle {
            objectName: "asset-control-location-blank"
            anchors.fill: parent
            visible: locator.mode === "blank"
            radius: root.radius
            color: root.VN.field
        }
        Loader {
            anchors.fill: parent
            active: locator.mode === "map"
            sourceComponent: Item {
                MapView {
                    id: map
                    objectName: "asset-control-location-view"
                    anchors.fill: parent
                    Component.onCompleted: locator.attach(map)
                }
                MapBasemap {
                    map: map
                    mapboxStyle: locator.style
                    tileToken: locator.tileToken
                    platformOrigin: locator.platformOrigin
                    applicationId: locator.applicationId
                }
                Item {
                    objectName: "asset-control-location-pin"
                    readonly property point at: {
                        map.cameraRevision
                        return map.project(locator.latitude, locator.longitude)
                    }
                    x: at.x - width / 2
                    y: at.y - height
                    width: 36
                    height: 36
                    // The glyph's own raised style is its shadow: no blur without effects.
                    VNIcon {
                        width: 36
                        height: 36
                        name: "location_on"
                        size: 36
                        color: root.colour
                        style: Text.Raised
                        styleColor: Qt.rgba(0, 0, 0, 0.38)
                    }
                }
                Rectangle {
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.rightMargin: 6
                    anchors.bottomMargin: 4
                    width: credit.implicitWidth + 8
                    height: credit.implicitHeight + 2
                    color: Qt.rgba(1, 1, 1, 0.7)
                    Text {
                        id: credit
                        objectName: "asset-control-location-credit"
                        anchors.centerIn: parent
                        text: "© Mapbox © OpenStreetMap"
                        textFormat: Text.PlainText
                        color: Qt.rgba(0, 0, 0, 0.87)
                        font.pixelSize: 9
                    }
                }
            }
        }
    }
    Component {
        id: paintedClip
        MapGlassClip {
            radius: root.radius
        }
    }
    Component {
        id: shaderClip
        ShaderEffect {
            property var source
            readonly property size size: Qt.size(width, height)
            readonly property real radius: root.radius
            fragmentShader: "qrc:/live_map/canvas/shaders/map_glass_clip.frag.qsb"
        }
    }

    Rectangle {
        objectName: "asset-control-location-fallback"
        anchors.fill: parent
        visible: locator.mode === "fallback"
        radius: root.radius
        // Glass's own field is too light under white text.
        color: root.VN.glass ? Qt.rgba(0, 0, 0, 0.25) : root.VN.field
        Column {
            anchors.centerIn: parent
            spacing: 6
            VNIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "map"
                size: 26
                color: root.quiet
            }
            Text {
                objectName: "asset-control-location-text"
                anchors.horizontalCenter: parent.horizontalCenter
                text: locator.fallbackText
                textFormat: Text.PlainText
                color: root.quiet
                font.pixelSize: root.VN.small.pixelSize
            }
        }
    }
}
