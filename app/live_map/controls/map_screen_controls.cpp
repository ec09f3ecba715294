#include "live_map/controls/map_screen_controls.h"

#include "live_map/client/live_map_controller.h"
#include "live_map/screen/live_map_screen_state.h"
#include "live_map/screen/map_directions.h"
#include "core/clock.h"
#include "core/json.h"
#include "live_map/canvas/map_basemap.h"
#include "live_map/tools/map_geofence_alerts.h"
#include "live_map/tools/map_geofence_dialogs.h"
#include "live_map/tools/map_place_search_sheet.h"
#include "live_map/tools/native_map_tools.h"
#include "transport/app_network.h"
#include "platform/url_launcher.h"

#include <QNetworkAccessManager>
#include <QQuickItem>
#include <QQmlEngine>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vantorel {

namespace {

bool supportsClientLayers(const LiveMapScreenState& screen)
{
    const LiveMapController& data = screen.data();
    return !data.assetIds() && !data.focusedAsset() && !screen.allClientFavourites() && !data.needsClientSelection()
        && !data.searchClientId();
}

// Lets a dialog's state go after its view has: the view is told first and the object is deleted
// on a later turn, so a view never reads a state object that is gone.
template <typename T>
void dropDialog(MapScreenControls& owner, std::unique_ptr<T>& dialog, void (MapScreenControls::*changed)())
{
    if (!dialog)
        return;
    T* old = dialog.release();
    emit(owner.*changed)();
    old->deleteLater();
}

// Drops the dialog when it says it closed (after its own signal has run), if it is still the one held.
template <typename T>
void dropOnClose(MapScreenControls& owner, std::unique_ptr<T>& dialog, void (MapScreenControls::*changed)())
{
    T* held = dialog.get();
    QObject::connect(
        held, &T::closed, &owner,
        [&owner, &dialog, held, changed] {
            if (dialog.get() == held)
                dropDialog(owner, dialog, changed);
        },
        Qt::QueuedConnection);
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

MapClientLayerConditions mapLayerConditionsOf(const LiveMapScreenState& screen)
{
    const LiveMapController& data = screen.data();
    const NativeMapTools& tools = screen.mapTools();
    return {.supportsClientLayers = supportsClientLayers(screen),
            .toolsScopeUnavailable = screen.toolsScopeUnavailable(),
            .active = screen.active(),
            .controllerLoading = data.loading(),
            .switchingClient = data.selectingClient(),
            .preparedBootstrap = data.preparedBootstrap().has_value(),
            .contextLoading = tools.contextLoading(),
            .toolsScopeCurrent = tools.scope().has_value() && tools.scope() == screen.scope().toolsScope,
            .toolsBusy = tools.busy(),
            .sitesCapable = tools.capable(QStringLiteral("customer_sites")),
            .deliveriesCapable = tools.capable(QStringLiteral("deliveries"))};
}

MapClientLayerFacts mapLayerFactsOf(const LiveMapScreenState& screen, MapClientLayer layer)
{
    const LiveMapController& data = screen.data();
    const NativeMapTools& tools = screen.mapTools();
    const qsizetype items = layer == MapClientLayer::geofences ? tools.geofences().size()
        : layer == MapClientLayer::sites                       ? tools.sites().size()
                                                               : tools.deliveries().size();
    return {.outsideClientFleet = screen.allClientFavourites() || data.assetIds().has_value(),
            .searchClient = data.searchClientId().has_value(),
            .itemCount = int(items),
            .deliveryDate = tools.deliveryDate().isValid() ? tools.deliveryDate()
                                                           : screen.clock().now().toLocalTime().date()};
}

MapScreenControls::MapScreenControls(QObject* parent)
    : QObject(parent)
    , m_state(std::make_unique<MapControlsState>())
    , m_sheets(std::make_unique<MapClientSheetsState>())
    , m_mapService(mapServiceOrigin())
{
    connect(m_state.get(), &MapControlsState::actionRequested, this, &MapScreenControls::run);
    connect(m_sheets.get(), &MapClientSheetsState::fitRequested, this, [this](const QList<GeoPoint>& points) {
        closeClientSheet();
        fitPoints(points);
    });
    connect(m_sheets.get(), &MapClientSheetsState::layerSwitched, this, [this](const QString& layer, bool on) {
        if (m_screen)
            setLayer(layer, on);
    });
    connect(m_sheets.get(), &MapClientSheetsState::dayChosen, this, &MapScreenControls::loadDeliveryDay);
    connect(m_state.get(), &MapControlsState::menuOpenChanged, this, [this](bool open) {
        if (!m_screen)
            return;
        m_screen->setMapMenuOpen(open);
        if (open && m_screen->tools().searchFocused)
            m_screen->setSearchFocus(false);
    });
}

MapScreenControls::~MapScreenControls()
{
    // The sheet's search goes before the network manager it uses, the dialogs before the tools.
    m_placeSearch.reset();
    m_savedViews.reset();
    m_alertEditor.reset();
    m_alerts.reset();
    m_editor.reset();
    m_zones.reset();
}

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
    disconnect(m_locationRequests);
    disconnect(m_watchlistRequests);
    disconnect(m_toolsConnection);
    disconnect(m_fleetConnection);
    disconnect(m_editorRequests);
    disconnect(m_streetViewRequests);
    disconnect(m_directionsRequests);
    // The dialogs and the place sheet belong to the old screen's tools and clock.
    dropDialog(*this, m_alertEditor, &MapScreenControls::geofenceDialogsChanged);
    dropDialog(*this, m_alerts, &MapScreenControls::geofenceDialogsChanged);
    dropDialog(*this, m_editor, &MapScreenControls::geofenceDialogsChanged);
    dropDialog(*this, m_zones, &MapScreenControls::geofenceDialogsChanged);
    closePlaceSearch();
    closeClientSheet();
    closeSavedViews();
    if (m_place) {
        m_place.reset();
        emit placeChanged();
    }
    m_screen = screen;
    m_layerLoads = {};
    m_layerScope.reset();
    if (screen) {
        m_screenConnection = connect(screen, &LiveMapScreenState::changed, this, [this] {
            read();
            readScreenOverlays();
        });
        m_locationRequests = connect(screen, &LiveMapScreenState::myLocationRequested, this,
                                     [this] { requestMyLocation(); });
        m_watchlistRequests = connect(screen, &LiveMapScreenState::watchlistEditorRequested, this,
                                      [this] { editWatchlist(); });
        m_streetViewRequests = connect(screen, &LiveMapScreenState::streetViewRequested, this,
                                       [this](double latitude, double longitude) {
                                           streetViewAt({latitude, longitude});
                                       });
        m_directionsRequests = connect(screen, &LiveMapScreenState::directionsRequested, this,
                                       [this](double latitude, double longitude) {
                                           directionsAt({latitude, longitude});
                                       });
        m_editorRequests = connect(
            screen, &LiveMapScreenState::geofenceEditorRequested, this,
            [this](double latitude, double longitude, const QString& clientId, int radius, const QString& geofenceId) {
                std::optional<MapGeofence> zone;
                if (!geofenceId.isEmpty() && m_screen)
                    for (const MapGeofence& known : m_screen->mapTools().geofences())
                        if (known.id == geofenceId)
                            zone = known;
                openGeofenceEditor({latitude, longitude},
                                   clientId.isEmpty() ? std::nullopt : std::optional(clientId), radius, zone);
            });
        m_toolsConnection = connect(&screen->mapTools(), &NativeMapTools::changed, this, [this] {
            read();
            readOverlays();
        });
        // The trail is the fleet part's, on its own signal: a live message leaves it be.
        m_fleetConnection = connect(&screen->fleet(), &LiveMapScreenFleet::trailChanged, this, [this] {
            readTrail();
            readScreenOverlays();
        });
    }
    readTrail();
    readOverlays();
    readScreenOverlays();
    read();
    emit screenChanged();
}

bool MapScreenControls::locating() const
{
    return m_screen && m_screen->tools().locating;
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
    // What a read changes on the screen or the tools reads again once this one is done.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    const auto done = qScopeGuard([this] { m_reading = false; });
    do {
        m_readAgain = false;
        syncLayers();
    } while (m_readAgain && m_screen);
    if (!m_screen)
        return;
    const LiveMapScreenState& screen = *m_screen;
    m_state->setToolbar(mapToolbarInputsOf(screen, m_syncIndicatorPresent));
    MapOptionsInputs options = mapOptionsInputsOf(screen);
    options.locating = screen.tools().locating;
    m_state->setOptions(options);
    MapControlsInputs controls = mapControlsInputsOf(screen);
    controls.locating = screen.tools().locating;
    controls.placeShown = m_place.has_value();
    m_state->setControls(controls);
    m_state->setLegend(mapLegendStatuses(screen.assets(), QDateTime::currentMSecsSinceEpoch()), screen.view().layers,
                       screen.allClientFavourites());
    m_state->setMenuOpen(screen.tools().mapMenuOpen);
    readSheets();
    readBasemap();
}

void MapScreenControls::readBasemap()
{
    if (!m_screen)
        return;
    const LiveMapScreenView& view = m_screen->view();
    const std::optional<LiveMapBootstrap>& bootstrap = m_screen->data().preparedBootstrap();
    const Basemap next{.provider = mapProviderName(view.provider),
                       .satellite = view.satellite,
                       .style = view.mapboxStyle.value_or(QString()),
                       .token = bootstrap ? bootstrap->mapboxToken : QString(),
                       .googleKey = bootstrap ? bootstrap->googleMapsKey.value_or(QString()) : QString()};
    if (next == m_basemap)
        return;
    m_basemap = next;
    emit basemapChanged();
}

void MapScreenControls::googleReady()
{
    if (!m_screen || m_screen->view().provider != MapProvider::google || !m_screen->view().googleLoading)
        return;
    const MapBasemapChoice shown = mapBasemapOf(*m_screen);
    m_screen->setBasemap(shown.provider, shown.satellite, shown.mapboxStyle, false);
}

void MapScreenControls::googleFailed()
{
    if (!m_screen || m_screen->view().provider != MapProvider::google)
        return;
    const MapBasemapChoice shown = mapBasemapOf(*m_screen);
    const MapProvider back =
        shown.previousProvider == MapProvider::google ? MapProvider::mapbox : shown.previousProvider;
    m_screen->setBasemap(back, shown.satellite, shown.mapboxStyle, false);
    emit m_screen->mapMessage(QString::fromLatin1(MapBasemap::googleFailureMessage));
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
    } else if (action == QLatin1String("fitAll")) {
        screen.fitVisibleAssets();
    } else if (action == QLatin1String("zoomIn") || action == QLatin1String("zoomOut")) {
        zoomBy(action == QLatin1String("zoomIn"));
    } else if (action == QLatin1String("streetView")) {
        streetView();
    } else if (action == QLatin1String("fullScreen")) {
        fullScreen();
    } else if (action == QLatin1String("findMe")) {
        findMe();
    } else if (action == QLatin1String("layerOn") || action == QLatin1String("layerOff")) {
        setLayer(value, action == QLatin1String("layerOn"));
    } else if (action == QLatin1String("layerRetry")) {
        if (const std::optional<MapClientLayer> layer = mapClientLayerNamed(value)) {
            m_layerLoads.retry(*layer);
            read();
        }
    } else if (action == QLatin1String("zones")) {
        openZones();
    } else if (action == QLatin1String("alerts")) {
        openAlerts();
    } else if (action == QLatin1String("goToPlace")) {
        openPlaceSearch();
    } else if (action == QLatin1String("removePin")) {
        if (m_place) {
            m_place.reset();
            read();
            emit placeChanged();
        }
    } else if (action == QLatin1String("layersClose")) {
        screen.setLayersPanelOpen(false);
    } else if (action == QLatin1String("sites") || action == QLatin1String("deliveries")) {
        openClientSheet(action);
    } else if (action == QLatin1String("savedViews")) {
        openSavedViews();
    } else if (action == QLatin1String("refresh")) {
        refresh();
    } else if (action == QLatin1String("fleetStatus")) {
        showFleetStatus();
    } else if (action == QLatin1String("watchlist")) {
        editWatchlist();
    } else if (action == QLatin1String("arrangement")) {
        arrange(value);
    } else if (action == QLatin1String("resetPanels")) {
        screen.panels().resetAll();
    } else if (action == QLatin1String("search")) {
        screen.openSearch(true);
    } else if (action == QLatin1String("shortcuts")) {
        emit shortcutsRequested();
    } else if (action == QLatin1String("attribution")) {
        emit attributionRequested();
    } else {
        emit screenAction(action, value);
    }
}

void MapScreenControls::syncLayers()
{
    LiveMapScreenState& screen = *m_screen;
    NativeMapTools& tools = screen.mapTools();
    if (tools.scope() != m_layerScope) {
        m_layerScope = tools.scope();
        m_layerLoads.resetScope();
    }
    if (screen.view().layers != m_layerLoads.settings())
        m_layerLoads.restore(screen.view().layers);
    const MapClientLayerConditions conditions = mapLayerConditionsOf(screen);
    const std::optional<MapClientLayer> next = m_layerLoads.next(conditions);
    // Switches the capabilities do not allow went off.
    if (screen.view().layers != m_layerLoads.settings())
        screen.setLayers(m_layerLoads.settings());
    const MapClientLayerVisibility shown = m_layerLoads.visibility(conditions);
    tools.setShowGeofences(shown.geofences);
    tools.setShowSites(shown.sites);
    tools.setShowDeliveries(shown.deliveries);

    QHash<MapClientLayer, MapLayerStatus> statuses;
    QSet<MapClientLayer> retryable;
    for (const MapClientLayer layer : mapClientLayers()) {
        const MapLayerStatus status = m_layerLoads.status(layer, conditions, mapLayerFactsOf(screen, layer));
        statuses.insert(layer, status);
        if (status.error)
            retryable.insert(layer);
    }
    MapLayerSettings panelSettings = m_layerLoads.settings();
    if (screen.allClientFavourites()) {
        panelSettings.showGeofences = false;
        panelSettings.showSites = false;
        panelSettings.showDeliveries = false;
    }
    m_state->setLayersPanel(mapLayersPanelRows(panelSettings, statuses, retryable));
    if (next)
        loadLayer(*next, m_layerLoads.generation());
}

void MapScreenControls::readOverlays()
{
    QVariantList geofences, deliveries, sites;
    if (m_screen) {
        const NativeMapTools& tools = m_screen->mapTools();
        for (const MapGeofence& zone : tools.geofences())
            geofences.append(QVariantMap{{"id", zone.id},
                                         {"name", zone.name},
                                         {"latitude", zone.point.latitude},
                                         {"longitude", zone.point.longitude},
                                         {"radius", zone.radius}});
        for (const MapDeliveryGroup& group : tools.deliveries()) {
            QVariantList route, stops;
            for (const GeoPoint& point : group.line)
                route.append(QVariantMap{{"latitude", point.latitude}, {"longitude", point.longitude}});
            for (const Json& stop : group.stops)
                stops.append(jsonToVariant(stop));
            deliveries.append(QVariantMap{{"label", group.title},
                                          {"colour", group.colour},
                                          {"route", route},
                                          {"followsRoads", group.roadGeometry},
                                          {"stops", stops}});
        }
        for (const Json& site : tools.sites())
            sites.append(jsonToVariant(site));
    }
    const QList<bool> shown{showGeofences(), showSites(), showDeliveries()};
    if (geofences == m_overlayGeofences && deliveries == m_overlayDeliveries && sites == m_overlaySites
        && shown == m_overlaysShown)
        return;
    m_overlaysShown = shown;
    m_overlayGeofences = std::move(geofences);
    m_overlayDeliveries = std::move(deliveries);
    m_overlaySites = std::move(sites);
    emit overlaysChanged();
}

bool MapScreenControls::showGeofences() const
{
    return m_screen && m_screen->mapTools().showGeofences();
}

bool MapScreenControls::showSites() const
{
    return m_screen && m_screen->mapTools().showSites();
}

bool MapScreenControls::showDeliveries() const
{
    return m_screen && m_screen->mapTools().showDeliveries();
}

QObject* MapScreenControls::placeSearch() const
{
    return m_placeSearch.get();
}

QVariant MapScreenControls::place() const
{
    if (!m_place)
        return {};
    return QVariantMap{
        {"label", m_place->label}, {"latitude", m_place->point.latitude}, {"longitude", m_place->point.longitude}};
}

void MapScreenControls::openPlaceSearch()
{
    LiveMapScreenState& screen = *m_screen;
    screen.setMapMenuOpen(false);
    if (m_placeSearch)
        return;
    QNetworkAccessManager* network = m_network ? m_network : app_network::find(qmlEngine(this));
    if (!network) {
        if (!m_ownNetwork)
            m_ownNetwork = std::make_unique<QNetworkAccessManager>();
        network = m_ownNetwork.get();
    }
    const std::optional<LiveMapBootstrap>& bootstrap = screen.data().preparedBootstrap();
    m_placeSearch = std::make_unique<MapPlaceSearchSheet>(
        std::make_unique<MapPlaceSearch>(*network, screen.clock(), m_mapService),
        bootstrap ? bootstrap->mapboxToken : QString());
    const std::optional<QString> client = screen.data().selectedClientId();
    connect(m_placeSearch.get(), &MapPlaceSearchSheet::placeChosen, this,
            [this, client](const MapPlace& place) { goToPlace(place, client); });
    dropOnClose(*this, m_placeSearch, &MapScreenControls::placeSearchChanged);
    emit placeSearchChanged();
}

void MapScreenControls::closePlaceSearch()
{
    dropDialog(*this, m_placeSearch, &MapScreenControls::placeSearchChanged);
}

void MapScreenControls::goToPlace(const MapPlace& place, const std::optional<QString>& client)
{
    if (!m_screen)
        return;
    LiveMapScreenState& screen = *m_screen;
    // The map moved on to another client or is not there to show it.
    if (!screen.active() || screen.data().selectedClientId() != client || !screen.view().mapReady)
        return;
    screen.stopFollowing();
    m_place = place;
    read();
    emit placeChanged();
    emit screen.moveRequested(place.point.latitude, place.point.longitude, 16);
}

void MapScreenControls::pinPlace(const QString& label, double latitude, double longitude)
{
    if (!m_screen || !std::isfinite(latitude) || !std::isfinite(longitude))
        return;
    m_place = MapPlace{label, GeoPoint{latitude, longitude}};
    read();
    emit placeChanged();
}

QObject* MapScreenControls::zones() const
{
    return m_zones.get();
}

QObject* MapScreenControls::geofenceEditor() const
{
    return m_editor.get();
}

void MapScreenControls::openZones()
{
    if (!m_screen || m_zones)
        return;
    LiveMapScreenState& screen = *m_screen;
    screen.setMapMenuOpen(false);
    NativeMapTools& tools = screen.mapTools();
    m_zones = std::make_unique<MapZonesDialog>(tools, screen.data().selectedClientId());
    MapZonesDialog* zones = m_zones.get();
    connect(zones, &MapZonesDialog::showOnMapRequested, this, &MapScreenControls::showZoneOnMap);
    connect(zones, &MapZonesDialog::drawRequested, this, [this] {
        if (m_screen)
            m_screen->startDrawing();
    });
    connect(zones, &MapZonesDialog::editRequested, this, [this](const MapGeofence& zone) {
        openGeofenceEditor(zone.point, m_zones ? m_zones->clientId() : std::nullopt, zone.radius, zone);
    });
    dropOnClose(*this, m_zones, &MapScreenControls::geofenceDialogsChanged);
    emit geofenceDialogsChanged();
}

void MapScreenControls::openGeofenceEditor(GeoPoint centre, std::optional<QString> clientId, double radius,
                                           std::optional<MapGeofence> zone)
{
    if (!m_screen || m_editor)
        return;
    m_editor = std::make_unique<MapGeofenceEditor>(m_screen->mapTools(), centre, std::move(clientId), radius,
                                                   std::move(zone));
    dropOnClose(*this, m_editor, &MapScreenControls::geofenceDialogsChanged);
    emit geofenceDialogsChanged();
}

QObject* MapScreenControls::alerts() const
{
    return m_alerts.get();
}

QObject* MapScreenControls::alertEditor() const
{
    return m_alertEditor.get();
}

void MapScreenControls::openAlerts()
{
    if (!m_screen || m_alerts)
        return;
    LiveMapScreenState& screen = *m_screen;
    screen.setMapMenuOpen(false);
    if (!canManageGeofences(&screen.mapTools()))
        return;
    m_alerts = std::make_unique<MapAlertsDialog>(screen.mapTools());
    MapAlertsDialog* alerts = m_alerts.get();
    connect(alerts, &MapAlertsDialog::editRequested, this, [this](const std::optional<Json>& alert) {
        if (!m_screen || m_alertEditor)
            return;
        m_alertEditor = std::make_unique<MapAlertEditor>(m_screen->mapTools(), m_screen->assets(), alert);
        dropOnClose(*this, m_alertEditor, &MapScreenControls::geofenceDialogsChanged);
        emit geofenceDialogsChanged();
    });
    dropOnClose(*this, m_alerts, &MapScreenControls::geofenceDialogsChanged);
    emit geofenceDialogsChanged();
}

void MapScreenControls::showZoneOnMap(const MapGeofence& zone)
{
    if (!m_screen)
        return;
    // The circle's bounds: its centre moved by the radius north, south, east and west.
    constexpr double earthRadius = 6371008.8;
    constexpr double degrees = 180.0 / 3.14159265358979323846;
    const double north = zone.radius / earthRadius * degrees;
    const double east = north / std::max(std::cos(zone.point.latitude / degrees), 1e-6);
    const QList<GeoPoint> bounds{{std::min(zone.point.latitude + north, 90.0), zone.point.longitude},
                                 {std::max(zone.point.latitude - north, -90.0), zone.point.longitude},
                                 {zone.point.latitude, std::min(zone.point.longitude + east, 180.0)},
                                 {zone.point.latitude, std::max(zone.point.longitude - east, -180.0)}};
    emit m_screen->fitRequested(bounds, 18);
}

void MapScreenControls::setLayer(const QString& name, bool on)
{
    LiveMapScreenState& screen = *m_screen;
    const std::optional<MapLayerSettings> changed = mapLayerSettingsWith(screen.view().layers, name, on);
    if (!changed)
        return;
    m_layerLoads.choose(*changed);
    screen.setLayers(*changed);
    read();
}

QCoro::Task<> MapScreenControls::loadLayer(MapClientLayer layer, quint64 generation)
{
    QPointer<MapScreenControls> self(this);
    QPointer<NativeMapTools> tools(&m_screen->mapTools());
    const QDate day = mapLayerFactsOf(*m_screen, layer).deliveryDate;
    bool ok = false;
    switch (layer) {
    case MapClientLayer::geofences: {
        auto loading = tools->loadGeofences();
        ok = co_await loading;
        break;
    }
    case MapClientLayer::sites: {
        auto loading = tools->loadSites();
        ok = co_await loading;
        break;
    }
    case MapClientLayer::deliveries: {
        auto loading = tools->loadDeliveries(day);
        ok = co_await loading;
        break;
    }
    }
    if (!self || !tools || !m_screen || &m_screen->mapTools() != tools)
        co_return;
    m_layerLoads.finish(layer, generation, ok, ok ? std::nullopt : tools->error());
    read();
}

void MapScreenControls::openClientSheet(const QString& kind)
{
    LiveMapScreenState& screen = *m_screen;
    screen.setMapMenuOpen(false);
    if (!mapLayerConditionsOf(screen).supportsClientLayers)
        return;
    // The sheet's layer is shown; its data comes through the layer loads, one at a time, and the
    // sheet follows their progress while it is open.
    const MapLayerSettings& layers = m_layerLoads.settings();
    if (!(kind == QLatin1String("sites") ? layers.showSites : layers.showDeliveries))
        setLayer(kind, true);
    m_clientSheet = kind;
    readSheets();
    emit clientSheetChanged();
}

void MapScreenControls::closeClientSheet()
{
    if (m_clientSheet.isEmpty())
        return;
    m_clientSheet.clear();
    emit clientSheetChanged();
}

void MapScreenControls::readSheets()
{
    if (!m_screen || m_clientSheet.isEmpty())
        return;
    const NativeMapTools& tools = m_screen->mapTools();
    QList<MapSheetDeliveryGroup> groups;
    for (const MapDeliveryGroup& group : tools.deliveries())
        groups.append({group.title, group.colour, group.stops, group.line});
    m_sheets->setSites(tools.sites());
    m_sheets->setDeliveries(std::move(groups), mapLayerFactsOf(*m_screen, MapClientLayer::deliveries).deliveryDate);
    m_sheets->setSwitches(m_layerLoads.settings().showSites, m_layerLoads.settings().showDeliveries);
    m_sheets->setProgress(tools.busy(), tools.error());
}

QCoro::Task<> MapScreenControls::loadDeliveryDay(QDate day)
{
    if (!m_screen)
        co_return;
    QPointer<MapScreenControls> self(this);
    QPointer<NativeMapTools> tools(&m_screen->mapTools());
    const quint64 generation = m_layerLoads.generation();
    auto loading = tools->loadDeliveries(day);
    const bool ok = co_await loading;
    if (!ok || !self || !tools || !m_screen || &m_screen->mapTools() != tools
        || m_layerLoads.generation() != generation)
        co_return;
    // The day's routes are the layer's data now; a layer that was off is shown with them.
    m_layerLoads.markLoaded(MapClientLayer::deliveries);
    if (!m_layerLoads.settings().showDeliveries)
        setLayer(QStringLiteral("deliveries"), true);
    else
        read();
}

void MapScreenControls::readTrail()
{
    QVariantList trail;
    if (m_screen) {
        for (const QList<GeoPoint>& segment : m_screen->fleet().trail) {
            QVariantList points;
            points.reserve(segment.size());
            for (const GeoPoint& point : segment)
                points.append(QVariantMap{{"latitude", point.latitude}, {"longitude", point.longitude}});
            trail.append(QVariant(points));
        }
    }
    m_trailOverlay = std::move(trail);
}

void MapScreenControls::readScreenOverlays()
{
    ScreenOverlays next;
    if (m_screen) {
        next.allClients = m_screen->data().showingAllClients();
        if (const std::optional<QPointF>& first = m_screen->tools().placementPoint)
            next.placementPoint = QVariantMap{{"latitude", first->x()}, {"longitude", first->y()}};
        next.trailMinutes = m_screen->view().trailMinutes;
        if (const std::optional<GeoPoint>& found = m_screen->tools().myLocation)
            next.myLocation = QVariantMap{{"latitude", found->latitude}, {"longitude", found->longitude}};
        next.hidden = m_screen->allClientFavourites() || m_screen->clientSwitching() || m_screen->assetsLoading();
        next.trail = m_trailOverlay;
    }
    if (next == m_screenOverlays)
        return;
    m_screenOverlays = std::move(next);
    emit screenOverlaysChanged();
}

void MapScreenControls::geofencePressed(const QString& geofenceId)
{
    if (!m_screen || m_screen->data().showingAllClients())
        return;
    for (const MapGeofence& zone : m_screen->mapTools().geofences())
        if (zone.id == geofenceId) {
            openGeofenceEditor(zone.point, m_screen->data().selectedClientId(), zone.radius, zone);
            return;
        }
}

void MapScreenControls::fitPoint(double latitude, double longitude)
{
    fitPoints({GeoPoint{latitude, longitude}});
}

void MapScreenControls::fitPoints(const QList<GeoPoint>& points)
{
    if (!m_screen || points.isEmpty() || !m_screen->view().mapReady)
        return;
    LiveMapScreenState& screen = *m_screen;
    screen.stopFollowing();
    emit screen.fitRequested(points, 16);
    screen.viewChanged();
}

QObject* MapScreenControls::savedViews() const
{
    return m_savedViews.get();
}

void MapScreenControls::closeSavedViews()
{
    if (!m_savedViews)
        return;
    m_savedViews->close();
    dropDialog(*this, m_savedViews, &MapScreenControls::savedViewsChanged);
}

namespace {

const char* const accountChanged = "Your account changed. Reopen the map.";

QString namespaceOf(const std::optional<MapViewScope>& scope)
{
    return scope ? scope->accountNamespace() : QString();
}

// The screen's own release of a map of one asset, for as long as the screen is there.
QCoro::Task<> releaseOn(QPointer<LiveMapScreenState> screen)
{
    if (!screen)
        co_return;
    auto releasing = screen->releaseFocusedAsset();
    co_await releasing;
}

// Opening a saved view: the account is verified again and must still be the one the sheet was
// opened for, and the screen's own; the sheet shows the refusal.
QCoro::Task<> applySavedView(QPointer<LiveMapScreenState> screen, MapViewPreferences view, QString account,
                             MapScreenControls::FocusedAssetRelease release)
{
    if (!screen || !screen->inputs().resolveAccount)
        throw std::logic_error(accountChanged);
    const std::function<QCoro::Task<MapViewScope>()> resolve = screen->inputs().resolveAccount;
    auto resolving = resolve();
    const MapViewScope verified = co_await resolving;
    if (!screen || !screen->active() || verified.accountNamespace() != account)
        throw std::logic_error(accountChanged);
    // A view is a view of the fleet: a map of one asset returns to it first.
    if (release) {
        auto releasing = release();
        co_await releasing;
    }
    if (!screen || !screen->active() || namespaceOf(screen->scope().viewScope) != account)
        co_return;
    auto applying = screen->applyView(std::move(view));
    co_await applying;
    if (screen)
        screen->viewChanged();
}

} // namespace

QCoro::Task<> MapScreenControls::openSavedViews()
{
    if (!m_screen || m_savedViews || m_openingSavedViews)
        co_return;
    QPointer<MapScreenControls> self(this);
    QPointer<LiveMapScreenState> screen(m_screen);
    screen->setMapMenuOpen(false);
    m_openingSavedViews = true;
    const auto done = qScopeGuard([self] {
        if (self)
            self->m_openingSavedViews = false;
    });
    const auto current = [&] { return self && screen && self->m_screen == screen && screen->active(); };
    bool failed = false;
    try {
        if (!screen->scope().viewScope) {
            auto loading = screen->loadPreferences();
            co_await loading;
        }
        if (!current())
            co_return;
        const std::function<QCoro::Task<MapViewScope>()> resolve = screen->inputs().resolveAccount;
        MapViewPreferencesStore* store = screen->inputs().viewStore;
        if (!resolve || !store)
            throw std::logic_error("No map account");
        auto resolving = resolve();
        const MapViewScope account = co_await resolving;
        if (!current())
            co_return;
        if (namespaceOf(screen->scope().viewScope) != account.accountNamespace())
            throw std::logic_error("Another map account");
        MapSavedViewsSheetState::Apply apply = [screen, key = account.accountNamespace(),
                                                release = focusedAssetRelease()](MapViewPreferences view) {
            return applySavedView(screen, std::move(view), key, release);
        };
        m_savedViews = std::make_unique<MapSavedViewsSheetState>(*store, account, screen->captureView(),
                                                                 std::move(apply));
        MapSavedViewsSheetState* sheet = m_savedViews.get();
        connect(
            sheet, &MapSavedViewsSheetState::finished, this,
            [this, sheet] {
                if (m_savedViews.get() == sheet)
                    dropDialog(*this, m_savedViews, &MapScreenControls::savedViewsChanged);
            },
            Qt::QueuedConnection);
        emit savedViewsChanged();
        sheet->load();
    } catch (...) {
        failed = true;
    }
    if (failed && screen)
        emit screen->mapMessage(screen->view().preferencesError.value_or(
            QStringLiteral("Could not verify your map account. Try again.")));
}

QCoro::Task<> MapScreenControls::refresh()
{
    if (!m_screen)
        co_return;
    QPointer<MapScreenControls> self(this);
    QPointer<LiveMapScreenState> screen(m_screen);
    // The layers' data go; each switched-on layer loads again once the assets are back.
    m_layerLoads.resetScope(true);
    screen->loadCategoryCatalog(true);
    screen->resetImmobilisation();
    screen->clearTileFailure();
    emit tilesRefreshRequested();
    read();
    // The favourites-only scope is not the live fleet: the controller stays paused there and the
    // favourites are read again instead.
    if (screen->allClientFavourites()) {
        auto loading = screen->loadAllFavouriteRefs(true);
        co_await loading;
    } else {
        auto refreshing = screen->data().refresh();
        co_await refreshing;
    }
    if (!self || !screen || m_screen != screen)
        co_return;
    read();
    // An expired session asks for sign-in, not for the immobiliser.
    if (!screen->data().needsSignIn() && screen->selected())
        emit screen->immobilisationCheckRequested();
}

QQuickItem* MapScreenControls::dialogContext() const
{
    return m_dialogContext.data();
}

void MapScreenControls::setDialogContext(QQuickItem* item)
{
    if (item == m_dialogContext)
        return;
    m_dialogContext = item;
    emit dialogContextChanged();
}

QCoro::Task<> MapScreenControls::editWatchlist()
{
    if (!m_screen || m_editingWatchlist)
        co_return;
    QPointer<MapScreenControls> self(this);
    QPointer<LiveMapScreenState> screen(m_screen);
    screen->setMapMenuOpen(false);
    WatchlistEditor editor = m_watchlistEditor;
    if (!editor)
        editor = [context = m_dialogContext](bool canSaveView, QList<MapWatchlistRule> rules) {
            return showMapWatchlistEditor(context, canSaveView, std::move(rules));
        };
    m_editingWatchlist = true;
    std::optional<MapWatchlistEditorResult> result;
    try {
        auto editing = editor(screen->scope().viewScope.has_value(), screen->filters().watchlistRules);
        result = co_await editing;
    } catch (const std::exception& e) {
        qWarning("The watchlist editor did not open: %s", e.what());
    } catch (...) {
        qWarning("The watchlist editor did not open.");
    }
    if (!self)
        co_return;
    m_editingWatchlist = false;
    if (!result || !screen)
        co_return;
    screen->applyWatchlistRules(result->rules);
    const std::optional<MapViewScope> account = screen->scope().viewScope;
    MapViewPreferencesStore* store = screen->inputs().viewStore;
    if (!result->name || !account || !store)
        co_return;
    // The rules stay applied whether or not the view is stored.
    bool saved = false;
    try {
        auto creating = store->create(*account, *result->name, screen->captureView());
        co_await creating;
        saved = true;
    } catch (...) {
    }
    if (screen)
        emit screen->mapMessage(saved ? QStringLiteral("Watchlist saved to your map views.")
                                      : QStringLiteral("The filter is applied, but the watchlist could not be saved."));
}

void MapScreenControls::arrange(const QString& name)
{
    static const QHash<QString, MapPanelArrangement> arrangements{
        {QStringLiteral("mapFirst"), MapPanelArrangement::mapFirst},
        {QStringLiteral("fleetDesk"), MapPanelArrangement::fleetDesk},
        {QStringLiteral("assetInspection"), MapPanelArrangement::assetInspection}};
    const auto arrangement = arrangements.constFind(name);
    LiveMapScreenState& screen = *m_screen;
    const LiveMapLayoutInputs in = screen.layoutInputs();
    // The arrangements are the wide layout's; a map not laid out yet has no bounds to arrange in.
    if (arrangement == arrangements.constEnd() || !live_map_layout::usesSidebar(in))
        return;
    try {
        screen.panels().applyArrangement(*arrangement, live_map_layout::panelBounds(in));
    } catch (const std::invalid_argument&) {
    }
}

MapScreenControls::FocusedAssetRelease MapScreenControls::focusedAssetRelease() const
{
    if (m_releaseFocusedAsset)
        return m_releaseFocusedAsset;
    return [screen = m_screen] { return releaseOn(screen); };
}

void MapScreenControls::showFleetStatus()
{
    LiveMapScreenState& screen = *m_screen;
    if (!screen.active() || screen.clientSwitching() || !screen.data().preparedBootstrap())
        return;
    // The statistics are of the fleet: a map of one asset returns to it, without waiting.
    if (const FocusedAssetRelease release = focusedAssetRelease())
        release();
    screen.setSearchFocus(false);
    screen.setMapFocused(false);
    screen.panels().setCollapsed(MapFloatingPanelKind::Fleet, false);
    screen.setFleetOpen(true);
    screen.showFleetSidebar();
    // The fleet list on its statistics; a filter change counts as a view change.
    screen.changeFleetFilters([](LiveMapScreenFilters& filters, LiveMapScreenSelection&) { filters.statsMode = true; });
    emit screen.statsRefreshRequested(false);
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
    if (point)
        streetViewAt(*point);
}

void MapScreenControls::streetViewAt(GeoPoint point)
{
    if (m_screen && !launch(mapStreetViewUrl(m_hosts, point)))
        emit m_screen->mapMessage(QStringLiteral("Could not open Street View."));
}

void MapScreenControls::directionsAt(GeoPoint point)
{
    if (!m_screen)
        return;
    bool opened = false;
    try {
        opened = launch(mapDirectionsUrl(webMapsHost(), point.latitude, point.longitude));
    } catch (const std::invalid_argument&) {
        // A host setting that is not a host name opens nothing.
    }
    if (!opened)
        emit m_screen->mapMessage(QStringLiteral("Could not open directions."));
}

QCoro::Task<> MapScreenControls::fullScreen()
{
    QPointer<MapScreenControls> self(this);
    const MapHostReply reply = co_await m_host.invoke(QStringLiteral("toggleFullScreen"));
    if (self && m_screen && reply.message)
        emit m_screen->mapMessage(*reply.message);
}

QCoro::Task<std::optional<GeoPoint>> MapScreenControls::requestMyLocation()
{
    const QPointer<LiveMapScreenState> asking(m_screen);
    if (!asking || !asking->beginLocating())
        co_return std::nullopt;
    const MapHostChannel host = m_host;
    const MapLocationReply reply = co_await host.requestLocation();
    // The answer belongs to the screen that asked, even when the controls moved on meanwhile.
    if (!asking)
        co_return std::nullopt;
    std::optional<GeoPoint> point;
    std::optional<double> accuracy;
    if (reply.position) {
        point = reply.position->point;
        accuracy = reply.position->accuracy;
    }
    asking->endLocating(point, accuracy, point ? std::nullopt : reply.error);
    co_return point;
}

QCoro::Task<> MapScreenControls::findMe()
{
    QPointer<MapScreenControls> self(this);
    const QPointer<LiveMapScreenState> asking(m_screen);
    auto locating = requestMyLocation();
    const std::optional<GeoPoint> point = co_await locating;
    if (!self || !asking || m_screen != asking || !asking->active())
        co_return;
    if (!point) {
        if (const std::optional<QString>& error = asking->tools().myLocationError)
            emit asking->mapMessage(*error);
        co_return;
    }
    asking->stopFollowing();
    emit asking->moveRequested(point->latitude, point->longitude, 15);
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
