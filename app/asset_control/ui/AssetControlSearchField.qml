import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The asset search: every change goes to the workspace, which waits for typing to pause before
// it reloads the list.
TextField {
    id: field

    required property AssetControlTabItem tab
    required property AssetControlToolbarState toolbar

    objectName: "asset-control-search"
    implicitWidth: 320
    placeholderText: "Search reference, name, serial or category"
    maximumLength: 120
    font.pixelSize: 14
    color: field.VN.ink
    placeholderTextColor: field.VN.glass ? field.VN.ink : Qt.alpha(field.VN.ink, 0.7)
    leftPadding: 36
    rightPadding: clear.visible ? 40 : 12
    selectByMouse: true
    Accessible.name: "Search assets"

    background: Rectangle {
        implicitHeight: 40
        radius: 10
        color: field.VN.field
        border.width: field.activeFocus ? 1.5 : 1
        border.color: field.activeFocus ? (field.VN.glass ? field.VN.ink : field.VN.linkOnPaper) : field.VN.border
    }
    VNIcon {
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
        size: 18
        color: field.VN.glass ? field.VN.ink : field.VN.muted
    }
    VNTextButton {
        id: clear
        objectName: "asset-control-search-clear"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: field.text !== ""
        iconName: "close"
        tip: "Clear asset search"
        onClicked: {
            field.text = ""
            field.toolbar.clearSearch()
        }
    }

    onTextEdited: field.toolbar.search(field.text)
    // The field would keep Escape to itself; the workspace clears the search and takes the keys back.
    Keys.onEscapePressed: field.toolbar.escape()
    onActiveFocusChanged: field.toolbar.setSearchFocused(field.activeFocus)
    // The workspace clears the search from its keys too.
    Connections {
        target: field.toolbar
        function onChanged() {
            if (field.text !== field.toolbar.searchText)
                field.text = field.toolbar.searchText
        }
    }
    Connections {
        target: field.tab.workspace
        function onFocusSearchRequested() {
            // The asset page's list column has a search field of its own: the one on screen answers.
            if (!field.visible)
                return
            field.forceActiveFocus()
            field.selectAll()
        }
    }
}
