import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.Navigation

// The share links sheet of one asset: a new link of a history window, the link just made, and the
// asset's existing links with copy and revoke. Everything it shows and allows comes from `sheet`.
ColumnLayout {
    id: body

    required property QtObject sheet

    objectName: "asset-share-sheet"
    spacing: 0

    component Copy: Button {
        id: copyButton
        property string url
        readonly property bool copied: body.sheet.copiedUrl !== "" && body.sheet.copiedUrl === copyButton.url
        flat: true
        enabled: body.sheet.canAct
        text: copyButton.copied ? "Copied" : "Copy link"
        contentItem: RowLayout {
            spacing: 6
            VNIcon { name: copyButton.copied ? "check" : "content_copy"; size: 18; color: body.VN.accent }
            Text { text: copyButton.text; textFormat: Text.PlainText; color: body.VN.accent }
        }
        onClicked: body.sheet.copy(copyButton.url)
    }

    // A choice of the sheet in its theme: the style's own box draws its default colours on glass.
    component Choice: ComboBox {
        id: choice
        Layout.fillWidth: true
        background: Rectangle {
            implicitHeight: 40
            radius: 8
            color: body.VN.field
            border.width: 1
            border.color: choice.visualFocus ? body.VN.focusRing : body.VN.border
        }
        contentItem: Text {
            leftPadding: 12
            rightPadding: choice.indicator.width + 8
            text: choice.displayText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            color: choice.enabled ? body.VN.ink : body.VN.muted
        }
        indicator: VNIcon {
            x: choice.width - width - 8
            y: (choice.height - height) / 2
            name: "expand_more"
            size: 20
            color: body.VN.ink
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 22
        Layout.rightMargin: 22
        Layout.bottomMargin: 20
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: "Share link"
                textFormat: Text.PlainText
                font.pixelSize: 22
                color: body.VN.ink
            }
            ToolButton {
                objectName: "asset-share-close"
                contentItem: VNIcon { name: "close"; size: 22; color: body.VN.ink }
                ToolTip.text: "Close share links"
                ToolTip.visible: hovered
                Accessible.name: "Close share links"
                onClicked: body.Navigation.route.pop()
            }
        }
        Text {
            objectName: "asset-share-asset"
            Layout.fillWidth: true
            text: body.sheet.assetLine
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: body.VN.ink
        }
        Text {
            Layout.fillWidth: true
            text: "Anyone with the link can view the chosen history until the link expires or is revoked. The link does not share live tracking."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: body.VN.muted
        }
        RowLayout {
            objectName: "asset-share-notice"
            visible: body.sheet.message !== ""
            Layout.fillWidth: true
            spacing: 10
            Accessible.role: Accessible.AlertMessage
            Accessible.name: body.sheet.message
            VNIcon { Layout.alignment: Qt.AlignTop; name: "warning"; size: 20; color: "#FFCF56" }
            Text {
                Layout.fillWidth: true
                text: body.sheet.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: body.VN.ink
            }
        }
        Text {
            objectName: "asset-share-caution"
            visible: body.sheet.mayHaveBeenCreated
            Layout.fillWidth: true
            text: "The link may have been created. Refresh existing links before generating another."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: body.VN.ink
        }

        Text { text: "History window"; textFormat: Text.PlainText; font.pixelSize: body.VN.small.pixelSize; color: body.VN.muted }
        Choice {
            objectName: "asset-share-window"
            enabled: body.sheet.canAct
            model: body.sheet.windowLabels
            currentIndex: body.sheet.windowIndex
            onActivated: index => body.sheet.windowIndex = index
        }
        RowLayout {
            visible: body.sheet.custom
            Layout.fillWidth: true
            Button {
                objectName: "asset-share-custom-start"
                enabled: body.sheet.canAct
                text: body.sheet.customStartText
                onClicked: picker.pick(true)
            }
            Button {
                objectName: "asset-share-custom-end"
                enabled: body.sheet.canAct
                text: body.sheet.customEndText
                onClicked: picker.pick(false)
            }
        }
        Text {
            visible: body.sheet.custom
            Layout.fillWidth: true
            text: "Dates and times use your device’s time zone."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: body.VN.small.pixelSize
            color: body.VN.muted
        }
        Text { text: "Link expires after"; textFormat: Text.PlainText; font.pixelSize: body.VN.small.pixelSize; color: body.VN.muted }
        Choice {
            objectName: "asset-share-expiry"
            enabled: body.sheet.canAct
            model: body.sheet.expiryLabels
            currentIndex: body.sheet.expiryIndex
            onActivated: index => body.sheet.expiryIndex = index
        }
        TextField {
            objectName: "asset-share-label"
            Layout.fillWidth: true
            enabled: body.sheet.canAct
            placeholderText: "Label (optional)"
            maximumLength: 120
            inputMethodHints: Qt.ImhPreferUppercase
            color: body.VN.ink
            placeholderTextColor: body.VN.muted
            background: Rectangle {
                implicitHeight: 40
                radius: 8
                color: body.VN.field
                border.width: 1
                border.color: parent.activeFocus ? body.VN.focusRing : body.VN.border
            }
            text: body.sheet.label
            onTextEdited: body.sheet.label = text
        }
        VNButton {
            objectName: "asset-share-generate"
            Layout.fillWidth: true
            enabled: body.sheet.canGenerate
            text: "Generate link"
            onClicked: body.sheet.generate()
        }
        ProgressBar {
            objectName: "asset-share-progress"
            visible: body.sheet.working
            indeterminate: true
            Layout.fillWidth: true
            Accessible.name: "Updating share links"
        }
        VNCard {
            objectName: "asset-share-created"
            visible: body.sheet.createdUrl !== ""
            Layout.fillWidth: true
            ColumnLayout {
                width: parent.width
                spacing: 6
                Text { text: "Link created"; textFormat: Text.PlainText; font.weight: Font.DemiBold; color: body.VN.ink }
                TextEdit {
                    objectName: "asset-share-created-url"
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    textFormat: TextEdit.PlainText
                    text: body.sheet.createdUrl
                    color: body.VN.ink
                }
                Copy {
                    objectName: "asset-share-created-copy"
                    url: body.sheet.createdUrl
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            Text {
                Layout.fillWidth: true
                text: "Existing links"
                textFormat: Text.PlainText
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: body.VN.ink
            }
            Button {
                objectName: "asset-share-refresh"
                flat: true
                enabled: body.sheet.canAct
                text: "Refresh links"
                onClicked: body.sheet.refresh()
            }
        }
        Text {
            objectName: "asset-share-empty"
            visible: body.sheet.loaded && body.sheet.links.length === 0
            text: "No share links yet."
            textFormat: Text.PlainText
            color: body.VN.muted
        }
        Repeater {
            model: body.sheet.links
            delegate: VNCard {
                id: card
                required property var modelData
                objectName: "asset-share-link-" + modelData.token
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    spacing: 4
                    Text {
                        objectName: "asset-share-link-label"
                        Layout.fillWidth: true
                        text: card.modelData.label
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.weight: Font.DemiBold
                        color: body.VN.ink
                    }
                    Text { text: card.modelData.state; textFormat: Text.PlainText; color: body.VN.ink }
                    Text { Layout.fillWidth: true; text: card.modelData.history; textFormat: Text.PlainText; wrapMode: Text.Wrap; color: body.VN.muted }
                    Text { Layout.fillWidth: true; text: card.modelData.expires; textFormat: Text.PlainText; wrapMode: Text.Wrap; color: body.VN.muted }
                    RowLayout {
                        Copy {
                            objectName: "asset-share-copy-" + card.modelData.token
                            visible: card.modelData.canCopy
                            url: card.modelData.url
                        }
                        Button {
                            objectName: "asset-share-revoke-" + card.modelData.token
                            visible: card.modelData.canRevoke
                            flat: true
                            enabled: body.sheet.canAct
                            text: "Revoke"
                            onClicked: confirm.ask(card.modelData.token)
                        }
                    }
                }
            }
        }
    }

    // The revoke question; dismissed without an answer counts as no.
    Popup {
        id: confirm
        objectName: "asset-share-confirm"
        property string token
        property bool answered: false
        parent: Overlay.overlay
        modal: true
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 48 : 420, 420)
        padding: 22
        background: Rectangle { radius: 26; color: "#242930" }
        onClosed: {
            if (!answered)
                body.sheet.answerRevoke(token, false)
        }
        function ask(linkToken) {
            if (!body.sheet.beginRevoke(linkToken))
                return
            token = linkToken
            answered = false
            open()
        }
        function answer(yes) {
            answered = true
            close()
            body.sheet.answerRevoke(token, yes)
        }
        contentItem: ColumnLayout {
            spacing: 14
            Text {
                Layout.fillWidth: true
                text: "Revoke share link?"
                textFormat: Text.PlainText
                font.pixelSize: 22
                color: "white"
            }
            Text {
                objectName: "asset-share-confirm-question"
                Layout.fillWidth: true
                text: confirm.token === "" ? "" : body.sheet.revokeQuestion(confirm.token)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "white"
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 10
                Button {
                    objectName: "asset-share-confirm-cancel"
                    flat: true
                    text: "Cancel"
                    onClicked: confirm.answer(false)
                }
                Button {
                    objectName: "asset-share-confirm-revoke"
                    highlighted: true
                    text: "Revoke link"
                    onClicked: confirm.answer(true)
                }
            }
        }
    }

    // A custom bound: its day first, then its hour and minute.
    Popup {
        id: picker
        objectName: "asset-share-picker"
        property bool start: true
        property bool timeStage: false
        parent: Overlay.overlay
        modal: true
        anchors.centerIn: parent
        padding: 18
        background: Rectangle { radius: 16; color: "#242930" }
        function pick(isStart) {
            start = isStart
            timeStage = false
            const at = body.sheet.pickerStartsAt(isStart)
            year.to = at.lastYear
            year.value = at.year
            month.value = at.month
            dayOfMonth.value = at.day
            hour.value = at.hour
            minute.value = at.minute
            open()
        }
        contentItem: ColumnLayout {
            spacing: 10
            Text {
                objectName: "asset-share-picker-help"
                text: "History window " + (picker.start ? "start " : "end ") + (picker.timeStage ? "time" : "date")
                textFormat: Text.PlainText
                color: "white"
            }
            RowLayout {
                visible: !picker.timeStage
                SpinBox { id: dayOfMonth; objectName: "asset-share-picker-day"; from: 1; to: 31 }
                SpinBox { id: month; objectName: "asset-share-picker-month"; from: 1; to: 12 }
                // A year reads without a thousands separator.
                SpinBox {
                    id: year
                    objectName: "asset-share-picker-year"
                    from: 1970
                    to: 1970
                    textFromValue: (value, locale) => String(value)
                }
            }
            RowLayout {
                visible: picker.timeStage
                SpinBox { id: hour; objectName: "asset-share-picker-hour"; from: 0; to: 23 }
                SpinBox { id: minute; objectName: "asset-share-picker-minute"; from: 0; to: 59 }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button { objectName: "asset-share-picker-cancel"; flat: true; text: "Cancel"; onClicked: picker.close() }
                Button {
                    objectName: "asset-share-picker-ok"
                    highlighted: true
                    text: picker.timeStage ? "OK" : "Next"
                    onClicked: {
                        if (!picker.timeStage) {
                            picker.timeStage = true
                            return
                        }
                        body.sheet.pickCustomParts(picker.start, year.value, month.value, dayOfMonth.value,
                                                   hour.value, minute.value)
                        picker.close()
                    }
                }
            }
        }
    }
}
