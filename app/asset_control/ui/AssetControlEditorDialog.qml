import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The asset editor over the workspace; it answers the tab's editorRequested. Its draft decides
// everything shown here.
Item {
    id: pane

    required property AssetControlTabItem tab
    readonly property AssetControlEditorSession draft: action.editor
    readonly property bool shown: draft !== null && !draft.closed

    implicitWidth: 0
    implicitHeight: 0

    AssetControlEditorAction {
        id: action
        workspace: pane.tab ? pane.tab.workspace : null
        host: pane
        onMessage: text => pane.tab.showMessage(text)
    }

    Connections {
        target: pane.tab
        function onEditorRequested(assetId) {
            action.request(assetId)
        }
    }

    component SectionTitle: RowLayout {
        property alias text: label.text
        property string iconName: ""
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 8
        VNIcon {
            name: parent.iconName
            size: 20
            color: VN.accentText
        }
        Text {
            id: label
            Layout.fillWidth: true
            textFormat: Text.PlainText
            color: VN.ink
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
    }

    component FieldLabel: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        color: VN.ink
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }

    component HelpLine: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        color: VN.muted
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }

    component ProblemLine: Text {
        Layout.fillWidth: true
        visible: text !== ""
        textFormat: Text.PlainText
        // The fault red, made white on glass and lighter on the dark theme to stay readable.
        color: VN.glass ? VN.ink : VN.theme === VNTheme.VNTheme.light ? "#C0392B" : "#D98880"
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }

    component EditorField: TextField {
        id: input
        Layout.fillWidth: true
        font.pixelSize: 14
        color: VN.ink
        selectByMouse: true
        background: Rectangle {
            implicitHeight: 40
            radius: 10
            color: VN.field
            border.width: input.activeFocus ? 1.5 : 1
            border.color: input.activeFocus ? VN.accent : VN.border
        }
    }

    // A drop-down whose entries are texts; the first may be a disabled "current value" entry.
    component EditorChoice: ComboBox {
        id: box
        property bool firstDisabled: false
        Layout.fillWidth: true
        delegate: ItemDelegate {
            required property string modelData
            required property int index
            width: box.width
            enabled: !(box.firstDisabled && index === 0)
            highlighted: box.highlightedIndex === index
            contentItem: Text {
                text: modelData
                textFormat: Text.PlainText
                color: parent.enabled ? VN.ink : VN.muted
                elide: Text.ElideRight
            }
        }
        background: Rectangle {
            implicitHeight: 40
            radius: 10
            color: VN.field
            border.width: box.activeFocus ? 1.5 : 1
            border.color: box.activeFocus ? VN.accent : VN.border
            opacity: box.enabled ? 1 : 0.6
        }
        contentItem: Text {
            leftPadding: 12
            rightPadding: box.indicator.width + 8
            verticalAlignment: Text.AlignVCenter
            text: box.displayText
            textFormat: Text.PlainText
            color: VN.ink
            font.pixelSize: 14
            elide: Text.ElideRight
        }
    }

    component SettingRow: ColumnLayout {
        id: row
        required property var setting
        Layout.fillWidth: true
        spacing: 4
        Switch {
            objectName: "asset-editor-" + row.setting.key
            visible: row.setting.toggle
            Layout.fillWidth: true
            text: row.setting.label
            checked: row.setting.on === true
            enabled: row.setting.changeable
            onToggled: pane.draft.switchSetting(row.setting.key, checked)
        }
        FieldLabel {
            visible: !row.setting.toggle
            text: row.setting.label
        }
        EditorChoice {
            objectName: "asset-editor-" + row.setting.key + "-" + (pane.draft ? pane.draft.revision : "")
            visible: !row.setting.toggle
            model: row.setting.toggle ? [] : row.setting.entries
            currentIndex: row.setting.toggle ? -1 : row.setting.index
            firstDisabled: row.setting.firstDisabled === true
            enabled: row.setting.changeable
            Accessible.name: row.setting.label
            onActivated: index => pane.draft.chooseSettingAt(row.setting.key, index)
        }
    }

    Popup {
        id: popup
        objectName: "asset-editor-dialog"
        parent: Overlay.overlay
        visible: pane.shown && !pane.draft.finishing
        modal: true
        closePolicy: Popup.NoAutoClose
        anchors.centerIn: parent
        padding: 0
        width: Math.min(820, (parent ? parent.width : 820) - 32)
        height: Math.min(860, (parent ? parent.height : 860) - 32)
        background: null
        focus: true

        // The card is drawn inside the theme host: the overlay is outside the tab's theme.
        contentItem: VNThemeHost {
            focus: true
            // Escape closes as the close button does: at once without changes, else it asks.
            Keys.onEscapePressed: event => {
                event.accepted = true
                if (pane.draft !== null && pane.draft.closeEnabled && !pane.draft.discardOpen && !pane.draft.pickerOpen)
                    pane.draft.requestClose()
            }
            // The card exists only while an editor is open: nothing of it outlives its draft.
            Loader {
                anchors.fill: parent
                active: pane.draft !== null
                sourceComponent: Component {
                    Rectangle {
                        anchors.fill: parent
                        color: VN.cardColour
                        radius: 16
                        border.color: VN.border
                        clip: true
                        ColumnLayout {
                            anchors.fill: parent
                            spacing: 0

                            RowLayout {
                                Layout.fillWidth: true
                                Layout.margins: 20
                                Layout.bottomMargin: 8
                                Text {
                                    objectName: "asset-editor-title"
                                    Layout.fillWidth: true
                                    text: pane.draft ? pane.draft.title : ""
                                    textFormat: Text.PlainText
                                    color: VN.ink
                                    font.pixelSize: 20
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                }
                                VNTextButton {
                                    objectName: "asset-editor-close"
                                    iconName: "close"
                                    tip: "Cancel"
                                    enabled: pane.draft !== null && pane.draft.closeEnabled
                                    onClicked: pane.draft.requestClose()
                                }
                            }

                            // Not ready: the account is checked, or the draft waits for the tab.
                            ColumnLayout {
                                visible: pane.draft !== null && pane.draft.bodyKind === "locked"
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                Layout.margins: 20
                                spacing: 10
                                Item {
                                    Layout.fillHeight: true
                                }
                                VNIcon {
                                    Layout.alignment: Qt.AlignHCenter
                                    name: "lock"
                                    size: 32
                                    color: VN.muted
                                }
                                Text {
                                    objectName: "asset-editor-lock"
                                    Layout.fillWidth: true
                                    text: pane.draft ? pane.draft.lockText : ""
                                    textFormat: Text.PlainText
                                    color: VN.ink
                                    font.pixelSize: 14
                                    horizontalAlignment: Text.AlignHCenter
                                    wrapMode: Text.Wrap
                                }
                                BusyIndicator {
                                    visible: pane.draft !== null && pane.draft.verifying
                                    Layout.alignment: Qt.AlignHCenter
                                }
                                VNTextButton {
                                    objectName: "asset-editor-retry-verify"
                                    visible: pane.draft !== null && pane.draft.revealRetryShown
                                    Layout.alignment: Qt.AlignHCenter
                                    outlined: true
                                    text: "Try again"
                                    onClicked: pane.draft.retryReveal()
                                }
                                Item {
                                    Layout.fillHeight: true
                                }
                            }

                            BusyIndicator {
                                visible: pane.draft !== null && pane.draft.bodyKind === "loading"
                                Layout.alignment: Qt.AlignCenter
                                Layout.fillHeight: true
                            }

                            ColumnLayout {
                                visible: pane.draft !== null && pane.draft.bodyKind === "unavailable"
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                Layout.margins: 20
                                spacing: 10
                                Item {
                                    Layout.fillHeight: true
                                }
                                Text {
                                    objectName: "asset-editor-unavailable"
                                    Layout.fillWidth: true
                                    text: pane.draft ? pane.draft.unavailableText : ""
                                    textFormat: Text.PlainText
                                    color: VN.ink
                                    font.pixelSize: 14
                                    horizontalAlignment: Text.AlignHCenter
                                    wrapMode: Text.Wrap
                                }
                                VNTextButton {
                                    objectName: "asset-editor-retry-load"
                                    Layout.alignment: Qt.AlignHCenter
                                    outlined: true
                                    text: "Try again"
                                    onClicked: pane.draft.retryLoad()
                                }
                                Item {
                                    Layout.fillHeight: true
                                }
                            }

                            Flickable {
                                id: body
                                visible: pane.draft !== null && pane.draft.bodyKind === "form"
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                Layout.leftMargin: 20
                                Layout.rightMargin: 20
                                contentWidth: width
                                contentHeight: form.implicitHeight
                                boundsBehavior: Flickable.StopAtBounds
                                clip: true
                                ScrollBar.vertical: ScrollBar {
                                }

                                ColumnLayout {
                                    id: form
                                    width: body.width
                                    spacing: 8

                                    Text {
                                        visible: pane.draft !== null && pane.draft.creating
                                        Layout.fillWidth: true
                                        text: "Add an asset to your fleet"
                                        textFormat: Text.PlainText
                                        color: VN.ink
                                        font.pixelSize: 16
                                        font.weight: Font.DemiBold
                                    }
                                    HelpLine {
                                        visible: pane.draft !== null && pane.draft.creating
                                        text: "Create the asset record and choose its allocation. Tracker provisioning remains in web Asset Control."
                                    }

                                    Rectangle {
                                        objectName: "asset-editor-error"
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
                                            spacing: 6
                                            Text {
                                                objectName: "asset-editor-error-text"
                                                Layout.fillWidth: true
                                                text: pane.draft ? pane.draft.errorText : ""
                                                textFormat: Text.PlainText
                                                color: "#8E2A1F"
                                                font.pixelSize: 13
                                                wrapMode: Text.Wrap
                                            }
                                            VNTextButton {
                                                objectName: "asset-editor-reload"
                                                visible: pane.draft !== null && pane.draft.needsReload
                                                outlined: true
                                                iconName: "refresh"
                                                text: "Reload latest details"
                                                enabled: pane.draft !== null && !pane.draft.saving
                                                onClicked: pane.draft.requestReload()
                                            }
                                        }
                                    }

                                    SectionTitle {
                                        iconName: "badge"
                                        text: "Asset identification"
                                    }
                                    FieldLabel {
                                        text: "Asset reference"
                                    }
                                    EditorField {
                                        id: referenceInput
                                        objectName: "asset-editor-reference"
                                        maximumLength: 200
                                        text: pane.draft ? pane.draft.reference : ""
                                        enabled: pane.draft !== null && pane.draft.referenceUsable
                                        Accessible.name: "Asset reference"
                                        onTextEdited: pane.draft.reference = text
                                    }
                                    RowLayout {
                                        Layout.fillWidth: true
                                        HelpLine {
                                            text: "The identifier your team uses, such as EX-014"
                                        }
                                        Text {
                                            text: referenceInput.length + "/200"
                                            textFormat: Text.PlainText
                                            color: VN.muted
                                            font.pixelSize: 12
                                        }
                                    }
                                    ProblemLine {
                                        objectName: "asset-editor-reference-problem"
                                        text: pane.draft ? pane.draft.referenceMessage : ""
                                    }
                                    FieldLabel {
                                        text: "Asset name"
                                    }
                                    EditorField {
                                        id: nameInput
                                        objectName: "asset-editor-name"
                                        maximumLength: 100
                                        text: pane.draft ? pane.draft.name : ""
                                        enabled: pane.draft !== null && pane.draft.nameUsable
                                        Accessible.name: "Asset name"
                                        onTextEdited: pane.draft.name = text
                                    }
                                    Text {
                                        Layout.alignment: Qt.AlignRight
                                        text: nameInput.length + "/100"
                                        textFormat: Text.PlainText
                                        color: VN.muted
                                        font.pixelSize: 12
                                    }
                                    ProblemLine {
                                        objectName: "asset-editor-name-problem"
                                        text: pane.draft ? pane.draft.nameMessage : ""
                                    }

                                    SectionTitle {
                                        iconName: "place"
                                        text: "Allocation"
                                    }
                                    FieldLabel {
                                        text: "Allocated site"
                                    }
                                    EditorChoice {
                                        objectName: "asset-editor-site-" + (pane.draft ? pane.draft.revision : "") + "-"
                                                    + (pane.draft && pane.draft.creating ? "new" : "edit")
                                        model: pane.draft ? pane.draft.siteEntries : []
                                        currentIndex: pane.draft ? pane.draft.siteIndex : -1
                                        displayText: currentIndex < 0 ? "Allocated site" : currentText
                                        enabled: pane.draft !== null && pane.draft.siteUsable
                                        Accessible.name: "Allocated site"
                                        onActivated: index => pane.draft.chooseSiteAt(index)
                                    }
                                    HelpLine {
                                        text: "Only sites you may allocate assets to are available."
                                    }
                                    ProblemLine {
                                        objectName: "asset-editor-site-problem"
                                        text: pane.draft ? pane.draft.siteMessage : ""
                                    }

                                    FieldLabel {
                                        text: "Categories"
                                    }
                                    Rectangle {
                                        Layout.fillWidth: true
                                        implicitHeight: chips.implicitHeight + 20
                                        radius: 10
                                        color: "transparent"
                                        border.color: VN.border
                                        Flow {
                                            id: chips
                                            anchors.fill: parent
                                            anchors.margins: 10
                                            spacing: 6
                                            Text {
                                                visible: pane.draft !== null && pane.draft.categoryChips.length === 0
                                                text: "Uncategorised"
                                                textFormat: Text.PlainText
                                                color: VN.muted
                                                font.pixelSize: 13
                                            }
                                            Repeater {
                                                model: pane.draft ? pane.draft.categoryChips : []
                                                delegate: Rectangle {
                                                    id: chip
                                                    required property var modelData
                                                    objectName: "asset-editor-category-" + modelData.id
                                                    implicitWidth: chipRow.implicitWidth + 16
                                                    implicitHeight: 30
                                                    radius: 15
                                                    color: Qt.alpha(VN.accent, 0.12)
                                                    RowLayout {
                                                        id: chipRow
                                                        anchors.centerIn: parent
                                                        spacing: 2
                                                        Text {
                                                            text: chip.modelData.name
                                                            textFormat: Text.PlainText
                                                            color: VN.ink
                                                            font.pixelSize: 13
                                                            elide: Text.ElideRight
                                                            Layout.maximumWidth: 240
                                                        }
                                                        AssetControlIconButton {
                                                            visible: pane.draft !== null && pane.draft.categoriesUsable
                                                            iconName: "close"
                                                            tip: "Remove " + chip.modelData.name
                                                            onClicked: pane.draft.removeCategory(chip.modelData.id)
                                                        }
                                                    }
                                                }
                                            }
                                        }
                                    }
                                    VNTextButton {
                                        objectName: "asset-editor-categories"
                                        visible: pane.draft !== null && pane.draft.categoriesUsable
                                        outlined: true
                                        iconName: "add"
                                        text: "Choose categories"
                                        onClicked: pane.draft.openPicker()
                                    }

                                    Frame {
                                        visible: configurationRows.count > 0
                                        Layout.fillWidth: true
                                        Layout.topMargin: 8
                                        background: Rectangle {
                                            radius: 12
                                            color: "transparent"
                                            border.color: VN.border
                                        }
                                        ColumnLayout {
                                            anchors.left: parent.left
                                            anchors.right: parent.right
                                            spacing: 8
                                            RowLayout {
                                                Layout.fillWidth: true
                                                SectionTitle {
                                                    Layout.topMargin: 0
                                                    iconName: "tune"
                                                    text: "Configuration"
                                                }
                                                AssetControlIconButton {
                                                    objectName: "asset-editor-configuration-toggle"
                                                    iconName: configuration.visible ? "expand_less" : "expand_more"
                                                    tip: configuration.visible ? "Collapse" : "Expand"
                                                    onClicked: configuration.visible = !configuration.visible
                                                }
                                            }
                                            ColumnLayout {
                                                id: configuration
                                                Layout.fillWidth: true
                                                spacing: 8
                                                Repeater {
                                                    id: configurationRows
                                                    model: pane.draft ? pane.draft.configuration : []
                                                    delegate: SettingRow {
                                                        required property var modelData
                                                        setting: modelData
                                                    }
                                                }
                                            }
                                        }
                                    }

                                    SectionTitle {
                                        visible: prestartRows.count > 0
                                        iconName: "fact_check"
                                        text: "Pre-start system"
                                    }
                                    Repeater {
                                        id: prestartRows
                                        model: pane.draft ? pane.draft.prestart : []
                                        delegate: SettingRow {
                                            required property var modelData
                                            setting: modelData
                                        }
                                    }

                                    Text {
                                        visible: pane.draft !== null && !pane.draft.anyEditable
                                        Layout.fillWidth: true
                                        text: "Your current permissions allow you to view this asset. Editing is unavailable."
                                        textFormat: Text.PlainText
                                        color: VN.muted
                                        font.pixelSize: 13
                                        wrapMode: Text.Wrap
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
                                    objectName: "asset-editor-cancel"
                                    text: "Cancel"
                                    enabled: pane.draft !== null && pane.draft.closeEnabled
                                    onClicked: pane.draft.requestClose()
                                }
                                BusyIndicator {
                                    visible: pane.draft !== null && pane.draft.saveText === "Saving\u2026"
                                    implicitWidth: 24
                                    implicitHeight: 24
                                }
                                VNTextButton {
                                    objectName: "asset-editor-save"
                                    filled: true
                                    iconName: !pane.draft || pane.draft.saveText === "Saving\u2026" ? "" : (pane.draft.creating ? "add" : "check")
                                    text: pane.draft ? pane.draft.saveText : ""
                                    enabled: pane.draft !== null && pane.draft.saveEnabled
                                    onClicked: pane.draft.requestSave()
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Popup {
        id: picker
        objectName: "asset-editor-picker"
        parent: Overlay.overlay
        visible: pane.shown && pane.draft.pickerOpen
        modal: true
        closePolicy: Popup.NoAutoClose
        anchors.centerIn: parent
        padding: 0
        background: null
        contentItem: VNThemeHost {
            implicitWidth: Math.min(520, (picker.parent ? picker.parent.width : 520) - 32)
            implicitHeight: pickerColumn.implicitHeight + 40
            Rectangle {
                anchors.fill: parent
                color: VN.cardColour
                radius: 16
                border.color: VN.border
            }
            ColumnLayout {
                id: pickerColumn
                anchors.fill: parent
                anchors.margins: 20
                spacing: 10
                Text {
                    text: "Asset categories"
                    textFormat: Text.PlainText
                    color: VN.ink
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                // While the account is checked again the picker shows nothing of the draft.
                Text {
                    visible: pane.draft !== null && !pane.draft.contentShown
                    Layout.fillWidth: true
                    Layout.preferredWidth: 480
                    text: "Your draft is hidden while your account is verified."
                    textFormat: Text.PlainText
                    color: VN.ink
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                ColumnLayout {
                    visible: pane.draft !== null && pane.draft.contentShown
                    Layout.preferredWidth: 480
                    Layout.preferredHeight: 420
                    spacing: 8
                    EditorField {
                        objectName: "asset-editor-picker-search"
                        placeholderText: "Search categories"
                        leftPadding: 36
                        text: pane.draft ? pane.draft.pickerSearch : ""
                        onTextEdited: pane.draft.pickerSearch = text
                        VNIcon {
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            name: "search"
                            size: 18
                            color: VN.muted
                        }
                    }
                    HelpLine {
                        text: "Choose up to 100 categories."
                    }
                    ListView {
                        id: pickerList
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        model: pane.draft ? pane.draft.pickerRows : []
                        ScrollBar.vertical: ScrollBar {
                        }
                        delegate: CheckDelegate {
                            required property var modelData
                            objectName: "asset-editor-picker-" + modelData.id
                            width: pickerList.width
                            checked: modelData.ticked
                            enabled: modelData.enabled
                            contentItem: Text {
                                leftPadding: 4
                                rightPadding: 40
                                text: modelData.name
                                textFormat: Text.PlainText
                                color: enabled ? VN.ink : VN.muted
                                font.pixelSize: 14
                                elide: Text.ElideRight
                                verticalAlignment: Text.AlignVCenter
                            }
                            onToggled: pane.draft.tickPicker(modelData.id, checked)
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: pickerList.count === 0
                            text: "No categories found."
                            textFormat: Text.PlainText
                            color: VN.muted
                            font.pixelSize: 13
                        }
                    }
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 8
                    VNTextButton {
                        objectName: "asset-editor-picker-cancel"
                        text: "Cancel"
                        onClicked: pane.draft.cancelPicker()
                    }
                    VNTextButton {
                        objectName: "asset-editor-picker-apply"
                        visible: pane.draft !== null && pane.draft.contentShown
                        filled: true
                        text: pane.draft ? pane.draft.pickerApplyText : ""
                        onClicked: pane.draft.applyPicker()
                    }
                }
            }
        }
    }

    Popup {
        id: discard
        objectName: "asset-editor-discard"
        parent: Overlay.overlay
        visible: pane.draft !== null && pane.draft.discardOpen
        modal: true
        // A tap outside keeps editing.
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        onClosed: if (pane.draft !== null && pane.draft.discardOpen)
                      pane.draft.answerDiscard(false)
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
                    text: "Discard unsaved changes?"
                    textFormat: Text.PlainText
                    color: VN.ink
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                Text {
                    Layout.fillWidth: true
                    text: "Your asset changes have not been saved."
                    textFormat: Text.PlainText
                    color: VN.ink
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 8
                    VNTextButton {
                        objectName: "asset-editor-keep-editing"
                        text: "Keep editing"
                        onClicked: pane.draft.answerDiscard(false)
                    }
                    VNTextButton {
                        objectName: "asset-editor-discard-yes"
                        text: "Discard changes"
                        filled: true
                        onClicked: pane.draft.answerDiscard(true)
                    }
                }
            }
        }
    }
}
