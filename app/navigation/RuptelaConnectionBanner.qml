import QtQuick
import QtQuick.Layouts
import Vantorel.Navigation
import Vantorel.Theme

// The tracker-link strip over the whole app while a tracker is the selected target: the
// tracker's asset and the link's state; a tap asks for the tracker page. Without a target the
// content passes through unchanged.
Item {
    id: banner

    // The app root's tracker session (bannerVisible, assetName, stateText, connected), or none.
    property QtObject session: null
    readonly property bool shown: banner.session !== null && banner.session.bannerVisible
    default property alias content: slot.data
    signal tapped()

    implicitWidth: slot.implicitWidth
    implicitHeight: slot.implicitHeight + (banner.shown ? strip.height : 0)

    Rectangle {
        id: strip
        objectName: "ruptela-session-banner"
        visible: banner.shown
        width: banner.width
        height: banner.shown ? 56 : 0
        color: banner.VN.surface
        Accessible.role: Accessible.Button
        Accessible.name: banner.shown ? banner.session.assetName + ", " + banner.session.stateText : ""

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 12
            spacing: 12
            VNIcon {
                name: banner.shown && banner.session.connected ? "bluetooth_connected" : "bluetooth"
                size: 22
                color: banner.shown && banner.session.connected ? "#2e7d32" : banner.VN.muted
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: banner.shown ? banner.session.assetName : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: banner.VN.body.pixelSize
                    font.weight: Font.DemiBold
                    color: banner.VN.ink
                }
                Text {
                    Layout.fillWidth: true
                    text: banner.shown ? banner.session.stateText : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: banner.VN.small.pixelSize
                    color: banner.VN.muted
                }
            }
            VNIcon { name: "chevron_right"; size: 22; color: banner.VN.muted }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: banner.tapped()
        }
    }
    ContentSlot {
        id: slot
        y: strip.height
        width: banner.width
        height: banner.height - strip.height
    }
}
