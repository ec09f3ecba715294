import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.PrestartCurrent

// The current pre-start over the app: the asset, what its live status asks, the session's
// message, and View and Sign out. From 440 wide the texts and the buttons share a row;
// narrower, the buttons sit under the texts, on the right. White on the theme's header colour.
// One accessible group whose name carries every line; Qt 6.4 has no announcement call, so a
// change of that name is what a screen reader may announce (best effort).
Item {
    id: banner

    required property CurrentPrestartBannerState bannerState
    readonly property bool wide: width >= 440

    implicitWidth: 320
    implicitHeight: layout.implicitHeight + 16

    Accessible.role: Accessible.Grouping
    Accessible.name: bannerState.accessibleText

    GridLayout {
        id: layout
        x: 16
        y: 8
        width: banner.width - 28
        columns: banner.wide ? 2 : 1
        columnSpacing: 12
        rowSpacing: 0

        ColumnLayout {
            id: texts
            objectName: "current-prestart-texts"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            Text {
                objectName: "current-prestart-title"
                Layout.fillWidth: true
                text: banner.bannerState.titleLine
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "white"
                font.pixelSize: banner.VN.body.pixelSize
                font.weight: Font.Bold
                Accessible.ignored: true
            }
            Text {
                objectName: "current-prestart-status"
                Layout.fillWidth: true
                text: banner.bannerState.statusLine
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
                color: "white"
                font.pixelSize: banner.VN.small.pixelSize
                Accessible.ignored: true
            }
            Text {
                objectName: "current-prestart-message"
                Layout.fillWidth: true
                visible: text !== ""
                text: banner.bannerState.messageLine
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
                color: "white"
                font.pixelSize: banner.VN.small.pixelSize
                Accessible.ignored: true
            }
        }
        RowLayout {
            objectName: "current-prestart-buttons"
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            spacing: 4
            VNTextButton {
                objectName: "current-prestart-view"
                text: qsTr("View")
                ink: "white"
                enabled: banner.bannerState.viewEnabled
                onClicked: banner.bannerState.view()
            }
            VNTextButton {
                objectName: "current-prestart-sign-out"
                text: qsTr("Sign out")
                ink: "white"
                enabled: banner.bannerState.signOutEnabled
                onClicked: banner.bannerState.signOut()
            }
        }
    }
}
