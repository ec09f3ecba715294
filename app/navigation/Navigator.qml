import QtQuick
import Vantorel.Navigation

// Shows a route stack: every route fills the navigator, the newest on top. Screens below
// another screen stay alive but hidden; dialogs and sheets sit over a barrier that blocks the
// routes below and asks for a pop when tapped.
Item {
    id: navigator

    property RouteStack stack: RouteStack {}
    // The first route, pushed once when the stack is empty.
    property Component home

    Component.onCompleted: if (home && stack.depth === 0) stack.push(home, {}, "home")
    Binding { target: navigator.stack; property: "window"; value: navigator.Window.window }

    Repeater {
        model: navigator.stack.model
        delegate: Item {
            id: layer
            required property int index
            required property Route route
            required property bool covered
            width: navigator.width
            height: navigator.height
            z: index
            visible: !covered

            Rectangle {
                anchors.fill: parent
                visible: layer.route.modal
                color: layer.route.barrierColour
                MouseArea {
                    anchors.fill: parent
                    enabled: layer.route.modal
                    onClicked: navigator.stack.requestPop()
                }
            }
            RouteFrame {
                anchors.fill: parent
                route: layer.route
            }
        }
    }
}
