/*
 * Keeps the raster tile layer of a MapView in step with the provider, style, token and origin.
 * Setters that affect the tiles store the value, announce it and end in applyTiles(), which
 * compares the wanted address template with m_installedTemplate before it touches the map. That
 * string records what this object has installed: empty means no layer of its own, so whoever
 * removes the layer must also clear it. The tile provider and its network client are made on first
 * need and outlive single layers.
 */
#include "live_map/canvas/map_basemap.h"

#include "core/clock.h"
#include "live_map/canvas/cached_tile_provider.h"
#include "live_map/canvas/map_tile_client.h"

namespace vantorel {

QString mapboxStyleFor(bool satellite, const QString& chosenStyle, bool darkTheme)
{
    if (satellite)
        return QStringLiteral("satellite-streets-v12");
    if (!chosenStyle.isEmpty())
        return chosenStyle;
    return darkTheme ? QStringLiteral("dark-v11") : QStringLiteral("streets-v12");
}

// The origin's path, query and fragment are dropped. The token is percent-encoded so that its
// characters cannot break the query: style `dark-v11` with token `a+b` ends in
// `/dark-v11/tiles/512/{z}/{x}/{y}?access_token=a%2Bb`. The braces stay as they are for the tile
// layer to fill in.
QString mapboxTileTemplate(const QUrl& origin, const QString& style, const QString& token)
{
    QString base =
        origin.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    return base + QStringLiteral("/styles/v1/mapbox/") + style + QStringLiteral("/tiles/512/{z}/{x}/{y}?access_token=")
        + QString::fromLatin1(QUrl::toPercentEncoding(token));
}

MapBasemap::MapBasemap(QObject* parent)
    : QObject(parent)
    , m_tileOrigin(mapTileServiceOrigin())
{ }

// Teardown runs from user to used: the layer refers to the tile provider, and the provider uses
// the client. m_map is null here if the map was destroyed first.
MapBasemap::~MapBasemap()
{
    if (m_map && !m_installedTemplate.isEmpty())
        m_map->setTileLayer(nullptr, {});
    if (m_tiles)
        m_tiles->dispose();
    if (m_client)
        m_client->close();
}

void MapBasemap::setMap(MapView* map)
{
    if (m_map == map)
        return;
    if (m_map) {
        disconnect(m_map, nullptr, this, nullptr);
        if (!m_installedTemplate.isEmpty())
            m_map->setTileLayer(nullptr, {});
    }
    // Cleared even when the template will be the same, or applyTiles() would take the new map for
    // one that already has the layer.
    m_installedTemplate.clear();
    m_map = map;
    if (m_map)
        connect(m_map, &MapView::tileFailed, this, &MapBasemap::onTileFailed);
    emit configurationChanged();
    applyTiles();
}

void MapBasemap::setSatellite(bool on)
{
    if (on == m_satellite)
        return;
    m_satellite = on;
    emit configurationChanged();
    applyTiles();
}

// With satellite on or a style chosen, the theme does not change style(), so applyTiles() finds
// the same template and leaves the tiles alone.
void MapBasemap::setDarkTheme(bool on)
{
    if (on == m_darkTheme)
        return;
    m_darkTheme = on;
    emit configurationChanged();
    applyTiles();
}

void MapBasemap::setMapboxStyle(const QString& style)
{
    if (style == m_mapboxStyle)
        return;
    m_mapboxStyle = style;
    emit configurationChanged();
    applyTiles();
}

void MapBasemap::setTileToken(const QString& token)
{
    if (token == m_tileToken)
        return;
    m_tileToken = token;
    emit configurationChanged();
    applyTiles();
}

void MapBasemap::setPlatformOrigin(const QUrl& origin)
{
    if (origin == m_platformOrigin)
        return;
    m_platformOrigin = origin;
    // The provider's Referer names the platform's map page.
    dropProvider();
    emit configurationChanged();
    applyTiles();
}

void MapBasemap::setApplicationId(const QString& id)
{
    if (id == m_applicationId)
        return;
    m_applicationId = id;
    // The identifier travels in a request header fixed at the provider's creation; applyTiles()
    // below makes a new provider with the new value.
    dropProvider();
    emit configurationChanged();
    applyTiles();
}

void MapBasemap::dropProvider()
{
    if (!m_tiles)
        return;
    // The layer holds a reference to the provider, so it has to leave the map before the provider
    // is disposed of.
    if (m_map && !m_installedTemplate.isEmpty())
        m_map->setTileLayer(nullptr, {});
    m_installedTemplate.clear();
    m_tiles->dispose();
    m_tiles.reset();
}

// The key plays no part in the Mapbox tiles and is read when a provider is selected, so setting it
// does not switch the provider.
void MapBasemap::setGoogleApiKey(const QString& key)
{
    if (key == m_googleApiKey)
        return;
    m_googleApiKey = key;
    emit configurationChanged();
}

void MapBasemap::selectProvider(const QString& name)
{
    // An unknown name changes nothing, not even the failure notice.
    const std::optional<MapProvider> wanted = mapProviderFromName(name);
    if (!wanted)
        return;
    const MapProviderChoice choice = usableMapProvider(*wanted, !m_googleApiKey.trimmed().isEmpty());
    if (choice.fellBack)
        showMessage(QString::fromLatin1(mapProviderUnavailableMessage));
    // Selecting the shown provider again keeps the remembered one: after mapbox, google, google
    // the previous provider is still mapbox.
    if (choice.provider != m_provider) {
        m_previousProvider = m_provider;
        m_provider = choice.provider;
    }
    m_googleLoading = m_provider == MapProvider::google;
    clearTileFailure();
    emit providerChanged();
    applyTiles();
}

void MapBasemap::googleReady()
{
    // A report that arrives after the user has left Google, or a second one, is ignored.
    if (m_provider != MapProvider::google || !m_googleLoading)
        return;
    m_googleLoading = false;
    emit providerChanged();
}

void MapBasemap::googleFailed()
{
    if (m_provider != MapProvider::google)
        return;
    // The fallback never lands on Google again, even if that is the remembered provider.
    m_provider = m_previousProvider == MapProvider::google ? MapProvider::mapbox : m_previousProvider;
    m_googleLoading = false;
    emit providerChanged();
    showMessage(QString::fromLatin1(googleFailureMessage));
    applyTiles();
}

void MapBasemap::refresh()
{
    // Cleared before the reload, so that a tile failing again can raise a new notice.
    clearTileFailure();
    if (m_map && !m_installedTemplate.isEmpty())
        m_map->resetTiles();
}

void MapBasemap::clearTileFailure()
{
    if (!m_tileFailureShown)
        return;
    m_tileFailureShown = false;
    emit tileFailureShownChanged();
}

void MapBasemap::onTileFailed()
{
    // One notice until it is cleared; the map keeps the tiles that did load.
    if (m_tileFailureShown)
        return;
    // The notice is raised from the event loop, not from within the map's signal. Several failures
    // can queue up before the flag is set, hence the second check: of three queued calls, the
    // first sets the flag and the other two return. Calls still queued when this object is
    // destroyed are dropped.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_tileFailureShown)
                return;
            m_tileFailureShown = true;
            emit tileFailureShownChanged();
        },
        Qt::QueuedConnection);
}

void MapBasemap::showMessage(const QString& text)
{
    if (!m_clock)
        m_clock = &Clock::system();
    // One timer serves all messages; when it fires, it clears whichever text is current.
    if (!m_messageTimer) {
        m_messageTimer = m_clock->createTimer(this);
        m_messageTimer->setSingleShot(true);
        connect(m_messageTimer, &Timer::timeout, this, [this] {
            m_message.clear();
            emit messageChanged();
        });
    }
    m_message = text;
    emit messageChanged();
    m_messageTimer->start(std::chrono::milliseconds(messageMs));
}

void MapBasemap::applyTiles()
{
    if (!m_map)
        return;
    // The platform origin is required because the Referer header is built from it.
    const bool wanted = m_provider == MapProvider::mapbox && !m_tileToken.isEmpty() && m_platformOrigin.isValid()
        && !m_platformOrigin.isEmpty();
    if (!wanted) {
        // Only the layer goes; the provider stays for a later return to Mapbox.
        if (!m_installedTemplate.isEmpty())
            m_map->setTileLayer(nullptr, {});
        m_installedTemplate.clear();
        return;
    }
    const QString tileTemplate = mapboxTileTemplate(m_tileOrigin, style(), m_tileToken);
    if (tileTemplate == m_installedTemplate)
        return;
    if (!m_tiles) {
        if (!m_client)
            m_client = std::make_shared<MapTileClient>(m_network);
        if (!m_clock)
            m_clock = &Clock::system();
        // The leading slash resolves from the host's root, so an origin with the path `/a/b` still
        // gives `/map/`.
        QHash<QString, QString> headers{
            {QStringLiteral("Referer"), m_platformOrigin.resolved(QUrl(QStringLiteral("/map/"))).toString()}};
        if (!m_applicationId.isEmpty())
            headers.insert(QStringLiteral("User-Agent"), m_applicationId);
        m_tiles = std::make_unique<DiskCachedTileProvider>(std::move(headers), m_client, *m_clock, m_cacheRoot);
    }
    // A 512-pixel tile covers the area of four 256-pixel ones, so the same scale is reached one
    // level lower: map zoom 12 uses tile zoom 11.
    RasterTileSettings settings;
    settings.options.urlTemplate = tileTemplate;
    settings.options.tileSize = 512;
    settings.zoomOffset = -1;
    settings.maxNativeZoom = 19;
    settings.fadeInMs = 100;
    // The map owns just this wrapper. The provider behind it stays with this object, so a change
    // of style replaces the layer and keeps the provider.
    m_map->setTileLayer(std::make_unique<RetainedTileProvider>(*m_tiles), settings);
    m_installedTemplate = tileTemplate;
}

} // namespace vantorel
