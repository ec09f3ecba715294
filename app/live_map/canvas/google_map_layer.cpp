/*
 * Shows a Google map in a web page item and keeps its camera in step with a MapView. Every change
 * of map, size or setting runs build, which renders the camera to JSON, creates the page if there
 * is none yet and sizes its item. The page reports readiness or failure through named handlers;
 * load errors, an ended process and a timer also count as failure. Until the page is ready, camera
 * changes only replace the pending text; afterwards flushCamera sends the latest one, one call at
 * a time. Each page belongs to a generation number, and events carrying an older number are
 * ignored.
 */
#include "live_map/canvas/google_map_layer.h"

#include "core/clock.h"
#include "core/debug_log.h"
#include "core/json.h"
#include "live_map/canvas/google_map_web_view.h"

#include <QQuickWindow>
#include <QUrlQuery>

#include <algorithm>

namespace vantorel {

namespace {

// toHtmlEscaped leaves single quotes alone, so they are replaced afterwards; done first, the
// ampersand of the new entity would itself be escaped.
QString attributeEscaped(const QString& text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

/// JSON inside an inline script: nothing in it may close the script or start markup.
QString scriptSafe(QString json)
{
    // JSON uses these three characters only inside strings, where the script reads the escape as
    // the same character, so the camera value is unchanged.
    return json.replace(QLatin1Char('<'), QLatin1String("\\u003c"))
        .replace(QLatin1Char('>'), QLatin1String("\\u003e"))
        .replace(QLatin1Char('&'), QLatin1String("\\u0026"));
}

// The page's own logic. __CAMERA__ is the camera of the build that made the page.
constexpr const char* pageScript = R"JS(
(function () {
  var map = null;
  var camera = __CAMERA__;
  var lastWidth = 0, lastHeight = 0, lastStyle = null;
  var ready = false, failed = false, notified = false;
  var darkStyles = [
    {featureType: 'all', elementType: 'geometry', stylers: [{color: '#242f3e'}]},
    {featureType: 'all', elementType: 'labels.text.stroke', stylers: [{color: '#242f3e'}]},
    {featureType: 'all', elementType: 'labels.text.fill', stylers: [{color: '#d4dae2'}]},
    {featureType: 'road', elementType: 'geometry', stylers: [{color: '#38475c'}]},
    {featureType: 'water', elementType: 'geometry', stylers: [{color: '#17263c'}]},
    {featureType: 'poi.park', elementType: 'geometry', stylers: [{color: '#263d34'}]}
  ];
  function notify() {
    if (notified || (!ready && !failed)) return;
    var bridge = window.vantorelBridge;
    if (!bridge || typeof bridge.callHandler !== 'function') return;
    notified = true;
    try {
      var call = bridge.callHandler(failed ? 'vantorelGoogleMapFailure' : 'vantorelGoogleMapReady');
      if (call && typeof call.catch === 'function') call.catch(function () {});
    } catch (error) {}
  }
  function fail() {
    if (failed) return;
    failed = true;
    notified = false;
    notify();
  }
  window.vantorelGoogleFailure = fail;
  window.gm_authFailure = fail;
  window.addEventListener('vantorelBridgeReady', notify);
  window.onerror = function () { fail(); return true; };
  ['debug', 'info', 'log', 'warn', 'error'].forEach(function (name) { console[name] = function () {}; });
  function mapTypeOf(state) { return state.satellite ? 'hybrid' : 'roadmap'; }
  function stylesOf(state) { return state.darkMode && !state.satellite ? darkStyles : null; }
  function apply() {
    if (!map || failed) return;
    try {
      var style = (camera.satellite ? 'satellite' : 'road') + (camera.darkMode ? '-dark' : '-light');
      if (style !== lastStyle) {
        map.setOptions({mapTypeId: mapTypeOf(camera), styles: stylesOf(camera), tilt: 0, heading: 0});
        lastStyle = style;
      }
      if (camera.width !== lastWidth || camera.height !== lastHeight) {
        google.maps.event.trigger(map, 'resize');
        lastWidth = camera.width;
        lastHeight = camera.height;
      }
      map.moveCamera({center: camera.center, zoom: camera.zoom, tilt: 0, heading: 0});
    } catch (error) {
      fail();
    }
  }
  window.vantorelGoogleCamera = function (next) {
    camera = next;
    apply();
  };
  window.vantorelInitGoogleMap = function () {
    try {
      var element = document.getElementById('map');
      map = new google.maps.Map(element, {
        center: camera.center, zoom: camera.zoom, mapTypeId: mapTypeOf(camera),
        renderingType: google.maps.RenderingType.RASTER, styles: stylesOf(camera),
        gestureHandling: 'none', disableDefaultUI: true, keyboardShortcuts: false,
        clickableIcons: false, isFractionalZoomEnabled: true, tilt: 0, heading: 0
      });
      google.maps.event.addListenerOnce(map, 'tilesloaded', function () {
        if (failed) return;
        ready = true;
        notify();
      });
      apply();
      if (typeof ResizeObserver === 'function') new ResizeObserver(apply).observe(element);
      else window.addEventListener('resize', apply);
    } catch (error) {
      fail();
    }
  };
})();
)JS";

} // namespace

// The page covers only the part above the inset, so the centre sent is the middle of that part:
// with a height of 800 and an inset of 200 the map is 600 high and its centre lies at y = 300. The
// key names are those the page script reads, and flushCamera compares the finished text to detect
// a change.
QString googleMapCameraState(const MapCamera& camera, bool darkMode, bool satellite, double bottomInset)
{
    const QSizeF size = camera.viewport();
    // A negative inset becomes 0, and a large one leaves one pixel of height; with no height at
    // all the upper bound is 0, which keeps the clamp range valid. placePageItem must use the same
    // limits, or the centre no longer matches the visible map.
    const double inset = std::clamp(bottomInset, 0.0, std::max(0.0, size.height() - 1));
    const GeoPoint centre = camera.unproject(QPointF(size.width() / 2, (size.height() - inset) / 2));
    OrderedJson state;
    state["center"] = OrderedJson{{"lat", centre.latitude}, {"lng", centre.longitude}};
    state["zoom"] = camera.zoom();
    state["width"] = size.width();
    state["height"] = size.height() - inset;
    state["satellite"] = satellite;
    state["darkMode"] = darkMode;
    return jsonQString(state.dump());
}

QUrl googleMapScriptUrl(const QUrl& scriptOrigin, const QString& apiKey)
{
    QUrl url = scriptOrigin;
    url.setPath(QStringLiteral("/maps/api/js"));
    QUrlQuery query;
    const auto add = [&query](const char* key, const QString& value) {
        // Encoding each value first keeps its separators from splitting the query: "a&b" is added
        // as "a%26b".
        query.addQueryItem(QString::fromLatin1(key), QString::fromUtf8(QUrl::toPercentEncoding(value)));
    };
    add("key", apiKey);
    // Must be the name of the function that the page script puts on window, since the loaded
    // script calls it to create the map.
    add("callback", QStringLiteral("vantorelInitGoogleMap"));
    add("loading", QStringLiteral("async"));
    add("v", QStringLiteral("quarterly"));
    add("language", QStringLiteral("en"));
    add("region", QStringLiteral("AU"));
    url.setQuery(query);
    return url;
}

// The query is left out of the comparison, so the match does not depend on key or parameters. The
// path must stay the one googleMapScriptUrl sets, or a failed script load would be taken for a
// failed tile.
bool isGoogleMapScript(const QUrl& url, const QUrl& scriptOrigin)
{
    return url.host().compare(scriptOrigin.host(), Qt::CaseInsensitive) == 0 && url.port() == scriptOrigin.port()
        && url.path() == u"/maps/api/js";
}

QString googleMapLayerHtml(const QString& apiKey, const QString& cameraState, const QUrl& scriptOrigin)
{
    const QString script = QString::fromUtf8(pageScript).replace(QLatin1String("__CAMERA__"), scriptSafe(cameraState));
    // The inline script comes before the external one, so the callback and the failure function
    // exist by the time either is called. Both texts are filled in by a single arg call, which
    // does not search inserted text for further place markers; the encoded address may well
    // contain a percent sign and a digit.
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1, maximum-scale=1, "
               "user-scalable=no\">"
               "<meta name=\"referrer\" content=\"no-referrer-when-downgrade\">"
               "<style>html, body, #map { width: 100%; height: 100%; margin: 0; padding: 0; overflow: hidden; }"
               " body { background: #e8edf0; }</style></head>"
               "<body><div id=\"map\"></div><script>%1</script>"
               "<script async src=\"%2\" onerror=\"vantorelGoogleFailure()\"></script></body></html>")
        .arg(script, attributeEscaped(googleMapScriptUrl(scriptOrigin, apiKey).toString(QUrl::FullyEncoded)));
}

QUrl googleMapScriptOrigin()
{
    const QByteArray configured = qgetenv("VANTOREL_MAP_SCRIPT_ORIGIN");
    if (!configured.isEmpty()) {
        const QUrl url(QString::fromUtf8(configured));
        // An override that is not valid https is ignored and the default below applies.
        if (url.isValid() && url.scheme() == u"https")
            return url;
    }
    return QUrl(QStringLiteral("https://maps.googleapis.com"));
}

GoogleMapLayer::GoogleMapLayer(QQuickItem* parent)
    : QQuickItem(parent)
    , m_scriptOrigin(googleMapScriptOrigin())
{
    // The map's own layers above keep every gesture.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptTouchEvents(false);
    setAcceptHoverEvents(false);
    // The layer paints nothing itself; what is seen is the page's own item.
    setFlag(ItemHasContents, false);
}

GoogleMapLayer::~GoogleMapLayer()
{
    // Late events of the page find a newer generation and are dropped.
    ++m_generation;
    m_page.reset();
}

// Changing the map keeps the page and its generation; only the camera is rendered anew. With null
// the last camera stays in place.
void GoogleMapLayer::setMap(MapView* map)
{
    if (m_map == map)
        return;
    if (m_map)
        disconnect(m_map, nullptr, this, nullptr);
    m_map = map;
    if (m_map)
        connect(m_map, &MapView::cameraChanged, this, &GoogleMapLayer::build);
    emit configurationChanged();
    build();
}

void GoogleMapLayer::setApiKey(const QString& key)
{
    if (key == m_apiKey)
        return;
    m_apiKey = key;
    // The key is part of the script address inside the page, so a new page is needed. This must
    // come before build, which makes a page only when m_html is empty.
    newGeneration();
    emit configurationChanged();
    build();
}

void GoogleMapLayer::setOrigin(const QUrl& origin)
{
    if (origin == m_origin)
        return;
    m_origin = origin;
    // The origin is the base of the address the page is loaded under, so it too cannot change in a
    // living page.
    newGeneration();
    emit configurationChanged();
    build();
}

// Satellite and dark mode travel inside the camera text, so the page survives a switch.
void GoogleMapLayer::setSatellite(bool on)
{
    if (on == m_satellite)
        return;
    m_satellite = on;
    emit configurationChanged();
    build();
}

void GoogleMapLayer::setDarkMode(bool on)
{
    if (on == m_darkMode)
        return;
    m_darkMode = on;
    emit configurationChanged();
    build();
}

void GoogleMapLayer::setBottomInset(double inset)
{
    if (inset == m_bottomInset)
        return;
    m_bottomInset = inset;
    emit configurationChanged();
    build();
}

void GoogleMapLayer::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move needs no work, because the page item is placed relative to this one.
    if (newGeometry.size() != oldGeometry.size())
        build();
}

void GoogleMapLayer::componentComplete()
{
    QQuickItem::componentComplete();
    m_complete = true;
    build();
}

// Raising the number first makes events of the old page stale before it is destroyed. m_flushing
// and m_cameraScheduled are left alone on purpose of order: the running flush or queued call
// clears its own flag, and clearing it here would allow two at once.
void GoogleMapLayer::newGeneration()
{
    ++m_generation;
    m_page.reset();
    m_html.reset();
    m_sentCamera.reset();
    m_ready = false;
    m_failed = false;
    m_blankFailureScheduled = false;
    if (m_readyTimer)
        m_readyTimer->stop();
}

void GoogleMapLayer::build()
{
    // A layer made from QML waits for all its properties.
    if (!m_complete && qmlEngine(this))
        return;
    // Comes before makePage, which writes the pending camera into the page as its starting view.
    if (m_map) {
        const MapCamera camera = m_map->camera().withViewport(size());
        m_pendingCamera = googleMapCameraState(camera, m_darkMode, m_satellite, m_bottomInset);
        scheduleCamera();
    }
    // The failure is queued so that failed() is not emitted from inside a setter. The flag keeps
    // further camera changes from queueing it again; a new generation clears it.
    if (blankKey()) {
        if (!m_blankFailureScheduled && !m_failed) {
            m_blankFailureScheduled = true;
            QMetaObject::invokeMethod(
                this, [this, generation = m_generation] { notifyFailure(generation); }, Qt::QueuedConnection);
        }
        return;
    }
    // m_html also records that a page was attempted. It stays set when the view could not be made,
    // so later builds do not retry until the key or origin changes.
    if (!m_html && m_map)
        makePage();
    placePageItem();
}

void GoogleMapLayer::makePage()
{
    // Captured by value in the handlers below, so each one keeps the number of the page it was
    // connected for.
    const int generation = m_generation;
    m_html = googleMapLayerHtml(m_apiKey, m_pendingCamera.value_or(QStringLiteral("{}")), m_scriptOrigin);
    if (!m_pageFactory)
        m_pageFactory = [](QQuickItem& parent) -> std::unique_ptr<GoogleMapPage> {
            return std::make_unique<GoogleMapWebView>(parent);
        };
    try {
        m_page = m_pageFactory(*this);
    } catch (const std::exception& error) {
        // A web view that cannot be made is a failed Google map, not a failed screen.
        vnLog(u"[VN-MAP]",
              QStringLiteral("the Google map view could not be made: %1").arg(QString::fromUtf8(error.what())));
        m_page.reset();
    }
    if (!m_page) {
        QMetaObject::invokeMethod(
            this, [this, generation] { notifyFailure(generation); }, Qt::QueuedConnection);
        return;
    }
    connect(m_page.get(), &GoogleMapPage::handlerCalled, this, [this, generation](const QString& name) {
        if (name == QLatin1String(readyHandler))
            notifyReady(generation);
        else if (name == QLatin1String(failureHandler))
            notifyFailure(generation);
    });
    connect(m_page.get(), &GoogleMapPage::loadFailed, this, [this, generation](const QUrl& url, bool mainFrame) {
        // Tiles and images of the page may fail; the page itself and the script may not.
        if (mainFrame || isGoogleMapScript(url, m_scriptOrigin))
            notifyFailure(generation);
    });
    connect(m_page.get(), &GoogleMapPage::processEnded, this, [this, generation] { notifyFailure(generation); });

    if (!m_clock)
        m_clock = &Clock::system();
    if (!m_readyTimer) {
        m_readyTimer = m_clock->createTimer(this);
        m_readyTimer->setSingleShot(true);
    }
    // The timer is reused across pages; without this the handlers of earlier pages would pile up
    // on it.
    m_readyTimer->disconnect(this);
    connect(m_readyTimer, &Timer::timeout, this, [this, generation] { notifyFailure(generation); });
    // Covers a page that loads but reports neither readiness nor failure.
    m_readyTimer->start(std::chrono::milliseconds(readinessLimitMs));

    // Loading comes last, when all handlers and the time limit are in place, so an early event is
    // not missed.
    m_page->load(*m_html, m_origin.resolved(QUrl(QStringLiteral("/map/"))));
}

void GoogleMapLayer::placePageItem()
{
    if (!m_page || !m_page->item())
        return;
    QQuickItem* item = m_page->item();
    const double inset = std::clamp(m_bottomInset, 0.0, std::max(0.0, height() - 1));
    item->setPosition(QPointF(0, 0));
    // With a height of 800 and an inset of 200 the page item is 600 high, the height also given in
    // the camera text.
    item->setSize(QSizeF(width(), std::max(0.0, height() - inset)));
}

// A failure is final for its generation, so readiness reported after the time limit is ignored.
// The flush sends what changed since the page was written; it is not awaited, so ready() does not
// wait for the page's answer.
void GoogleMapLayer::notifyReady(int generation)
{
    if (generation != m_generation || m_ready || m_failed)
        return;
    m_ready = true;
    if (m_readyTimer)
        m_readyTimer->stop();
    flushCamera();
    emit ready();
}

// Does not look at m_ready: a page that was ready can still fail later, for example when its
// process ends. failed() is emitted once per generation.
void GoogleMapLayer::notifyFailure(int generation)
{
    if (generation != m_generation || m_failed)
        return;
    m_failed = true;
    if (m_readyTimer)
        m_readyTimer->stop();
    emit failed();
}

// Joins bursts: ten camera changes in one turn of the event loop queue one flush, which sends the
// tenth. During a flush nothing is queued, because its loop looks at the pending camera again
// after each call.
void GoogleMapLayer::scheduleCamera()
{
    if (m_cameraScheduled || m_flushing || !m_ready || m_failed)
        return;
    m_cameraScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_cameraScheduled = false;
            flushCamera();
        },
        Qt::QueuedConnection);
}

QCoro::Task<> GoogleMapLayer::flushCamera()
{
    if (!m_page || !m_ready || m_failed || m_flushing)
        co_return;
    m_flushing = true;
    const int generation = m_generation;
    // The layer may be destroyed while the page evaluates, so this is checked before a member is
    // touched again.
    QPointer<GoogleMapLayer> self(this);
    while (m_generation == generation && !m_failed) {
        if (!m_pendingCamera || m_pendingCamera == m_sentCamera)
            break;
        // A copy, because the pending text can change during the wait. If B and then C arrive
        // while A is being sent, A is recorded as sent, the next round sends C, and B is skipped.
        const QString camera = *m_pendingCamera;
        QPointer<GoogleMapPage> page(m_page.get());
        const bool ok =
            co_await page->evaluate(QStringLiteral("window.vantorelGoogleCamera(") + camera + QStringLiteral(");"));
        if (!self)
            co_return;
        // The answer belongs to a page already replaced, so it is neither recorded as sent nor
        // treated as a failure of the new page.
        if (m_generation != generation)
            break;
        if (!ok) {
            notifyFailure(generation);
            break;
        }
        m_sentCamera = camera;
    }
    m_flushing = false;
    // The new page may have become ready during the wait, when its own flush returned at once
    // because of m_flushing; its camera is therefore queued here.
    if (m_generation != generation)
        scheduleCamera();
}

} // namespace vantorel
