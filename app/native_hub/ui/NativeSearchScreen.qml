import QtQuick
import QtQuick.Controls
import Vantorel.Theme
import Vantorel.Navigation
import Vantorel.NativeHub

// The account search: the field with its clear and scan buttons, the progress bar, and one
// list at most 1000 wide of the matching local entries, the hints and the result cards.
VNThemeHost {
    id: page
    objectName: "native-search-page"

    required property NativeSearchScreenState screen
    readonly property bool lightTheme: frame.VN.theme === VNTheme.VNTheme.light
    // The outlined buttons are white outside the light theme.
    readonly property color buttonInk: lightTheme ? frame.VN.accent : "white"
    // The muted colour reads on cards only; secondary lines on the page's own ground take its ink.
    readonly property color groundInk: frame.VN.glass ? frame.VN.ink : frame.VN.onColour(frame.VN.surface)

    Rectangle {
        id: frame
        anchors.fill: parent
        color: frame.VN.glass ? "transparent" : frame.VN.surface

        MacosAppBar {
            id: appBar
            objectName: "native-search-app-bar"
            anchors { left: parent.left; right: parent.right; top: parent.top }
            title: "Search · My account"
            backgroundColor: frame.VN.headerColour
            canGoBack: true
            onBackRequested: page.Navigation.route.pop()
        }

        Column {
            id: fieldBox
            anchors { top: appBar.bottom; topMargin: 16; horizontalCenter: parent.horizontalCenter }
            width: Math.min(parent.width - 32, 1000)
            spacing: 4

            Text {
                text: "Search your account"
                textFormat: Text.PlainText
                color: page.groundInk
                font.pixelSize: frame.VN.small.pixelSize
                font.weight: Font.DemiBold
            }
            TextField {
                id: field
                objectName: "native-global-search"
                width: parent.width
                focus: true
                maximumLength: 120
                implicitHeight: 52
                topPadding: 12
                bottomPadding: 12
                leftPadding: 40
                rightPadding: 12 + trailing.width
                font.pixelSize: frame.VN.body.pixelSize + 1
                placeholderText: "Name, reference, serial, IMEI or category"
                placeholderTextColor: frame.VN.muted
                color: frame.VN.ink
                selectByMouse: true
                inputMethodHints: Qt.ImhNoPredictiveText
                Accessible.name: "Search your account"
                Accessible.description: "Clients, customers, sites and assets"
                onTextEdited: page.screen.edit(text)
                onAccepted: page.screen.submit()
                Component.onCompleted: forceActiveFocus()
                background: Rectangle {
                    radius: 8
                    color: frame.VN.field
                    border.width: field.activeFocus ? 2 : 1
                    border.color: field.activeFocus ? frame.VN.focusRing : frame.VN.border
                }
                VNIcon {
                    anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                    name: "search"
                    size: 22
                    color: frame.VN.muted
                }
                Row {
                    id: trailing
                    anchors { right: parent.right; rightMargin: 2; verticalCenter: parent.verticalCenter }
                    VNTextButton {
                        objectName: "native-search-clear"
                        visible: field.text !== ""
                        iconName: "clear"
                        tip: "Clear search"
                        ink: frame.VN.ink
                        ToolTip.text: tip
                        ToolTip.visible: hovered
                        onClicked: {
                            field.clear()
                            page.screen.clear()
                            field.forceActiveFocus()
                        }
                    }
                    VNTextButton {
                        objectName: "native-search-scan"
                        iconName: "qr_code_scanner"
                        tip: "Scan QR code or barcode"
                        ink: frame.VN.ink
                        enabled: !page.screen.scanning
                        ToolTip.text: tip
                        ToolTip.visible: hovered
                        onClicked: {
                            field.focus = false
                            page.screen.scan()
                        }
                    }
                }
            }
            Text {
                width: parent.width
                text: "Clients, customers, sites and assets"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                color: page.groundInk
                font.pixelSize: frame.VN.small.pixelSize
            }
            ProgressBar {
                objectName: "native-search-progress"
                width: parent.width
                visible: page.screen.loading
                indeterminate: true
                Accessible.name: "Searching"
            }
        }

        // A scanned code fills the field, cursor at its end.
        Connections {
            target: page.screen
            function onTextChanged() {
                if (field.text !== page.screen.text) {
                    field.text = page.screen.text
                    field.cursorPosition = page.screen.cursorPosition
                }
            }
        }

        ListView {
            id: list
            objectName: "native-search-list"
            anchors { left: parent.left; right: parent.right; top: fieldBox.bottom; topMargin: 12; bottom: parent.bottom }
            clip: true
            spacing: 8
            bottomMargin: 16
            model: page.screen.rows
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            keyNavigationEnabled: false

            delegate: Item {
                id: entry
                required property var modelData
                required property int index
                readonly property string kind: modelData.kind
                width: list.width
                implicitHeight: loader.item ? loader.item.implicitHeight : 0
                height: implicitHeight

                Loader {
                    id: loader
                    width: Math.min(list.width - 32, 1000)
                    x: (list.width - width) / 2
                    sourceComponent: entry.kind === "heading" ? heading
                                   : entry.kind === "local" ? local
                                   : entry.kind === "failure" ? failure
                                   : entry.kind === "result" ? result
                                   : message
                    property var row: entry.modelData
                }
            }
        }
    }

    Component {
        id: heading
        NativeHubSection {
            objectName: "native-search-heading"
            title: row.text
            topPadding: 8
        }
    }

    Component {
        id: message
        Text {
            objectName: "native-search-" + row.kind
            text: row.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: page.groundInk
            font.pixelSize: frame.VN.body.pixelSize
        }
    }

    Component {
        id: failure
        NativeHubFailure {
            objectName: "native-search-failure"
            message: row.text
            ink: page.buttonInk
            onRetry: page.screen.retry()
        }
    }

    Component {
        id: local
        NativeHubTappable {
            id: localRow
            objectName: "native-search-local-" + row.index
            implicitHeight: Math.max(48, localTexts.implicitHeight + 16)
            Accessible.name: row.title + (row.subtitle !== "" ? ", " + row.subtitle : "")
            onClicked: page.screen.chooseLocal(row.index)
            VNIcon {
                id: localIcon
                parent: localRow
                anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
                name: row.icon !== "" ? row.icon : "tab"
                size: 24
                color: frame.VN.ink
            }
            Column {
                id: localTexts
                parent: localRow
                anchors {
                    left: localIcon.right; leftMargin: 12; right: chevron.left; rightMargin: 8
                    verticalCenter: parent.verticalCenter
                }
                Text {
                    width: parent.width
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: frame.VN.ink
                    font.pixelSize: frame.VN.body.pixelSize
                }
                Text {
                    width: parent.width
                    visible: text !== ""
                    text: row.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: page.groundInk
                    font.pixelSize: frame.VN.small.pixelSize
                }
            }
            VNIcon {
                id: chevron
                parent: localRow
                anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                name: "chevron_right"
                size: 24
                color: page.groundInk
            }
        }
    }

    Component {
        id: result
        VNCard {
            id: card
            objectName: row.key
            readonly property var hit: row
            Column {
                width: parent.width
                spacing: 8
                Row {
                    width: parent.width
                    spacing: 12
                    VNIcon {
                        id: kindIcon
                        name: card.hit.icon
                        size: 24
                        color: frame.VN.ink
                    }
                    Column {
                        width: parent.width - kindIcon.width - 12
                        Text {
                            objectName: card.hit.key + "-title"
                            width: parent.width
                            text: card.hit.title
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: frame.VN.ink
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                        Text {
                            objectName: card.hit.key + "-subtitle"
                            width: parent.width
                            visible: text !== ""
                            text: card.hit.subtitle
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: frame.VN.muted
                            font.pixelSize: frame.VN.body.pixelSize
                        }
                    }
                }
                Text {
                    objectName: card.hit.key + "-identifiers"
                    width: parent.width
                    visible: text !== ""
                    text: card.hit.identifiers
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: frame.VN.muted
                    font.pixelSize: frame.VN.small.pixelSize
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: card.hit.buttons
                        delegate: VNTextButton {
                            required property var modelData
                            objectName: card.hit.key + "-action-" + modelData.index
                            text: modelData.label
                            iconName: modelData.icon
                            outlined: true
                            ink: page.buttonInk
                            onClicked: page.screen.runAction(card.hit.index, modelData.index)
                        }
                    }
                    VNTextButton {
                        objectName: card.hit.assetControlKey !== undefined ? card.hit.assetControlKey : ""
                        visible: card.hit.assetControlKey !== undefined
                        text: "Asset Control"
                        iconName: "precision_manufacturing"
                        outlined: true
                        ink: page.buttonInk
                        onClicked: page.screen.openAssetControl(card.hit.index)
                    }
                }
            }
        }
    }
}
