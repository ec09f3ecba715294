// A stand-in for the Google Maps script at "/maps/api/js": a small map API that draws a plain
// panel with the camera written on it, fires "tilesloaded" and calls the page's callback. Before
// that it asks "/app-session/" with the page's credentials and leaves the answer's status in
// `window.vantorelStandInSessionStatus`, so tests can see what the page's profile sends. A key
// beginning "invalid" calls the authentication hook instead; failEndpoint() makes the script fail.

#include "sim/request_context.h"
#include "sim/routes.h"

#include <QRegularExpression>

namespace vantorel::sim {

namespace {

// The two upper-case placeholders are filled in for each request. The camera is set before
// setOptions(), because that calls draw(), which reads it. The zero timeout holds "tilesloaded"
// back until the page's running code has ended, so a listener added right after creating the map
// still hears it. trigger() walks a copy of the list, since a once-handler removes itself while
// running. The catch stands before the last then, so start() also runs when the session request
// fails, with the status left at 0.
constexpr const char* standInScript = R"JS(
(function () {
  var callbackName = __CALLBACK__;
  var keyRefused = __REFUSED__;
  function listeners(target) { return target.__listeners || (target.__listeners = {}); }
  function Map(element, options) {
    this.element = element;
    this.options = {};
    this.camera = {center: options.center, zoom: options.zoom};
    this.setOptions(options);
    var self = this;
    window.vantorelStandInMap = this;
    setTimeout(function () { google.maps.event.trigger(self, 'tilesloaded'); }, 0);
  }
  Map.prototype.setOptions = function (options) {
    for (var key in options) this.options[key] = options[key];
    this.draw();
  };
  Map.prototype.moveCamera = function (camera) {
    this.camera = {center: camera.center, zoom: camera.zoom};
    this.draw();
  };
  Map.prototype.draw = function () {
    var dark = this.options.styles && this.options.styles.length > 0;
    var satellite = this.options.mapTypeId === 'hybrid';
    this.element.style.background = satellite ? '#4e5c3f' : (dark ? '#242f3e' : '#f2efe9');
    this.element.style.color = dark || satellite ? '#d4dae2' : '#555b66';
    this.element.style.font = '14px sans-serif';
    var c = this.camera.center || {lat: 0, lng: 0};
    this.element.textContent = 'Stand-in map ' + this.options.mapTypeId + ' ' + Number(c.lat).toFixed(4) + ', ' +
      Number(c.lng).toFixed(4) + ' z' + Number(this.camera.zoom).toFixed(2);
  };
  window.google = {maps: {
    Map: Map,
    RenderingType: {RASTER: 'RASTER', VECTOR: 'VECTOR'},
    event: {
      addListenerOnce: function (target, name, handler) {
        var list = listeners(target)[name] || (listeners(target)[name] = []);
        var once = function () {
          list.splice(list.indexOf(once), 1);
          handler.apply(target, arguments);
        };
        list.push(once);
      },
      trigger: function (target, name) {
        (listeners(target)[name] || []).slice().forEach(function (handler) { handler(); });
      }
    }
  }};
  function start() {
    if (keyRefused) {
      if (typeof window.gm_authFailure === 'function') window.gm_authFailure();
      return;
    }
    if (typeof window[callbackName] === 'function') window[callbackName]();
  }
  fetch('/app-session/', {credentials: 'include'})
    .then(function (response) { window.vantorelStandInSessionStatus = response.status; })
    .catch(function () { window.vantorelStandInSessionStatus = 0; })
    .then(start);
})();
)JS";

// Makes a single-quoted JavaScript literal. Line breaks are not escaped, so the text must have
// none.
QString jsString(const QString& text)
{
    QString quoted = text;
    // Backslashes are doubled first; done second, that step would also double the one put before
    // each quote. The text it's becomes 'it\'s'.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

// Public, so the script is served without a session; the key in the query only decides how the
// script behaves.
void addMapScriptRoutes(Router& router)
{
    router.add(QStringLiteral("/maps/api/js"), {"GET"}, RouteKind::Public, [](RequestContext& ctx) {
        const QString key = ctx.request.query.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
        const QString callback = ctx.request.query.queryItemValue(QStringLiteral("callback"), QUrl::FullyDecoded);
        // A plain name of at most 1 + 63 = 64 characters. A dotted name such as app.init is
        // refused, which suits the script: it looks the callback up as a single property of
        // window.
        static const QRegularExpression identifier(
            QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_$][A-Za-z0-9_$]{0,63}")));
        // An absent callback reads as empty text and fails the pattern too.
        if (key.isEmpty() || !identifier.match(callback).hasMatch())
            return SimResponse::text("/* missing key or callback */", "text/javascript", 400);
        // A fresh copy for each request, so the replacements below leave the template as it is.
        QString script = QString::fromUtf8(standInScript);
        script.replace(QLatin1String("__CALLBACK__"), jsString(callback));
        // Put in without quotes, because the script needs a JavaScript boolean: the text 'false'
        // would count as true there. The prefix test is case-sensitive.
        script.replace(QLatin1String("__REFUSED__"),
                       key.startsWith(QLatin1String("invalid")) ? QStringLiteral("true") : QStringLiteral("false"));
        return SimResponse::text(script.toUtf8(), "text/javascript");
    });
}

} // namespace vantorel::sim
