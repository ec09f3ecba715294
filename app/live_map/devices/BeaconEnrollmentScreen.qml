import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapDevices

// The enrolment form; every rule lives in its state, the view only draws it.
Pane {
    id: screen

    required property BeaconEnrollmentState enrolment
    signal back()

    objectName: "beacon-enrolment"
    padding: 16

    ColumnLayout {
        width: screen.availableWidth
        spacing: 10

        RowLayout {
            spacing: 8
            Button {
                objectName: "beacon-enrolment-back"
                text: "Back"
                enabled: screen.enrolment.canGoBack
                onClicked: screen.back()
            }
            Text {
                Layout.fillWidth: true
                text: screen.enrolment.title
                textFormat: Text.PlainText
                font.pixelSize: screen.VN.heading.pixelSize
                color: screen.VN.ink
            }
        }
        ProgressBar {
            visible: screen.enrolment.showProgress
            indeterminate: true
            Layout.fillWidth: true
        }
        Text {
            visible: screen.enrolment.showNoSites
            text: "No sites are available for tag registration."
            textFormat: Text.PlainText
            color: screen.VN.muted
        }
        RowLayout {
            visible: screen.enrolment.sitesLoaded && !screen.enrolment.batch && !screen.enrolment.showNoSites
            Layout.fillWidth: true
            TextField {
                objectName: "beacon-enrolment-mac"
                Layout.fillWidth: true
                placeholderText: "7CD9F40B4040"
                enabled: screen.enrolment.inputsEnabled
                text: screen.enrolment.mac
                onTextEdited: screen.enrolment.mac = text.toUpperCase()
            }
        }
        ComboBox {
            objectName: "beacon-enrolment-site"
            visible: screen.enrolment.sitesLoaded && !screen.enrolment.showNoSites
            Layout.fillWidth: true
            enabled: screen.enrolment.inputsEnabled
            model: screen.enrolment.sites
            textRole: "name"
            valueRole: "id"
            displayText: currentIndex < 0 ? "Asset site" : currentText
            currentIndex: indexOfValue(screen.enrolment.selectedSiteId)
            onActivated: screen.enrolment.chooseSite(currentValue)
        }
        Repeater {
            model: screen.enrolment.tagBlocks
            ColumnLayout {
                id: block
                required property var modelData
                required property int index
                Layout.fillWidth: true
                spacing: 4
                Text {
                    visible: text !== ""
                    text: block.modelData.identifier
                    textFormat: Text.PlainText
                    font.weight: Font.DemiBold
                    color: screen.VN.ink
                }
                RowLayout {
                    visible: block.modelData.hasAsset
                    spacing: 6
                    VNIcon { name: "link"; size: 18; color: screen.VN.accent }
                    Text {
                        Layout.fillWidth: true
                        text: block.modelData.assetLabel
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: screen.VN.ink
                    }
                    Button {
                        text: "Clear asset"
                        enabled: screen.enrolment.inputsEnabled
                        onClicked: screen.enrolment.clearAsset(block.index)
                    }
                }
                TextField {
                    visible: block.modelData.showName
                    Layout.fillWidth: true
                    placeholderText: "New asset name (optional)"
                    enabled: screen.enrolment.inputsEnabled
                    text: block.modelData.name
                    onTextEdited: screen.enrolment.setName(block.index, text)
                }
                ComboBox {
                    visible: block.modelData.pairs.length > 0
                    Layout.fillWidth: true
                    enabled: screen.enrolment.inputsEnabled
                    model: block.modelData.pairs
                    textRole: "label"
                    valueRole: "beaconId"
                    currentIndex: Math.max(0, indexOfValue(block.modelData.pair))
                    onActivated: screen.enrolment.setPair(block.index, currentValue)
                }
                Button {
                    objectName: "beacon-enrolment-choose-" + block.index
                    text: block.modelData.chooseLabel
                    enabled: screen.enrolment.inputsEnabled
                    onClicked: screen.enrolment.chooseAsset(block.index)
                }
            }
        }
        Text {
            objectName: "beacon-enrolment-error"
            visible: text !== ""
            Layout.fillWidth: true
            text: screen.enrolment.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#DC2626"
        }
        Button {
            objectName: "beacon-enrolment-retry"
            visible: screen.enrolment.showRetry
            text: "Retry"
            onClicked: screen.enrolment.loadSites()
        }
        Button {
            objectName: "beacon-enrolment-save"
            visible: screen.enrolment.sitesLoaded && !screen.enrolment.showNoSites
            enabled: screen.enrolment.canSave
            icon.name: "bluetooth"
            text: screen.enrolment.saveLabel
            onClicked: screen.enrolment.save()
        }
    }

    // Open while the state holds a chooser; a dismissal lets it go.
    Popup {
        id: chooserPopup
        objectName: "beacon-asset-chooser-popup"
        parent: Overlay.overlay
        modal: true
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 48 : 420, 420)
        padding: 18
        background: Rectangle { radius: 16; color: screen.VN.surface }
        onClosed: screen.enrolment.closeChooser()

        Loader {
            width: chooserPopup.availableWidth
            active: screen.enrolment.chooser !== null
            sourceComponent: BeaconAssetChooser {
                chooser: screen.enrolment.chooser
                onCancelled: chooserPopup.close()
            }
        }
    }

    Connections {
        target: screen.enrolment
        function onChooserChanged() {
            if (screen.enrolment.chooser)
                chooserPopup.open()
            else
                chooserPopup.close()
        }
    }
}
