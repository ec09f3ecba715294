import QtQuick
import Vantorel.Theme

// A titled card of the statistics page; its children are stretched to the card's width.
VNCard {
    id: section

    property string title: ""
    default property alias children_: body.data

    Accessible.role: Accessible.Grouping
    Accessible.name: section.title

    Column {
        id: body
        width: parent.width
        spacing: 10
        Text {
            objectName: section.objectName !== "" ? section.objectName + "-title" : ""
            width: body.width
            text: section.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: section.VN.ink
            font.pixelSize: 20
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
}
