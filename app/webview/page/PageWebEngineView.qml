import QtQuick
import QtWebEngine

// The web view of one page. Its events go to the C++ adapter set as `events`; only the two
// that carry engine types QML alone can hand over are forwarded here.
WebEngineView {
    id: web

    property QtObject events

    anchors.fill: parent
    backgroundColor: "transparent"
    onNewWindowRequested: (request) => web.events.requestWindow(request)
    onJavaScriptDialogRequested: (request) => web.events.requestScriptDialog(request)
    onFeaturePermissionRequested: (origin, feature) => web.grantFeaturePermission(origin, feature, web.events.requestPermission(origin, feature))
}
