import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl

// The shapes of an asset whose detail is still loading: photo and title lines, the tabs, two cards.
AssetControlPulse {
    id: skeleton
    objectName: "asset-control-loading-detail"

    ColumnLayout {
        x: 20
        y: 20
        width: skeleton.width - 40
        spacing: 0
        RowLayout {
            spacing: 14
            AssetControlBone { Layout.preferredWidth: 64; Layout.preferredHeight: 64; radius: 12 }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                AssetControlBone { Layout.preferredWidth: parent.width * 0.4; Layout.preferredHeight: 18 }
                Item { Layout.preferredHeight: 10 }
                AssetControlBone { Layout.preferredWidth: parent.width * 0.65; Layout.preferredHeight: 11 }
                Item { Layout.preferredHeight: 8 }
                AssetControlBone { Layout.preferredWidth: parent.width * 0.5; Layout.preferredHeight: 11 }
            }
        }
        Item { Layout.preferredHeight: 24 }
        Row {
            spacing: 18
            Repeater {
                model: 3
                AssetControlBone { width: 70; height: 12; radius: 6 }
            }
        }
        Item { Layout.preferredHeight: 20 }
        AssetControlBone { Layout.fillWidth: true; Layout.preferredHeight: 120; radius: 12 }
        Item { Layout.preferredHeight: 14 }
        AssetControlBone { Layout.fillWidth: true; Layout.preferredHeight: 80; radius: 12 }
    }
}
