import QtQuick
import QtWebEngine

// The web view of the Google basemap. It shows the page only: no scrolling, zoom, menus, error
// pages or local storage, and it never takes pointer input (the map above keeps the gestures).
WebEngineView {
    id: web

    property QtObject events

    enabled: false
    backgroundColor: "transparent"
    settings.showScrollBars: false
    settings.errorPageEnabled: false
    settings.localStorageEnabled: false
    settings.javascriptCanOpenWindows: false
    settings.javascriptCanAccessClipboard: false
    settings.pluginsEnabled: false
    settings.localContentCanAccessFileUrls: false
    settings.localContentCanAccessRemoteUrls: false
    onContextMenuRequested: (request) => { request.accepted = true }
    onNewWindowRequested: (request) => {}

    function evaluate(id, script) {
        web.runJavaScript(script, function (result) { web.events.scriptFinished(id, result === true) })
    }
}
