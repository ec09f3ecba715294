import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.LiveMapDetails
import Vantorel.LiveMapShare

// The selected asset's details over the live map: the inspector with the details header, and the
// immobilisation and share sheets it opens. Shown while an asset is selected.
Item {
    id: panel

    // The live map tab's host (LiveMapWorkspace).
    property QtObject workspace
    property real textScale: 1

    // Made over the workspace unless one is given.
    property AssetDetailsController details: AssetDetailsController { workspace: panel.workspace }

    objectName: "asset-details-panel"
    visible: panel.details.shown

    Binding { target: panel.details; property: "host"; value: panel }
    Connections {
        target: panel.details
        function onImmobilisationRequested() { panel.details.showImmobilisation(sheetContent, sheetActions) }
        function onShareRequested() { panel.details.showShare(shareContent) }
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: panel.VN.surface
        border.color: panel.VN.border
    }

    AssetTabSet {
        id: inspector
        anchors.fill: parent
        anchors.margins: 4
        inspectorState: panel.details.inspector
        compact: panel.details.extent < 44
        textScale: panel.textScale
        header: Component {
            AssetDetailsHeader {
                details: panel.details
                textScale: panel.textScale
            }
        }
        page: Component {
            AssetTabSetPage { details: panel.details }
        }
    }

    Rectangle {
        objectName: "asset-details-message"
        visible: panel.details.message !== ""
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 16 }
        width: Math.min(parent.width - 32, messageText.implicitWidth + 32)
        height: messageText.implicitHeight + 20
        radius: 10
        color: "#E620262D"
        Text {
            id: messageText
            anchors.centerIn: parent
            text: panel.details.message
            textFormat: Text.PlainText
            color: "white"
        }
    }

    Component {
        id: sheetContent
        ImmobilisationSheetContent { controller: panel.details.sheet }
    }
    Component {
        id: shareContent
        AssetShareSheet { sheet: panel.details.shareSheet }
    }
    Component {
        id: sheetActions
        ImmobilisationSheetActions { controller: panel.details.sheet }
    }
}
