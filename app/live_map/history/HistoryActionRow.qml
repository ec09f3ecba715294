import QtQuick

// A row of the narrow header's actions, 8 apart, that scrolls sideways when it does not fit.
Flickable {
    id: row

    default property alias content: actions.data

    implicitHeight: actions.implicitHeight
    height: implicitHeight
    contentWidth: actions.implicitWidth
    contentHeight: height
    interactive: contentWidth > width
    // Narrowing the screen back to where the row fits brings its start back.
    onInteractiveChanged: if (!interactive) contentX = 0
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Row {
        id: actions

        spacing: 8
    }
}
