import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapControls

// The customer sites of the client shown: the switch that draws them, and one row per located
// site that moves the camera to it.
Column {
    id: content
    objectName: "map-sites-sheet"

    required property MapClientSheetsState sheets
    property color ink: "white"

    spacing: 8
    padding: 16

    Text {
        text: "Customers & sites"
        textFormat: Text.PlainText
        color: content.ink
        font.pixelSize: 18
        font.weight: Font.DemiBold
    }
    MapSheetSwitch {
        objectName: "map-sites-switch"
        text: "Show customer sites"
        checked: content.sheets.showSites
        onToggled: content.sheets.switchLayer("sites", checked)
        ink: content.ink
    }
    Text {
        visible: content.sheets.error !== ""
        width: content.width - 32
        text: content.sheets.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FF8A80"
    }
    Text {
        visible: content.sheets.sites.length === 0
        text: "No located customer sites in your scope."
        textFormat: Text.PlainText
        color: content.ink
    }
    Repeater {
        model: content.sheets.sites
        delegate: Item {
            id: row
            required property var modelData
            required property int index
            objectName: "map-site-" + index
            width: content.width - 32
            height: 52
            VNIcon {
                id: icon
                anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                name: "business"
                size: 22
                color: content.ink
            }
            Column {
                anchors { left: icon.right; leftMargin: 12; right: parent.right; verticalCenter: parent.verticalCenter }
                Text {
                    width: parent.width
                    text: row.modelData.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: content.ink
                }
                Text {
                    width: parent.width
                    text: row.modelData.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Qt.rgba(content.ink.r, content.ink.g, content.ink.b, 0.64)
                    font.pixelSize: 12
                }
            }
            TapHandler {
                enabled: row.modelData.tappable
                onTapped: content.sheets.fitSite(row.index)
            }
        }
    }
}
