import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The bulk-change dialog of the tab: the bulk action opens it over the window for the ticked
// assets or one asset, and its state decides everything shown here.
Item {
    id: pane

    required property AssetControlTabItem tab
    readonly property AssetControlBulkDialogState draft: action.dialog

    implicitWidth: 0
    implicitHeight: 0

    AssetControlBulkAction {
        id: action
        workspace: pane.tab ? pane.tab.workspace : null
        host: pane
        onMessage: text => pane.tab.showMessage(text)
    }

    Connections {
        target: pane.tab
        function onBulkRequested(operation, assetId) {
            action.request(operation, assetId)
        }
    }

    Popup {
        id: popup
        objectName: "asset-control-bulk-dialog"
        parent: Overlay.overlay
        visible: pane.draft !== null && !pane.draft.finished
        modal: true
        closePolicy: Popup.NoAutoClose
        anchors.centerIn: parent
        padding: 0
        width: Math.min(680, (parent ? parent.width : 680) - 32)
        height: Math.min(800, (parent ? parent.height : 800) - 32, frame.implicitHeight)
        background: null
        focus: true

        // The card is drawn inside the theme host: the overlay is outside the tab's theme.
        contentItem: VNThemeHost {
            focus: true
            // Escape asks as the close button does; the dialog never closes by itself.
            Keys.onEscapePressed: event => {
                event.accepted = true
                if (pane.draft !== null && !pane.draft.saving && !pane.draft.discardOpen)
                    pane.draft.cancel()
            }
            Rectangle {
                anchors.fill: parent
                color: VN.cardColour
                radius: 16
                border.color: VN.border
                clip: true
                ColumnLayout {
                    id: frame
                    anchors.fill: parent
                    spacing: 0

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.margins: 20
                        Layout.bottomMargin: 8
                        Text {
                            objectName: "asset-control-bulk-title"
                            Layout.fillWidth: true
                            text: pane.draft ? pane.draft.title : ""
                            textFormat: Text.PlainText
                            color: VN.ink
                            font.pixelSize: 20
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                        }
                        VNTextButton {
                            objectName: "asset-control-bulk-close"
                            iconName: "close"
                            tip: "Close asset changes"
                            enabled: pane.draft !== null && !pane.draft.saving
                            onClicked: pane.draft.cancel()
                        }
                    }

                    Flickable {
                        id: body
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredHeight: content.implicitHeight
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        contentWidth: width
                        contentHeight: content.implicitHeight
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        ScrollBar.vertical: ScrollBar {
                        }

                        ColumnLayout {
                            id: content
                            width: body.width
                            spacing: 10

                            // Not ready: the account is checked, or the draft waits for the tab.
                            ColumnLayout {
                                visible: pane.draft !== null && !pane.draft.ready
                                Layout.fillWidth: true
                                spacing: 10
                                BusyIndicator {
                                    visible: pane.draft !== null && pane.draft.verifying
                                    Layout.alignment: Qt.AlignHCenter
                                }
                                Text {
                                    objectName: "asset-control-bulk-status"
                                    Layout.fillWidth: true
                                    text: pane.draft ? pane.draft.statusText : ""
                                    textFormat: Text.PlainText
                                    color: VN.muted
                                    font.pixelSize: 13
                                    horizontalAlignment: Text.AlignHCenter
                                    wrapMode: Text.Wrap
                                }
                                VNTextButton {
                                    objectName: "asset-control-bulk-retry-verify"
                                    visible: pane.draft !== null && pane.draft.revealRetryShown
                                    Layout.alignment: Qt.AlignHCenter
                                    text: "Try again"
                                    onClicked: pane.draft.retryReveal()
                                }
                            }

                            ColumnLayout {
                                visible: pane.draft !== null && pane.draft.ready
                                Layout.fillWidth: true
                                spacing: 10

                                Text {
                                    objectName: "asset-control-bulk-count"
                                    Layout.fillWidth: true
                                    text: pane.draft ? pane.draft.countText : ""
                                    textFormat: Text.PlainText
                                    color: VN.ink
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                }
                                Text {
                                    objectName: "asset-control-bulk-names"
                                    Layout.fillWidth: true
                                    text: pane.draft ? pane.draft.namesText : ""
                                    textFormat: Text.PlainText
                                    color: VN.muted
                                    font.pixelSize: 13
                                    wrapMode: Text.Wrap
                                }

                                Rectangle {
                                    objectName: "asset-control-bulk-error-box"
                                    visible: pane.draft !== null && pane.draft.errorText !== ""
                                    Layout.fillWidth: true
                                    implicitHeight: errorColumn.implicitHeight + 20
                                    radius: 8
                                    color: "#FDECEA"
                                    border.color: "#F5C6C0"
                                    ColumnLayout {
                                        id: errorColumn
                                        anchors.fill: parent
                                        anchors.margins: 10
                                        spacing: 4
                                        Text {
                                            objectName: "asset-control-bulk-error"
                                            Layout.fillWidth: true
                                            text: pane.draft ? pane.draft.errorText : ""
                                            textFormat: Text.PlainText
                                            color: "#8E2A1F"
                                            font.pixelSize: 13
                                            wrapMode: Text.Wrap
                                        }
                                        Text {
                                            objectName: "asset-control-bulk-lock"
                                            visible: text !== ""
                                            Layout.fillWidth: true
                                            text: pane.draft ? pane.draft.lockText : ""
                                            textFormat: Text.PlainText
                                            color: "#8E2A1F"
                                            font.pixelSize: 13
                                            wrapMode: Text.Wrap
                                        }
                                    }
                                }

                                BusyIndicator {
                                    visible: pane.draft !== null && pane.draft.contentKind === "loading"
                                    Layout.alignment: Qt.AlignHCenter
                                }
                                VNTextButton {
                                    objectName: "asset-control-bulk-retry-load"
                                    visible: pane.draft !== null && pane.draft.contentKind === "retry"
                                    outlined: true
                                    text: "Try again"
                                    onClicked: pane.draft.retryLoad()
                                }
                                Text {
                                    objectName: "asset-control-bulk-unavailable"
                                    visible: pane.draft !== null && pane.draft.contentKind === "unavailable"
                                    Layout.fillWidth: true
                                    text: "This operation is not available for every selected asset."
                                    textFormat: Text.PlainText
                                    color: VN.ink
                                    font.pixelSize: 14
                                    wrapMode: Text.Wrap
                                }
                                Text {
                                    objectName: "asset-control-bulk-sentence"
                                    visible: pane.draft !== null && pane.draft.contentKind === "sentence"
                                    Layout.fillWidth: true
                                    text: pane.draft ? pane.draft.sentence : ""
                                    textFormat: Text.PlainText
                                    color: VN.ink
                                    font.pixelSize: 14
                                    wrapMode: Text.Wrap
                                }

                                // Move: a destination every selected asset may go to.
                                ColumnLayout {
                                    visible: pane.draft !== null && pane.draft.contentKind === "move"
                                    Layout.fillWidth: true
                                    spacing: 6
                                    Text {
                                        Layout.fillWidth: true
                                        text: "Only destinations available to every selected asset are shown."
                                        textFormat: Text.PlainText
                                        color: VN.muted
                                        font.pixelSize: 13
                                        wrapMode: Text.Wrap
                                    }
                                    Text {
                                        text: "Destination site"
                                        textFormat: Text.PlainText
                                        color: VN.ink
                                        font.pixelSize: 13
                                        font.weight: Font.DemiBold
                                    }
                                    AssetControlComboBox {
                                        id: siteBox
                                        objectName: "asset-control-bulk-site"
                                        Layout.fillWidth: true
                                        enabled: pane.draft !== null && !pane.draft.saving
                                        model: pane.draft ? pane.draft.siteLabels : []
                                        currentIndex: pane.draft ? pane.draft.siteIndex : -1
                                        displayText: currentIndex < 0 ? "Destination site" : currentText
                                        delegate: ItemDelegate {
                                            required property string modelData
                                            required property int index
                                            width: siteBox.width
                                            contentItem: Text {
                                                text: modelData
                                                textFormat: Text.PlainText
                                                color: VN.ink
                                                maximumLineCount: 2
                                                wrapMode: Text.Wrap
                                                elide: Text.ElideRight
                                            }
                                        }
                                        onActivated: index => pane.draft.chooseSiteAt(index)
                                    }
                                }

                                // Edit: the ticked settings replace the values on every selected asset.
                                ColumnLayout {
                                    visible: pane.draft !== null && pane.draft.contentKind === "edit"
                                    Layout.fillWidth: true
                                    spacing: 4
                                    Text {
                                        Layout.fillWidth: true
                                        text: "Only checked settings will replace the value on all selected assets."
                                        textFormat: Text.PlainText
                                        color: VN.muted
                                        font.pixelSize: 13
                                        wrapMode: Text.Wrap
                                    }
                                    Repeater {
                                        model: pane.draft ? pane.draft.settings : []
                                        delegate: ColumnLayout {
                                            id: setting
                                            required property var modelData
                                            objectName: "asset-control-bulk-setting-" + modelData.key
                                            Layout.fillWidth: true
                                            spacing: 2
                                            CheckBox {
                                                objectName: "asset-control-bulk-tick-" + setting.modelData.key
                                                text: setting.modelData.label
                                                checked: setting.modelData.ticked
                                                enabled: setting.modelData.tickable && !pane.draft.saving
                                            opacity: enabled ? 1 : 0.5
                                                onToggled: pane.draft.tickSetting(setting.modelData.key, checked)
                                            }
                                            Switch {
                                                objectName: "asset-control-bulk-switch-" + setting.modelData.key
                                                visible: setting.modelData.ticked && setting.modelData.toggle
                                                Layout.leftMargin: 32
                                                text: setting.modelData.on ? "Enabled" : "Disabled"
                                                checked: setting.modelData.on
                                                enabled: !pane.draft.saving
                                                onToggled: pane.draft.switchSetting(setting.modelData.key, checked)
                                            }
                                            AssetControlComboBox {
                                                objectName: "asset-control-bulk-choice-" + setting.modelData.key
                                                visible: setting.modelData.ticked && !setting.modelData.toggle
                                                Layout.leftMargin: 32
                                                Layout.fillWidth: true
                                                enabled: !pane.draft.saving
                                                model: setting.modelData.choices
                                                currentIndex: setting.modelData.choiceIndex
                                                Accessible.name: setting.modelData.label
                                                onActivated: index => pane.draft.chooseSettingAt(setting.modelData.key, index)
                                            }
                                        }
                                    }
                                    CheckBox {
                                        objectName: "asset-control-bulk-replace-categories"
                                        visible: pane.draft !== null && pane.draft.categoriesOffered
                                        text: "Replace categories"
                                        checked: pane.draft !== null && pane.draft.replaceCategories
                                        enabled: pane.draft !== null && !pane.draft.saving
                                        onToggled: pane.draft.tickReplaceCategories(checked)
                                    }
                                    Text {
                                        visible: pane.draft !== null && pane.draft.categoriesOffered
                                        Layout.leftMargin: 32
                                        Layout.fillWidth: true
                                        text: "Unchecked preserves each asset\u2019s current categories."
                                        textFormat: Text.PlainText
                                        color: VN.muted
                                        font.pixelSize: 12
                                        wrapMode: Text.Wrap
                                    }
                                    Flow {
                                        visible: pane.draft !== null && pane.draft.replaceCategories
                                        Layout.leftMargin: 32
                                        Layout.fillWidth: true
                                        spacing: 6
                                        Repeater {
                                            model: pane.draft && pane.draft.replaceCategories ? pane.draft.categories : []
                                            delegate: VNTextButton {
                                                required property var modelData
                                                outlined: !checked
                                                objectName: "asset-control-bulk-category-" + modelData.id
                                                checkable: true
                                                checked: modelData.selected
                                                enabled: !pane.draft.saving
                                                text: modelData.name
                                                onToggled: pane.draft.selectCategory(modelData.id, checked)
                                            }
                                        }
                                    }
                                }
                            }
                            Item {
                                implicitHeight: 8
                            }
                        }
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: VN.border
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.margins: 16
                        spacing: 8
                        Item {
                            Layout.fillWidth: true
                        }
                        VNTextButton {
                            objectName: "asset-control-bulk-cancel"
                            text: "Cancel"
                            enabled: pane.draft !== null && !pane.draft.saving
                            onClicked: pane.draft.cancel()
                        }
                        BusyIndicator {
                            visible: pane.draft !== null && pane.draft.saving
                            implicitWidth: 24
                            implicitHeight: 24
                        }
                        VNTextButton {
                            objectName: "asset-control-bulk-apply"
                            filled: true
                            iconName: pane.draft && pane.draft.saving ? "" : (pane.draft && pane.draft.moveOperation ? "drive_file_move" : "check")
                            text: pane.draft && pane.draft.saving ? "Applying\u2026" : "Confirm change"
                            enabled: pane.draft !== null && pane.draft.applyEnabled
                            onClicked: pane.draft.applyChange()
                        }
                    }
                }
            }
        }
    }

    Popup {
        id: discard
        objectName: "asset-control-bulk-discard"
        parent: Overlay.overlay
        visible: pane.draft !== null && pane.draft.discardOpen
        modal: true
        closePolicy: Popup.NoAutoClose
        anchors.centerIn: parent
        width: Math.min(420, (parent ? parent.width : 420) - 32)
        padding: 0
        background: null
        contentItem: VNThemeHost {
            implicitHeight: question.implicitHeight + 40
            Rectangle {
                anchors.fill: parent
                color: VN.cardColour
                radius: 16
                border.color: VN.border
            }
            ColumnLayout {
                id: question
                anchors.fill: parent
                anchors.margins: 20
                spacing: 12
                Text {
                    text: "Discard these changes?"
                    textFormat: Text.PlainText
                    color: VN.ink
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                Text {
                    Layout.fillWidth: true
                    text: "The selected settings have not been applied."
                    textFormat: Text.PlainText
                    color: VN.ink
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 8
                    VNTextButton {
                        objectName: "asset-control-bulk-keep-editing"
                        text: "Keep editing"
                        onClicked: pane.draft.answerDiscard(false)
                    }
                    VNTextButton {
                        objectName: "asset-control-bulk-discard-yes"
                        text: "Discard"
                        filled: true
                        onClicked: pane.draft.answerDiscard(true)
                    }
                }
            }
        }
    }
}
