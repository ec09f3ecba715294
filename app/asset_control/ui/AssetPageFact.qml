import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// One labelled row of a section: an optional icon and the label, the value on the right, or a
// pill standing for it; a copied value offers its copy button on hover.
Item {
    id: fact

    required property AssetPageState asset
    required property var row
    property bool divided: false
    readonly property color quiet: fact.asset.quietColour(VN.muted, VN.ink, VN.glass, VN.theme !== VNTheme.VNTheme.light)

    objectName: "asset-control-fact-" + (fact.row.key ?? "")
    implicitHeight: line.implicitHeight + 16
    Layout.fillWidth: true

    HoverHandler { id: hover }

    Rectangle {
        visible: fact.divided
        width: parent.width
        height: 1
        color: fact.VN.border
    }

    RowLayout {
        id: line
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Rectangle {
            visible: (fact.row.icon ?? "") !== ""
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            radius: 6
            color: fact.VN.field
            VNIcon {
                anchors.centerIn: parent
                name: fact.row.icon ?? ""
                size: 14
                color: fact.VN.muted
            }
        }
        Text {
            Layout.fillWidth: true
            text: fact.row.label ?? ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: fact.quiet
            font.pixelSize: 12
        }
        AssetPagePill {
            visible: (fact.row.pill ?? "") !== ""
            text: fact.row.value ?? ""
            tone: fact.row.pill === "operation" ? fact.asset.operationTone : fact.asset.statusTone
            label: fact.row.pill === "operation" ? fact.asset.operationText : fact.row.value ?? ""
            asset: fact.asset
            Accessible.name: fact.row.value ?? ""
        }
        Text {
            objectName: "asset-control-fact-value"
            visible: (fact.row.pill ?? "") === ""
            Layout.maximumWidth: fact.width * 0.6
            text: fact.row.value ?? ""
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.Wrap
            color: fact.VN.ink
            font.pixelSize: 13
            font.weight: Font.Medium
        }
        AssetPageCopyButton {
            visible: (fact.row.copy ?? "") !== ""
            asset: fact.asset
            value: fact.row.value ?? ""
            description: fact.row.copy ?? ""
            shown: hover.hovered
        }
    }
}
