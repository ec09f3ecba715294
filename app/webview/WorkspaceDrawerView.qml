import QtQuick
import QtQuick.Controls
import Vantorel.Theme

// The platform's app and page menu in its desktop form: the brand strip, the search field, the
// quick actions (or the all-apps link), the load state and the rows the drawer model gives. It
// draws; the model decides what is listed, expanded and current, and reports chosen pages.
Rectangle {
    id: view

    property QtObject drawer: null
    property bool dark: true
    property var quickActions: []

    signal quickAction(string action)
    signal brandTapped()
    signal retryAsked()

    readonly property color background: dark ? "#222222" : "white"
    readonly property color marker: dark ? "#6EA8FE" : "#0D6EFD"
    readonly property color currentFill: dark ? "#296EA8FE" : "#1A0D6EFD"
    readonly property color subpageFill: dark ? "#2E6EA8FE" : "#1A0D6EFD"
    readonly property color currentText: dark ? "white" : "#0D6EFD"
    readonly property color primaryText: dark ? "#F1F3F5" : "#212529"
    readonly property color secondaryText: dark ? "#ADB5BD" : "#6C757D"
    readonly property color hairline: dark ? "#3A3A3A" : "#E9ECEF"
    readonly property color fieldFill: dark ? "#2C2C2C" : "#F1F3F5"
    readonly property color fieldFocusFill: dark ? "#333333" : "white"

    color: background

    Rectangle { anchors { top: parent.top; bottom: parent.bottom; right: parent.right } width: 1; color: view.hairline }

    Column {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top; rightMargin: 1 }

        Item {
            objectName: "desktop-native-sidebar-brand"
            width: parent.width
            height: 48
            Text {
                objectName: "desktop-native-sidebar-logo"
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                text: "Vantorel"
                textFormat: Text.PlainText
                color: view.primaryText
                font.pixelSize: 17
                font.weight: Font.Bold
            }
            TapHandler { onTapped: view.brandTapped() }
            HoverHandler { id: brandHover }
            ToolTip.visible: brandHover.hovered
            ToolTip.text: "Dashboard"
        }
        Rectangle { width: parent.width; height: 1; color: view.hairline }

        Item { width: parent.width; height: 10 }
        TextField {
            id: search
            objectName: "mobile-workspace-menu-search"
            x: 12
            width: parent.width - 24
            placeholderText: "Search menu..."
            placeholderTextColor: view.secondaryText
            color: view.primaryText
            leftPadding: 32
            rightPadding: clear.visible ? 32 : 10
            font.pixelSize: 13
            inputMethodHints: Qt.ImhNoPredictiveText
            onTextChanged: {
                if (view.drawer)
                    view.drawer.updateSearch(text)
                list.positionViewAtBeginning()
            }
            background: Rectangle {
                radius: 8
                color: search.activeFocus ? view.fieldFocusFill : view.fieldFill
                border.width: search.activeFocus ? 1.5 : 1
                border.color: search.activeFocus ? view.marker : view.hairline
            }
            VNIcon { name: "search"; size: 16; color: view.secondaryText; x: 10; anchors.verticalCenter: parent.verticalCenter }
            Item {
                id: clear
                objectName: "mobile-workspace-menu-search-clear"
                visible: view.drawer ? view.drawer.query !== "" : false
                anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
                width: 26
                height: 26
                VNIcon { anchors.centerIn: parent; name: "close"; size: 15; color: view.secondaryText }
                TapHandler { onTapped: search.clear() }
                HoverHandler { id: clearHover }
                ToolTip.visible: clearHover.hovered
                ToolTip.text: "Clear menu search"
            }
        }
        Item { width: parent.width; height: 8 }

        Row {
            objectName: "desktop-sidebar-quick-actions"
            visible: view.quickActions.length > 0 && view.drawer !== null && view.drawer.query === ""
            x: 12
            spacing: 6
            Repeater {
                model: view.quickActions
                delegate: Rectangle {
                    id: quick
                    required property var modelData
                    objectName: modelData.key
                    readonly property bool selected: modelData.selected
                    enabled: modelData.enabled
                    width: (view.width - 24 - 12) / 3
                    height: 34
                    radius: 8
                    color: selected ? view.currentFill : view.fieldFill
                    border.color: selected ? Qt.rgba(view.marker.r, view.marker.g, view.marker.b, 0.45) : view.hairline
                    Row {
                        anchors.centerIn: parent
                        spacing: 5
                        VNIcon {
                            name: quick.modelData.icon
                            size: 15
                            color: quick.selected ? view.marker : view.secondaryText
                            opacity: quick.enabled ? 1 : 0.45
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: quick.modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: quick.selected ? view.marker : quick.enabled ? view.primaryText : view.secondaryText
                            opacity: quick.enabled ? 1 : 0.55
                            font.pixelSize: 12
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    TapHandler { onTapped: view.quickAction(quick.modelData.action) }
                    HoverHandler { id: quickHover; enabled: true }
                    ToolTip.visible: quickHover.hovered
                    ToolTip.text: modelData.tooltip
                }
            }
        }
        Item {
            objectName: "mobile-workspace-all-apps"
            visible: view.quickActions.length === 0 && view.drawer !== null && view.drawer.allAppsShown
            width: parent.width
            height: visible ? 40 : 0
            Row {
                x: 16
                spacing: 10
                anchors.verticalCenter: parent.verticalCenter
                VNIcon { name: "grid_view"; size: 18; color: view.primaryText }
                Text {
                    text: view.drawer ? view.drawer.allAppsTitle : ""
                    textFormat: Text.PlainText
                    color: view.primaryText
                    font.pixelSize: 14
                }
            }
            TapHandler { onTapped: view.drawer.chooseAllApps() }
        }
        Item { width: parent.width; height: 8 }
        Rectangle { width: parent.width; height: 1; color: view.hairline }

        // The load state: a bar while the first menu loads, a message when it failed or is partial.
        ProgressBar {
            objectName: "desktop-native-sidebar-loading"
            visible: view.drawer ? view.drawer.showProgress : false
            width: parent.width
            indeterminate: true
            Accessible.name: "Loading menu"
        }
        Column {
            objectName: "desktop-native-sidebar-message"
            visible: view.drawer ? view.drawer.messageTitle !== "" : false
            width: parent.width
            padding: 14
            spacing: 4
            Text {
                objectName: "desktop-native-sidebar-message-title"
                width: parent.width - 28
                text: view.drawer ? view.drawer.messageTitle : ""
                textFormat: Text.PlainText
                color: view.primaryText
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "desktop-native-sidebar-message-detail"
                width: parent.width - 28
                text: view.drawer ? view.drawer.messageDetail : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: view.secondaryText
                font.pixelSize: 13
            }
            Button {
                objectName: "desktop-native-sidebar-retry"
                text: "Try again"
                icon.name: "view-refresh"
                flat: true
                palette.buttonText: view.marker
                onClicked: view.retryAsked()
            }
        }
    }

    Text {
        objectName: "desktop-native-sidebar-empty"
        anchors { top: header.bottom; topMargin: 24; horizontalCenter: parent.horizontalCenter }
        visible: text !== ""
        text: view.drawer ? view.drawer.emptyText : ""
        textFormat: Text.PlainText
        color: view.secondaryText
        font.pixelSize: 13
    }

    ListView {
        id: list
        objectName: "desktop-native-sidebar-list"
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom; rightMargin: 1 }
        clip: true
        model: view.drawer
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: WorkspaceDrawerRow {
            width: ListView.view.width
            colours: view
            onChosen: (row) => view.drawer.choose(row)
            onGroupToggled: (id) => view.drawer.toggleGroup(id)
            onAppToggled: (id) => view.drawer.toggleApp(id)
        }
    }
}
