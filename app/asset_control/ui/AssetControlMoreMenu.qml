import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The workspace-wide actions without a button of their own; the entries are read afresh each
// time the menu opens.
VNTextButton {
    id: more

    required property AssetControlToolbarState toolbar
    required property AssetControlShellState shell
    signal shortcutsAsked()

    objectName: "asset-control-more"
    iconName: "more_horiz"
    tip: "More Asset Control actions"
    onClicked: {
        entries.model = more.toolbar.moreEntries(more.shell.openingWeb)
        menu.open()
    }

    function choose(value) {
        if (value === "refresh")
            more.toolbar.refresh()
        else if (value === "web")
            more.shell.openWorkspaceWeb()
        else if (value === "hierarchy")
            more.toolbar.setHierarchyVisible(!more.toolbar.hierarchyVisible)
        else if (value === "keys")
            more.shortcutsAsked()
    }

    Menu {
        id: menu
        objectName: "asset-control-more-menu"
        y: more.height
        Repeater {
            id: entries
            delegate: MenuItem {
                id: item
                required property var modelData
                objectName: modelData.key
                text: modelData.label
                enabled: modelData.enabled
                implicitHeight: 48
                contentItem: RowLayout {
                    spacing: 12
                    opacity: item.enabled ? 1 : 0.4
                    VNIcon {
                        name: item.modelData.icon
                        size: 18
                        color: item.VN.muted
                    }
                    Text {
                        Layout.fillWidth: true
                        text: item.text
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: item.VN.ink
                        font.pixelSize: item.VN.body.pixelSize
                    }
                }
                onTriggered: more.choose(item.modelData.value)
            }
        }
    }
}
