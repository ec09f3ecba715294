import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.LiveMapActivity

// The insights tab: the window's presets, the two sections and their figures.
ColumnLayout {
    id: panel

    required property NativeAssetInsightsPanelState insights

    objectName: "asset-insights-panel"
    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Text {
            objectName: "asset-insights-window"
            Layout.fillWidth: true
            text: panel.insights.windowText
            textFormat: Text.PlainText
            font.pixelSize: panel.VN.small.pixelSize
            color: panel.VN.muted
        }
        Button {
            objectName: "asset-insights-7"
            flat: true
            checkable: true
            checked: panel.insights.windowDays === 7
            text: "7 days"
            onClicked: panel.insights.preset(7)
        }
        Button {
            objectName: "asset-insights-30"
            flat: true
            checkable: true
            checked: panel.insights.windowDays === 30
            text: "30 days"
            onClicked: panel.insights.preset(30)
        }
    }
    RowLayout {
        spacing: 6
        Button {
            id: fuelButton
            objectName: "asset-insights-fuel"
            checkable: true
            checked: panel.insights.section === "fuel"
            text: "Fuel & energy"
            onClicked: panel.insights.selectSection("fuel")
            // Drawn as plain text: the button's own label would take the "&" for a shortcut mark.
            contentItem: Text {
                objectName: "asset-insights-fuel-label"
                text: fuelButton.text
                textFormat: Text.PlainText
                font: fuelButton.font
                color: panel.VN.ink
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
        }
        Button {
            objectName: "asset-insights-utilisation"
            checkable: true
            checked: panel.insights.section === "utilisation"
            text: "Utilisation"
            onClicked: panel.insights.selectSection("utilisation")
        }
    }
    BusyIndicator {
        objectName: "asset-insights-loading"
        visible: panel.insights.loading
        running: visible
        Accessible.name: "Loading asset insights"
        Layout.alignment: Qt.AlignHCenter
    }
    Text {
        objectName: "asset-insights-error"
        visible: text !== ""
        Layout.fillWidth: true
        text: panel.insights.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: panel.VN.body.pixelSize
        color: panel.VN.ink
    }
    Button {
        objectName: "asset-insights-retry"
        visible: panel.insights.error !== ""
        flat: true
        text: "Retry"
        onClicked: panel.insights.retry()
    }
    Text {
        objectName: "asset-insights-empty"
        visible: text !== ""
        text: panel.insights.emptyText
        textFormat: Text.PlainText
        font.pixelSize: panel.VN.small.pixelSize
        color: panel.VN.muted
    }
    Repeater {
        model: panel.insights.lines
        RowLayout {
            id: figure
            required property var modelData
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: figure.modelData.label
                textFormat: Text.PlainText
                font.pixelSize: panel.VN.body.pixelSize
                color: panel.VN.muted
            }
            Text {
                objectName: "asset-insights-value-" + figure.modelData.label
                text: figure.modelData.value
                textFormat: Text.PlainText
                font.pixelSize: panel.VN.body.pixelSize
                color: panel.VN.ink
            }
        }
    }
}
