import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapCanvas

// Go to a place: an address or a decimal latitude, longitude; the matches are listed and a
// tap on one closes the sheet with it. Everything it shows is the sheet state's, as plain text.
Column {
    id: content
    objectName: "map-place-search-sheet"

    required property QtObject sheet
    property color ink: "white"

    spacing: 12
    leftPadding: 20
    rightPadding: 20
    topPadding: 16
    bottomPadding: 16

    readonly property real innerWidth: width - leftPadding - rightPadding

    Item {
        width: content.innerWidth
        height: 40
        Text {
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            text: "Go to a place"
            textFormat: Text.PlainText
            color: content.ink
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        ToolButton {
            objectName: "map-place-close"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            Accessible.name: "Close"
            contentItem: VNIcon { name: "close"; size: 22; color: content.ink }
            onClicked: content.sheet.close()
            MapPlainToolTip { text: "Close"; shown: parent.hovered }
        }
    }
    Text {
        width: content.innerWidth
        text: "Enter an address or decimal latitude, longitude. The pin is temporary."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Qt.rgba(content.ink.r, content.ink.g, content.ink.b, 0.72)
        font.pixelSize: 13
    }
    MapGlassField {
        id: query
        objectName: "map-place-query"
        ink: content.ink
        width: content.innerWidth
        placeholderText: "-33.8688, 151.2093"
        Accessible.name: "Address or coordinates"
        text: content.sheet.query
        focus: true
        onTextEdited: content.sheet.query = text
        onAccepted: content.sheet.submit()
        Component.onCompleted: forceActiveFocus()
    }
    // Filled in the brand's accent, with the label colour that reads on it, as the app's own
    // buttons; the toolkit's default would follow whatever palette the account's theme set.
    Button {
        id: find
        objectName: "map-place-find"
        enabled: !content.sheet.busy
        leftPadding: 16
        rightPadding: 18
        topPadding: 10
        bottomPadding: 10
        VNButtonStyle {
            id: findStyle
            context: find.VN.context
            fill: find.VN.brandAccent
            enabled: find.enabled
        }
        background: Rectangle {
            implicitHeight: 44
            radius: 12
            color: findStyle.background
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: findStyle.label
                opacity: find.down ? 0.16 : (find.hovered ? 0.08 : 0)
            }
        }
        contentItem: Row {
            spacing: 8
            VNIcon { name: "search"; size: 18; color: findStyle.label; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: content.sheet.submitLabel
                textFormat: Text.PlainText
                color: findStyle.label
                font.pixelSize: 15
                font.weight: Font.DemiBold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        onClicked: content.sheet.submit()
    }
    Text {
        objectName: "map-place-message"
        visible: content.sheet.message !== ""
        width: content.innerWidth
        text: content.sheet.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: content.ink
    }
    Repeater {
        model: content.sheet.results
        delegate: ItemDelegate {
            id: row
            required property var modelData
            required property int index
            objectName: "map-place-result-" + index
            width: content.innerWidth
            height: 56
            // Its own faint fill on the glass: the toolkit's row would take the light theme's
            // white and hide the white text.
            background: Rectangle {
                radius: 10
                color: Qt.rgba(content.ink.r, content.ink.g, content.ink.b, row.down ? 0.18 : (row.hovered ? 0.12 : 0.06))
            }
            contentItem: Item {
                VNIcon {
                    id: pin
                    anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                    name: "location_on"
                    size: 22
                    color: content.ink
                }
                Column {
                    anchors { left: pin.right; leftMargin: 12; right: parent.right; verticalCenter: parent.verticalCenter }
                    Text {
                        width: parent.width
                        text: row.modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: content.ink
                    }
                    Text {
                        width: parent.width
                        text: row.modelData.subtitle
                        textFormat: Text.PlainText
                        color: Qt.rgba(content.ink.r, content.ink.g, content.ink.b, 0.72)
                        font.pixelSize: 12
                    }
                }
            }
            onClicked: content.sheet.choose(index)
        }
    }
    Text {
        text: "Address search © Mapbox"
        textFormat: Text.PlainText
        color: Qt.rgba(content.ink.r, content.ink.g, content.ink.b, 0.6)
        font.pixelSize: 11
    }
}
