import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapCanvas
import Vantorel.LiveMapControls

// The saved map views: save the map as it is under a name, then open, rename or delete a saved
// view. Everything it shows is the sheet state's; platform and stored text is plain text.
Column {
    id: content
    objectName: "map-saved-views-sheet"

    required property MapSavedViewsSheetState sheet
    property color ink: "white"
    readonly property bool idle: !sheet.busy && sheet.loaded

    signal closeRequested()

    spacing: 12
    padding: 16

    Item {
        width: content.width - 32
        height: 40
        Text {
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            text: "Saved map views"
            textFormat: Text.PlainText
            color: content.ink
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        MapToolbarButton {
            objectName: "map-saved-views-close"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            size: 40
            iconSize: 22
            icon: "close"
            tooltip: "Close saved map views"
            foreground: content.ink
            onActivated: content.closeRequested()
        }
    }
    Text {
        width: content.width - 32
        text: "Your last map settings are remembered automatically. Save named views to quickly return to a location and its filters."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Qt.rgba(content.ink.r, content.ink.g, content.ink.b, 0.72)
        font.pixelSize: 13
    }
    MapGlassField {
        objectName: "map-view-name"
        width: content.width - 32
        placeholderText: "Sydney fleet"
        maximumLength: 100
        enabled: content.idle
        text: content.sheet.name
        Accessible.name: "View name"
        onTextEdited: content.sheet.name = text
        onAccepted: if (content.idle) content.sheet.save()
    }
    Text {
        objectName: "map-view-name-error"
        visible: content.sheet.nameError !== ""
        text: content.sheet.nameError
        textFormat: Text.PlainText
        color: "#FF8A80"
        font.pixelSize: 12
    }
    Button {
        objectName: "map-view-save"
        text: "Save current view"
        enabled: content.idle
        onClicked: content.sheet.save()
    }
    ProgressBar {
        visible: content.sheet.busy
        width: content.width - 32
        indeterminate: true
        Accessible.name: "Updating saved map views"
    }
    Text {
        objectName: "map-saved-views-error"
        visible: content.sheet.error !== ""
        width: content.width - 32
        text: content.sheet.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FF8A80"
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    Button {
        objectName: "map-saved-views-retry"
        visible: content.sheet.error !== "" && !content.sheet.loaded
        enabled: !content.sheet.busy
        text: "Retry"
        onClicked: content.sheet.load()
    }
    Text {
        visible: content.sheet.loaded && content.sheet.views.length === 0
        text: "No saved map views yet."
        textFormat: Text.PlainText
        color: content.ink
    }
    Repeater {
        model: content.sheet.views
        delegate: Rectangle {
            id: card
            required property var modelData
            objectName: "map-saved-view-" + modelData.id
            width: content.width - 32
            height: cardColumn.implicitHeight + 24
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.08)
            Column {
                id: cardColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                spacing: 4
                Text {
                    width: parent.width
                    text: card.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: content.ink
                    font.weight: Font.DemiBold
                }
                Text {
                    width: parent.width
                    text: card.modelData.description
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Qt.rgba(content.ink.r, content.ink.g, content.ink.b, 0.8)
                    font.pixelSize: 12
                }
                Row {
                    spacing: 8
                    Button {
                        objectName: "map-saved-view-open-" + card.modelData.id
                        text: "Open"
                        enabled: !content.sheet.busy
                        onClicked: content.sheet.open(card.modelData.id)
                    }
                    Button {
                        objectName: "map-saved-view-rename-" + card.modelData.id
                        text: "Rename"
                        enabled: !content.sheet.busy
                        onClicked: renameDialog.ask(card.modelData.id, card.modelData.name)
                    }
                    Button {
                        objectName: "map-saved-view-delete-" + card.modelData.id
                        text: "Delete"
                        enabled: !content.sheet.busy
                        onClicked: deleteDialog.ask(card.modelData.id, card.modelData.name)
                    }
                }
            }
        }
    }

    Dialog {
        id: renameDialog
        objectName: "map-rename-view-dialog"
        property string viewId: ""
        function ask(id, name) { viewId = id; renameField.text = name; open(); renameField.forceActiveFocus() }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: "Rename map view"
        standardButtons: Dialog.Cancel | Dialog.Save
        contentItem: TextField {
            id: renameField
            objectName: "map-rename-view-name"
            implicitWidth: 400
            maximumLength: 100
            Accessible.name: "View name"
            onAccepted: renameDialog.accept()
        }
        onAccepted: content.sheet.rename(viewId, renameField.text)
    }
    Dialog {
        id: deleteDialog
        objectName: "map-delete-view-dialog"
        property string viewId: ""
        property string viewName: ""
        function ask(id, name) { viewId = id; viewName = name; open() }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: "Delete saved map view?"
        width: 360
        contentItem: Text {
            wrapMode: Text.Wrap
            text: "Delete “" + VN.isolated(deleteDialog.viewName) + "”?"
            textFormat: Text.PlainText
        }
        footer: DialogButtonBox {
            Button { text: "Cancel"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button { text: "Delete"; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: content.sheet.remove(viewId)
    }
}
