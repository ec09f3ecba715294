#include "live_map/controls/map_screen_controls.h"

#include "live_map/client/live_map_controller.h"
#include "live_map/screen/live_map_screen_state.h"
#include "live_map/tools/native_map_tools.h"
#include "platform/url_launcher.h"

namespace vantorel {

namespace {

bool supportsClientLayers(const LiveMapScreenState& screen)
{
    const LiveMapController& data = screen.data();
    return !data.assetIds() && !data.focusedAsset() && !screen.allClientFavourites() && !data.needsClientSelection()
        && !data.searchClientId();
}

} // namespace

MapBasemapChoice mapBasemapOf(const LiveMapScreenState& screen)
{
    const LiveMapScreenView& view = screen.view();
    return {.provider = view.provider,
            .previousProvider = view.previousProvider,
            .satellite = view.satellite,
            .mapboxStyle = view.mapboxStyle,
            .googleLoading = view.googleLoading,
            .tileFailureShown = view.tileFailureShown};
}

MapToolbarInputs mapToolbarInputsOf(const LiveMapScreenState& screen, bool syncIndicatorPresent)
{
    const LiveMapController& data = screen.data();
    const LiveMapScreenView& view = screen.view();
    const auto fleetPanel = view.panelLayouts.constFind(QStringLiteral("fleet"));
    return {.favouritesScope = screen.allClientFavourites(),
            .assetsLoading = data.loading(),
            .assetSelection = data.assetIds().has_value(),
            .focusedAsset = data.focusedAsset().has_value(),
            .searchClient = data.searchClientId().has_value(),
            .connected = data.connected(),
            .loading = data.loading(),
            .switchingClient = data.selectingClient(),
            .needsClientSelection = data.needsClientSelection(),
            .hasError = data.error().has_value(),
            .preparedBootstrap = data.preparedBootstrap().has_value(),
            .usesSidebar = screen.usesSidebar(),
            .fleetOpen = screen.selection().fleetOpen,
            .sidebarHidden = view.sidebarCollapsed,
            .mapFocused = view.mapFocused,
            .fleetCollapsed = fleetPanel != view.panelLayouts.constEnd() && fleetPanel->collapsed(),
            .satellite = view.satellite,
            .preferencesError = view.preferencesError.has_value(),
            .loadingPreferences = view.loadingPreferences,
            .statusFilterCount = int(screen.filters().statusFilter.size()),
            .syncIndicatorPresent = syncIndicatorPresent};
}

MapOptionsInputs mapOptionsInputsOf(const LiveMapScreenState& screen)
{
    const LiveMapController& data = screen.data();
    const NativeMapTools& tools = screen.mapTools();
    const std::optional<LiveMapBootstrap>& bootstrap = data.preparedBootstrap();
    const bool clientLayers = supportsClientLayers(screen);
    return {.basemap = mapBasemapOf(screen),
            .googleConfigured = bootstrap && !bootstrap->googleMapsKey.value_or(QString()).isEmpty(),
            .savedViewsEnabled = bootstrap && !data.selectingClient() && !screen.view().loadingPreferences,
            .locating = false,
            .usesSidebar = screen.usesSidebar(),
            .density = screen.view().density,
            .mapFocused = screen.view().mapFocused,
            .edgeSnapping = screen.view().panelEdgeSnapping,
            .keepAwake = screen.tools().keepAwake,
            .keepAwakeBusy = screen.tools().keepAwakeBusy,
            .supportsClientLayers = clientLayers,
            .allClients = data.showingAllClients(),
            .canManageGeofences =
                clientLayers && !data.showingAllClients() && tools.capable(QStringLiteral("geofence_manage")),
            .deliveriesCapable = tools.capable(QStringLiteral("deliveries")),
            .sitesCapable = tools.capable(QStringLiteral("customer_sites"))};
}

MapControlsInputs mapControlsInputsOf(const LiveMapScreenState& screen)
{
    const LiveMapScreenTools& tools = screen.tools();
    return {.usesSidebar = screen.usesSidebar(),
            .mapFocused = screen.view().mapFocused,
            .locating = false,
            .placeShown = false,
            .layersPanelOpen = tools.layersPanelOpen,
            .measurementShown = tools.measurementActive || tools.measurementFinished};
}

MapScreenControls::MapScreenControls(QObject* parent)
    : QObject(parent)
    , m_state(std::make_unique<MapControlsState>())
{
    connect(m_state.get(), &MapControlsState::actionRequested, this, &MapScreenControls::run);
    connect(m_state.get(), &MapControlsState::menuOpenChanged, this, [this](bool open) {
        if (!m_screen)
            return;
        m_screen->setMapMenuOpen(open);
        if (open && m_screen->tools().searchFocused)
            m_screen->setSearchFocus(false);
    });
}

MapScreenControls::~MapScreenControls() = default;

QObject* MapScreenControls::screenObject() const
{
    return m_screen.data();
}

void MapScreenControls::setScreenObject(QObject* screen)
{
    setScreen(qobject_cast<LiveMapScreenState*>(screen));
}

void MapScreenControls::setScreen(LiveMapScreenState* screen)
{
    if (screen == m_screen)
        return;
    disconnect(m_screenConnection);
    m_screen = screen;
    if (screen)
        m_screenConnection = connect(screen, &LiveMapScreenState::changed, this, &MapScreenControls::read);
    read();
    emit screenChanged();
}

void MapScreenControls::setSyncIndicatorPresent(bool present)
{
    if (present == m_syncIndicatorPresent)
        return;
    m_syncIndicatorPresent = present;
    read();
    emit syncIndicatorPresentChanged();
}

void MapScreenControls::read()
{
    if (!m_screen)
        return;
    const LiveMapScreenState& screen = *m_screen;
    m_state->setToolbar(mapToolbarInputsOf(screen, m_syncIndicatorPresent));
    MapOptionsInputs options = mapOptionsInputsOf(screen);
    options.locating = m_locating;
    m_state->setOptions(options);
    MapControlsInputs controls = mapControlsInputsOf(screen);
    controls.locating = m_locating;
    m_state->setControls(controls);
    m_state->setLegend(mapLegendStatuses(screen.assets(), QDateTime::currentMSecsSinceEpoch()), screen.view().layers,
                       screen.allClientFavourites());
    m_state->setMenuOpen(screen.tools().mapMenuOpen);
}

void MapScreenControls::run(const QString& action, const QString& value)
{
    if (!m_screen)
        return;
    LiveMapScreenState& screen = *m_screen;
    MapBasemapChoice basemap = mapBasemapOf(screen);
    const auto applyBasemap = [&screen, &basemap] {
        screen.setBasemap(basemap.provider, basemap.satellite, basemap.mapboxStyle, basemap.googleLoading);
    };
    if (action == QLatin1String("provider")) {
        if (const std::optional<MapProvider> provider = mapProviderFromName(value);
            provider && basemap.chooseProvider(*provider))
            applyBasemap();
    } else if (action == QLatin1String("imagery")) {
        basemap.chooseImagery(value == QLatin1String("true"));
        applyBasemap();
    } else if (action == QLatin1String("mapboxStyle")) {
        basemap.chooseMapboxStyle(value);
        applyBasemap();
    } else if (action == QLatin1String("density")) {
        screen.setDensity(value);
    } else if (action == QLatin1String("focusMap")) {
        screen.setMapFocused(!screen.view().mapFocused);
    } else if (action == QLatin1String("edgeSnapping")) {
        screen.setPanelEdgeSnapping(!screen.view().panelEdgeSnapping);
    } else if (action == QLatin1String("keepAwake")) {
        if (!screen.tools().keepAwakeBusy)
            screen.setKeepAwake(!screen.tools().keepAwake);
    } else if (action == QLatin1String("zoomIn") || action == QLatin1String("zoomOut")) {
        zoomBy(action == QLatin1String("zoomIn"));
    } else if (action == QLatin1String("streetView")) {
        streetView();
    } else if (action == QLatin1String("fullScreen")) {
        fullScreen();
    } else if (action == QLatin1String("findMe")) {
        findMe();
    } else if (action == QLatin1String("shortcuts")) {
        emit shortcutsRequested();
    } else if (action == QLatin1String("attribution")) {
        emit attributionRequested();
    } else {
        emit screenAction(action, value);
    }
}

void MapScreenControls::zoomBy(bool in)
{
    LiveMapScreenState& screen = *m_screen;
    const std::optional<MapCameraPosition> camera = screen.view().camera;
    if (!camera)
        return;
    screen.stopFollowing();
    const double zoom = in ? mapZoomedIn(camera->zoom) : mapZoomedOut(camera->zoom);
    emit screen.moveRequested(camera->latitude, camera->longitude, zoom);
    screen.viewChanged();
}

void MapScreenControls::streetView()
{
    LiveMapScreenState& screen = *m_screen;
    std::optional<GeoPoint> point;
    if (const std::optional<LiveMapAsset> selected = screen.selected())
        point = selected->mapPosition();
    if (!point && screen.view().mapReady && screen.view().camera)
        point = GeoPoint{screen.view().camera->latitude, screen.view().camera->longitude};
    if (!point)
        return;
    if (!launch(mapStreetViewUrl(m_hosts, *point)))
        emit screen.mapMessage(QStringLiteral("Could not open Street View."));
}

QCoro::Task<> MapScreenControls::fullScreen()
{
    QPointer<MapScreenControls> self(this);
    const MapHostReply reply = co_await m_host.invoke(QStringLiteral("toggleFullScreen"));
    if (self && m_screen && reply.message)
        emit m_screen->mapMessage(*reply.message);
}

QCoro::Task<> MapScreenControls::findMe()
{
    if (m_locating || !m_screen || !m_screen->active())
        co_return;
    QPointer<MapScreenControls> self(this);
    m_locating = true;
    read();
    const MapLocationReply reply = co_await m_host.requestLocation();
    if (!self)
        co_return;
    m_locating = false;
    read();
    if (!m_screen || !m_screen->active())
        co_return;
    if (!reply.position) {
        if (reply.error)
            emit m_screen->mapMessage(*reply.error);
        co_return;
    }
    m_screen->stopFollowing();
    emit m_screen->moveRequested(reply.position->point.latitude, reply.position->point.longitude, 15);
}

QVariantList MapScreenControls::attributionLinks() const
{
    QVariantList out;
    if (!m_screen)
        return out;
    const LiveMapScreenView& view = m_screen->view();
    const std::optional<MapCameraPosition> camera = view.mapReady ? view.camera : std::nullopt;
    for (const MapAttributionLink& link : mapAttributionLinks(m_hosts, view.provider, view.satellite, camera))
        out.append(QVariantMap{{"label", link.label}, {"url", link.url}});
    return out;
}

void MapScreenControls::openLink(const QUrl& url)
{
    launch(url);
}

bool MapScreenControls::launch(const QUrl& url)
{
    if (!m_launcher) {
        m_desktopLauncher = std::make_unique<DesktopUrlLauncher>();
        m_launcher = m_desktopLauncher.get();
    }
    return m_launcher->launch(url);
}

} // namespace vantorel
