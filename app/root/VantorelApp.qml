import QtQuick
import QtQuick.Window

Window {
    visible: true
    width: 1280
    height: 720
    title: "Vantorel"
}
