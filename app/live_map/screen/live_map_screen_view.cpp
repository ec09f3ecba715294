// Live map screen: the view it opens with, applies, captures, publishes and remembers, and the
// camera placed from it.

#include "live_map/screen/live_map_screen_state.h"

#include "core/clock.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/sync/map_view_preferences_store.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

/// A view application that could not go ahead, with its sentence.
class MapViewApplyError : public std::runtime_error
{
public:
    // toStdString gives UTF-8, and applyPendingView reads what() back as UTF-8, so the sentence
    // survives the trip.
    explicit MapViewApplyError(const QString& message)
        : std::runtime_error(message.toStdString())
    { }
};

const QString loadFailed = QStringLiteral("Could not load map preferences. Open Saved map views to retry.");
// saveRemembered compares the shown error with this text to know whether the message is its own to
// clear.
const QString saveFailed = QStringLiteral("Could not save map preferences. Open Saved map views to retry.");

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(443) == b.port(443);
}

// Views have no copy-with: a changed view is made again from its JSON form.
MapViewPreferences withMembers(const MapViewPreferences& view, const std::function<void(OrderedJson&)>& change)
{
    // The change works on a copy in JSON form; the view passed in stays as it was.
    OrderedJson json = view.toJson();
    change(json);
    return MapViewPreferences::fromJson(json);
}

// Clears what narrows the fleet or places the camera and keeps the look, such as provider and
// layers. The client and the favourites switch are left to the callers, which set them
// differently. With null camera members, applyView fits the assets.
void neutraliseFleetScope(OrderedJson& json)
{
    json["search"] = "";
    json["statuses"] = OrderedJson::array();
    json["power"] = "all";
    json["stats_mode"] = false;
    json["watchlist_rules"] = OrderedJson::array();
    json["collapsed_asset_groups"] = OrderedJson::array();
    json["center_lat"] = nullptr;
    json["center_lng"] = nullptr;
    json["zoom"] = nullptr;
}

} // namespace

// Makes a search text fit to store: at most 500 UTF-16 units, with control characters turned into
// spaces.
QString LiveMapScreenState::sanitisedSearchText(const QString& text)
{
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        // A surrogate pair is taken as one step of two units. With 499 units written a pair would
        // make 501, so the loop ends there and the pair is not cut in half.
        const qsizetype width =
            (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        if (out.size() + width > 500)
            break;
        const char16_t unit = text[i].unicode();
        if (width == 1 && (unit < 0x20 || unit == 0x7F))
            out.append(u' ');
        else
            out.append(text.mid(i, width));
        i += width;
    }
    return out;
}

// The result lies from -180 up to but not including 180, so 180 itself becomes -180.
double LiveMapScreenState::normalLongitude(double longitude)
{
    double shifted = std::fmod(longitude + 180.0, 360.0);
    // fmod keeps the sign of its first operand. For -190 it gives -10, which becomes 350 here and
    // 170 on return.
    if (shifted < 0)
        shifted += 360.0;
    return shifted - 180.0;
}

// A plain map gets its view back unchanged. A map opened for one asset or a set of assets keeps
// the look but drops the filters and the camera.
MapViewPreferences LiveMapScreenState::initialMapView(const MapViewPreferences& view) const
{
    if (!m_inputs.focusedAsset && !m_inputs.assetIds)
        return view;
    return withMembers(view, [this](OrderedJson& json) {
        // A set of assets without a focused one has no single client, so the member becomes null.
        const std::optional<QString> client = m_inputs.focusedAsset ? m_inputs.focusedAsset->clientId() : std::nullopt;
        json["client_id"] = client ? OrderedJson(client->toStdString()) : OrderedJson(nullptr);
        neutraliseFleetScope(json);
        json["favourites_only"] = false;
        OrderedJson& layouts = json["panel_layouts"];
        // Each level is checked before it is indexed, since a view need not hold a layout for the
        // details panel.
        if (layouts.is_object() && layouts.contains("details") && layouts["details"].is_object())
            layouts["details"]["collapsed"] = false;
    });
}

// ---- loading ------------------------------------------------------------------------------

QCoro::Task<> LiveMapScreenState::loadPreferences()
{
    // One load at a time: a second call while the first waits ends at once.
    if (m_view.loadingPreferences)
        co_return;
    QPointer<LiveMapScreenState> self(this);
    m_view.loadingPreferences = true;
    // The count is kept so that a change made by the user during the waits below can be noticed.
    const quint64 changes = m_view.viewChangeCount;
    try {
        if (!m_inputs.resolveAccount)
            throw MapViewApplyError(loadFailed);
        MapViewScope scope = co_await m_inputs.resolveAccount();
        // The screen may be gone after a wait, so self is asked before any member is read. The
        // same pair of checks follows each wait here.
        if (!self || m_released)
            co_return;
        if (!sameOrigin(scope.origin(), m_inputs.origin))
            throw MapViewApplyError(QStringLiteral("The map account does not match this platform."));
        // followAccountSync reads viewScope, so the scope is stored first, and only after the
        // origin check has accepted the account.
        m_scope.viewScope = scope;
        followAccountSync();
        MapViewDocument document;
        if (m_inputs.viewStore)
            document = co_await m_inputs.viewStore->load(scope);
        if (!self || m_released)
            co_return;
        m_view.preferencesError.reset();
        // A view given at launch wins over the remembered one.
        const std::optional<MapViewPreferences> candidate =
            m_inputs.initialView ? m_inputs.initialView : document.remembered();
        const bool moved = m_view.viewChangeCount != changes;
        // A change made during the load wins over the stored view. viewChanged is called again
        // because the earlier call may have stopped before publishing and saving, when the account
        // scope was still unknown.
        if (moved || !candidate) {
            m_view.viewReady = true;
            if (moved)
                viewChanged();
        } else {
            // The view is parked first: restorePendingView leaves it there when the bootstrap is
            // not prepared yet, and a later call can pick it up.
            m_view.pendingView = initialMapView(*candidate);
            restorePendingView();
        }
    } catch (...) {
        if (!self || m_released)
            co_return;
        m_view.preferencesError = loadFailed;
    }
    m_view.loadingPreferences = false;
    // A focused launch becomes ready even when the preferences failed to load, unless a view is
    // still waiting to be applied.
    if (m_scope.launchedFocused && !m_view.pendingView)
        m_view.viewReady = true;
    startFavouritesLoad();
    emitChanged();
}

void LiveMapScreenState::restorePendingView()
{
    if (!m_view.pendingView || !m_data->preparedBootstrap() || m_view.applyingView)
        return;
    // Taking the view out of its slot before applying it means that a repeated call does not apply
    // it twice.
    MapViewPreferences view = *std::exchange(m_view.pendingView, std::nullopt);
    // A plain map keeps the remembered look but opens on the whole fleet.
    if (!m_inputs.initialView && !m_inputs.focusedAsset && !m_inputs.assetIds)
        view = withMembers(view, [this](OrderedJson& json) {
            json["client_id"] = nullptr;
            neutraliseFleetScope(json);
            // Without a client the map opens on the favourites of the account where they are
            // available, otherwise on the fleet.
            json["favourites_only"] = accountFavouritesAvailable();
        });
    applyPendingView(std::move(view));
}

QCoro::Task<> LiveMapScreenState::applyPendingView(MapViewPreferences view)
{
    QPointer<LiveMapScreenState> self(this);
    try {
        // Both kinds of failure end as a sentence in preferencesError, and the map still becomes
        // ready below with the state it has.
        co_await applyView(std::move(view), m_inputs.initialSiteId);
    } catch (const MapViewApplyError& failure) {
        if (self && !m_released)
            m_view.preferencesError = QString::fromUtf8(failure.what());
    } catch (const LiveMapException& failure) {
        if (self && !m_released)
            m_view.preferencesError = failure.message();
    }
    if (!self || m_released)
        co_return;
    // publishWorkspaceView returns while viewReady is false, so the flag is raised first.
    m_view.viewReady = true;
    emitChanged();
    publishWorkspaceView();
}

// ---- applying -----------------------------------------------------------------------------

QCoro::Task<> LiveMapScreenState::applyView(MapViewPreferences view, std::optional<QString> siteId)
{
    const std::optional<LiveMapBootstrap> bootstrap = m_data->preparedBootstrap();
    // The refusals come before any state is touched, so a rejected view leaves the screen as it
    // was.
    if (!bootstrap || m_data->selectingClient())
        throw MapViewApplyError(QStringLiteral("Wait for the map to finish loading."));
    // The view was passed by value and lives in the coroutine's frame, so its fields stay readable
    // after each wait.
    const MapViewPreferencesFields& fields = view.fields();
    if (canChooseClient() && fields.clientId && !bootstrap->hasClient(*fields.clientId))
        throw MapViewApplyError(QStringLiteral("This saved view's client is no longer available."));

    QPointer<LiveMapScreenState> self(this);
    // saveTimerFired does not look at applyingView, so a save still due could otherwise capture a
    // half applied view.
    if (m_saveTimer)
        m_saveTimer->stop();
    // The two tokens tell whether this run is still wanted: a later filter change or a later view
    // makes one of them stale.
    const Generation::Token filterToken = m_filters.fleetFilterGeneration.next();
    const Generation::Token applyToken = m_view.applyGeneration.next();
    const std::optional<QString> siteClient = siteId ? fields.clientId : std::nullopt;
    m_filters.siteFilterId = siteId;
    m_filters.siteFilterClientId = siteClient;
    m_filters.searchFilter.reset();
    m_circle->close();
    m_tools.circlePlacing = false;
    m_tools.circleDone = false;
    // While this is set, viewChanged and publishWorkspaceView return at once, so filling the
    // fields below does not count as a change by the user.
    m_view.applyingView = true;
    const auto current = [&] { return self && !m_released && filterToken.isCurrent() && applyToken.isCurrent(); };
    // Asks for the apply token alone before lowering the flag. If view B starts while A waits, A's
    // finish returns early and applyingView stays up for B; a mere filter change still lets A
    // lower it.
    const auto finish = [&] {
        if (!self || !applyToken.isCurrent())
            return;
        m_view.applyingView = false;
        // A client switch may have cleared the site filter.
        if (siteId && current()) {
            m_filters.siteFilterId = siteId;
            m_filters.siteFilterClientId = siteClient;
        }
    };

    try {
        if (canChooseClient() && fields.clientId && m_data->selectedClientId() != fields.clientId) {
            co_await m_data->selectClient(*fields.clientId);
            // Something newer took over during the switch, so the rest of this view is not applied
            // over it.
            if (!current()) {
                finish();
                co_return;
            }
            // A return from selectClient is not proof of success, so sign-in, the selected client
            // and the error are looked at before the view goes on.
            if (m_data->needsSignIn() || m_data->selectedClientId() != fields.clientId || m_data->error())
                throw MapViewApplyError(QStringLiteral("Could not open the saved view’s client."));
        }

        const bool googleConfigured = bootstrap->googleMapsKey && !bootstrap->googleMapsKey->trimmed().isEmpty();
        // An unknown provider name is read as mapbox, and the choice may still be replaced when
        // Google has no key. The user hears of that at the end through fellBack.
        const MapProviderChoice choice =
            usableMapProvider(mapProviderFromName(fields.provider).value_or(MapProvider::mapbox), googleConfigured);
        const std::optional<MapProvider> provider = choice.provider;
        const bool fellBack = choice.fellBack;

        m_tools.searchFocused = false;
        m_view.previousProvider = m_view.provider;
        m_view.provider = *provider;
        m_view.googleLoading = *provider == MapProvider::google;
        m_view.satellite = fields.satellite;
        m_view.mapboxStyle = fields.mapboxStyle;
        m_filters.settingSearchText = true;
        m_filters.search = fields.search;
        m_filters.settingSearchText = false;
        m_filters.statusFilter = QSet<QString>(fields.statuses.begin(), fields.statuses.end());
        m_filters.powerFilter = fields.power;
        m_filters.assetSort = fields.sort;
        m_filters.grouping = fields.grouping;
        m_filters.collapsedGroups = fields.collapsedAssetGroups;
        m_filters.statsMode = fields.statsMode;
        m_view.chosenSidebarWidth = fields.sidebarWidth;
        m_view.chosenDetailsWidth = fields.detailsWidth;
        m_view.sidebarCollapsed = fields.sidebarCollapsed;
        m_view.layers =
            MapLayerSettings{fields.assetLabels, fields.directionArrows, fields.clustering, fields.showGeofences,
                             fields.showSites,   fields.showDeliveries,  fields.showLegend};
        m_view.layerSwitchesPending = true;
        m_view.panelLayouts = fields.panelLayouts;
        m_view.panelEdgeSnapping = fields.panelEdgeSnapping;
        // A view's layouts were checked when it was read.
        m_panels->replaceLayouts(fields.panelLayouts);
        m_panels->setEdgeSnapping(fields.panelEdgeSnapping);
        m_filters.fleetTable = fields.fleetTable;
        m_filters.fleetTree = fields.fleetTree;
        m_filters.fleetColumns = fields.fleetColumns;
        m_filters.fleetSort = fields.fleetSort;
        m_filters.fleetSortAscending = fields.fleetSortAscending;
        m_filters.fleetColumnWidths = fields.fleetColumnWidths;
        m_view.density = fields.mapDensity;
        m_filters.watchlistRules = fields.watchlistRules;
        invalidateWatchlist();
        m_view.trailMinutes = fields.trailMinutes;
        m_view.tileFailureShown = false;
        m_view.noPositionNoticeDismissed = false;
        m_selection.fleetOpen = false;
        // Someone with a wide choice who opens a plain map without a client gets the favourites,
        // even when the view itself has favourites_only off. A superuser or an account with two
        // clients or more counts as such.
        const bool mayChooseWidely = bootstrap->isSuperuser || bootstrap->clients.size() >= 2;
        m_favourites.favouritesOnly = fields.favouritesOnly
            || (mayChooseWidely && !m_inputs.focusedAsset && !m_inputs.assetIds && !fields.clientId);
        resetSelection();
        // The camera needs latitude, longitude and zoom together; with one missing the view counts
        // as having none.
        const bool hasCamera = fields.centerLat && fields.centerLng && fields.zoom;
        m_view.pendingCamera = hasCamera ? std::optional<MapViewPreferences>(view) : std::nullopt;
        m_view.cameraPlaced = hasCamera;

        // restoreCamera also returns false when the map is not laid out yet. hasCamera keeps that
        // case from being fitted, as mapLaidOut will use the waiting camera.
        if (!restoreCamera() && !hasCamera && m_view.mapReady && !m_data->loading())
            m_view.cameraPlaced = fitAll();

        if (allClientFavourites()) {
            // Kept from the first entry alone, so applying another favourites view does not
            // replace the view to return to.
            if (!m_favourites.favouritesReturnView)
                m_favourites.favouritesReturnView =
                    withMembers(view, [](OrderedJson& json) { json["favourites_only"] = false; });
            // Drops a camera still waiting and marks none as placed, which leaves a later fit to
            // the favourites open.
            m_view.pendingCamera.reset();
            m_view.cameraPlaced = false;
            m_data->pause();
            startFavouritesLoad();
        } else if (m_scope.active) {
            co_await m_data->resume();
            // Resuming is a wait too, so the run may have been overtaken here as well.
            if (!current()) {
                finish();
                co_return;
            }
        }
        loadTrail();
        loadWatchlistFacts();
        if (fellBack)
            emit mapMessage(QString::fromLatin1(mapProviderUnavailableMessage));
    } catch (...) {
        // The flag has to come down before the error travels on, otherwise later changes would be
        // neither published nor saved.
        finish();
        throw;
    }
    // finish comes before the signal so that listeners find applyingView already lowered.
    finish();
    emitChanged();
}

// Clears the marks, the follow and the filters that came from a cluster, bucket or category. It
// emits nothing; the caller announces the change.
void LiveMapScreenState::resetSelection()
{
    m_selection.selection.clear();
    m_selection.selecting = false;
    m_selection.selectionOnly = false;
    if (m_selection.followedId)
        m_selection.followGeneration.next();
    m_selection.followedId.reset();
    m_selection.selectedId.reset();
    m_selection.listedAssetIds.reset();
    m_filters.bucketAssetIds.reset();
    m_filters.bucketLabel.reset();
    m_filters.categoryFilterId.reset();
    m_filters.categoryFilterLabel.reset();
    m_selection.immobilisationGeneration.next();
}

// ---- capturing, publishing and saving -----------------------------------------------------------

MapViewPreferences LiveMapScreenState::captureView() const
{
    MapViewPreferencesFields fields;
    fields.provider = mapProviderName(m_view.provider);
    fields.satellite = m_view.satellite;
    fields.mapboxStyle = m_view.mapboxStyle;
    fields.clientId = m_data->selectedClientId();
    // The live text may be longer than what is stored, so it is trimmed to the limit here and not
    // while the user types.
    fields.search = sanitisedSearchText(m_filters.search);
    fields.statuses = QStringList(m_filters.statusFilter.begin(), m_filters.statusFilter.end());
    // A QSet has no fixed order, so sorting makes the same filter give the same list.
    fields.statuses.sort();
    fields.power = m_filters.powerFilter;
    fields.sort = m_filters.assetSort;
    fields.grouping = m_filters.grouping;
    fields.collapsedAssetGroups = m_filters.collapsedGroups;
    // Before the map is laid out the centre stays unset, and applyView later reads that as no
    // camera.
    if (m_view.mapReady && m_view.camera) {
        fields.centerLat = m_view.camera->latitude;
        // A camera dragged past the date line is stored in range, so 181 becomes -179.
        fields.centerLng = normalLongitude(m_view.camera->longitude);
        fields.zoom = m_view.camera->zoom;
    }
    fields.statsMode = m_filters.statsMode;
    fields.sidebarWidth = m_view.chosenSidebarWidth;
    fields.detailsWidth = m_view.chosenDetailsWidth;
    fields.sidebarCollapsed = m_view.sidebarCollapsed;
    fields.favouritesOnly = m_favourites.favouritesOnly;
    fields.assetLabels = m_view.layers.assetLabels;
    fields.directionArrows = m_view.layers.directionArrows;
    fields.clustering = m_view.layers.clustering;
    fields.showGeofences = m_view.layers.showGeofences;
    fields.showSites = m_view.layers.showSites;
    fields.showDeliveries = m_view.layers.showDeliveries;
    fields.showLegend = m_view.layers.showLegend;
    fields.panelLayouts = m_view.panelLayouts;
    fields.fleetTable = m_filters.fleetTable;
    fields.fleetTree = m_filters.fleetTree;
    fields.fleetSortAscending = m_filters.fleetSortAscending;
    fields.fleetColumns = m_filters.fleetColumns;
    fields.fleetSort = m_filters.fleetSort;
    fields.trailMinutes = m_view.trailMinutes;
    fields.mapDensity = m_view.density;
    fields.panelEdgeSnapping = m_view.panelEdgeSnapping;
    fields.fleetColumnWidths = m_filters.fleetColumnWidths;
    fields.watchlistRules = m_filters.watchlistRules;
    const MapViewPreferences current(fields);
    if (!allClientFavourites() || !m_favourites.favouritesReturnView)
        return current;
    // The favourites scope keeps the view it was entered from, with this presentation over it.
    const OrderedJson now = current.toJson();
    // Client, search, statuses and camera stay those of the view to return to; the listed members
    // take today's values, so changes to the look made among the favourites are kept.
    return withMembers(*m_favourites.favouritesReturnView, [&now](OrderedJson& json) {
        json["favourites_only"] = true;
        for (const char* key : {"asset_labels", "direction_arrows", "clustering", "show_legend", "fleet_table",
                                "fleet_tree", "fleet_columns", "fleet_sort", "fleet_sort_ascending",
                                "fleet_column_widths", "map_density", "panel_edge_snapping", "watchlist_rules"})
            json[key] = now[key];
        json["fleet_columns_version"] = 2;
    });
}

void LiveMapScreenState::onPanelsChanged()
{
    if (m_released)
        return;
    // The panels hold the truth and are copied first, because viewChanged publishes a capture that
    // reads these members.
    m_view.panelLayouts = m_panels->layouts();
    m_view.panelEdgeSnapping = m_panels->edgeSnapping();
    m_view.mapFocused = m_panels->mapFocused();
    viewChanged();
    emitChanged();
}

// The common end of changes made by the user: it counts them, publishes the view at once and
// leaves the save to the timer.
void LiveMapScreenState::viewChanged()
{
    if (m_released || m_view.applyingView)
        return;
    // loadPreferences compares this count to see whether the user moved the view while it was
    // loading.
    ++m_view.viewChangeCount;
    // The user has acted, so a stored view still waiting must not be applied over that.
    m_view.pendingView.reset();
    m_view.viewReady = true;
    // Without an account scope there is nowhere to save. The count above stays, and
    // loadPreferences comes back here once it knows the scope.
    if (!m_scope.viewScope)
        return;
    publishWorkspaceView();
    // The timer is made at the first change and used again after that.
    if (!m_saveTimer) {
        m_saveTimer = m_services.clock->createTimer(this);
        m_saveTimer->setSingleShot(true);
        connect(m_saveTimer, &Timer::timeout, this, &LiveMapScreenState::saveTimerFired);
    }
    m_saveTimer->start(saveDelay);
}

void LiveMapScreenState::saveTimerFired()
{
    // The due save is dropped in these states, as the capture would mix in a client that is still
    // changing. The next viewChanged starts the timer again.
    if (m_released || m_data->needsSignIn() || m_data->loading() || m_data->selectingClient())
        return;
    // One capture serves both calls, so the tab and the store get the same view.
    const MapViewPreferences view = captureView();
    publishWorkspaceView(view);
    saveRemembered(view);
}

QCoro::Task<> LiveMapScreenState::saveRemembered(MapViewPreferences view)
{
    // A map launched on an asset or a site is a special look and does not replace the remembered
    // view.
    if (m_scope.launchedFocused || m_inputs.initialSiteId || !m_scope.viewScope || !m_inputs.viewStore)
        co_return;
    QPointer<LiveMapScreenState> self(this);
    MapViewPreferencesStore* store = m_inputs.viewStore;
    // A copy, since viewScope may be replaced while the save runs.
    const MapViewScope scope = *m_scope.viewScope;
    bool failed = false;
    try {
        co_await store->saveRemembered(scope, std::move(view));
    } catch (...) {
        failed = true;
    }
    if (!self || m_released)
        co_return;
    // A success clears a save message but leaves other errors, such as a failed load, in place.
    if (failed)
        m_view.preferencesError = saveFailed;
    else if (m_view.preferencesError == saveFailed)
        m_view.preferencesError.reset();
    emitChanged();
}

NativeMapTabRequest LiveMapScreenState::workspaceRequest(const MapViewPreferences& view) const
{
    NativeMapTabRequest request;
    if (m_inputs.focusedAsset)
        request.assetId = m_inputs.focusedAsset->assetId();
    request.assetIds = m_inputs.assetIds;
    if (m_inputs.assetIds)
        request.assetLabel = m_inputs.assetSetLabel;
    // A focused asset names its own client. With a site filter the client kept with the site goes
    // first, then the selected one; otherwise the client is found only inside the view.
    if (m_inputs.focusedAsset)
        request.clientId = m_inputs.focusedAsset->clientId();
    else if (m_filters.siteFilterId)
        request.clientId = m_filters.siteFilterClientId ? m_filters.siteFilterClientId : m_data->selectedClientId();
    request.siteId = m_filters.siteFilterId;
    request.view = Json(view.toJson());
    return request;
}

void LiveMapScreenState::publishWorkspaceView(const std::optional<MapViewPreferences>& view)
{
    // Publishing waits until the view is ready and settled, so that the tab does not remember a
    // state between two clients.
    if (m_released || !m_view.viewReady || !m_scope.viewScope || m_view.applyingView || m_data->needsSignIn()
        || m_data->loading() || m_data->selectingClient() || !m_tabScope)
        return;
    m_tabScope->updateMapRequest(workspaceRequest(view ? *view : captureView()));
}

// ---- camera -------------------------------------------------------------------------------

void LiveMapScreenState::mapLaidOut()
{
    // The first layout alone counts; later calls return here.
    if (m_released || m_view.mapReady)
        return;
    m_view.mapReady = true;
    afterFrame([this] {
        if (m_released)
            return;
        // A waiting camera goes first. Fitting is left out while a view is being applied or when a
        // camera already stands.
        if (!restoreCamera() && !m_view.applyingView && !m_view.cameraPlaced)
            m_view.cameraPlaced = fitAll();
        publishWorkspaceView();
    });
}

void LiveMapScreenState::cameraMoved(double latitude, double longitude, double zoom, bool gesture)
{
    if (m_released)
        return;
    // The position is kept for moves of both kinds, as captureView and the marker taps read it.
    m_view.camera = MapCameraPosition{latitude, longitude, zoom};
    // Moves the screen asked for itself end here, so they are not taken for a change by the user.
    if (!gesture)
        return;
    // Dragging the map away ends the follow, which would otherwise pull the camera back.
    if (m_selection.followedId) {
        m_selection.followGeneration.next();
        m_selection.followedId.reset();
        loadTrail();
    }
    viewChanged();
}

bool LiveMapScreenState::restoreCamera()
{
    if (!m_view.mapReady || !m_view.pendingCamera)
        return false;
    // Taken out of its slot, so the camera is placed once. applyView stores it only with all three
    // members set, which is why they are read below without a check.
    const MapViewPreferencesFields fields = std::exchange(m_view.pendingCamera, std::nullopt)->fields();
    // Keeps a stored zoom in range: 25 becomes 19 and 0.2 becomes 1.
    const double zoom = std::clamp(*fields.zoom, 1.0, 19.0);
    m_view.camera = MapCameraPosition{*fields.centerLat, *fields.centerLng, zoom};
    m_view.cameraPlaced = true;
    emit moveRequested(*fields.centerLat, *fields.centerLng, zoom);
    return true;
}

void LiveMapScreenState::fitVisibleAssets()
{
    if (m_released)
        return;
    stopFollowing();
    // The view counts as changed only when there was something to fit.
    if (fitAll())
        viewChanged();
}

void LiveMapScreenState::localBack()
{
    if (m_released || !localBackLabel())
        return;
    // QCoro starts the task when it is called, so letting go of it here does not stop it.
    auto back = handleLocalBack();
    Q_UNUSED(back)
}

// False means that no fit was asked for, because the map is not laid out or no filtered asset has
// a position. Callers store the result in cameraPlaced, so a later try stays possible.
bool LiveMapScreenState::fitAll()
{
    if (!m_view.mapReady)
        return false;
    QList<GeoPoint> points;
    for (const LiveMapAsset& asset : filteredCandidates())
        if (const std::optional<GeoPoint> point = asset.mapPosition())
            points.append(*point);
    if (points.isEmpty())
        return false;
    emit fitRequested(points, 16);
    return true;
}

void LiveMapScreenState::setProvider(MapProvider provider)
{
    if (m_released || provider == m_view.provider)
        return;
    m_view.previousProvider = m_view.provider;
    m_view.provider = provider;
    // The notice about failed tiles belongs to the former provider, so the new one starts without
    // it.
    m_view.tileFailureShown = false;
    viewChanged();
    emitChanged();
}

void LiveMapScreenState::setBasemap(MapProvider provider, bool satellite, std::optional<QString> mapboxStyle,
                                    bool googleLoading)
{
    if (m_released)
        return;
    // A change of style alone keeps the provider, and previousProvider must not be overwritten
    // with the current one then.
    if (provider != m_view.provider)
        m_view.previousProvider = m_view.provider;
    m_view.provider = provider;
    m_view.satellite = satellite;
    m_view.mapboxStyle = std::move(mapboxStyle);
    m_view.googleLoading = googleLoading;
    m_view.tileFailureShown = false;
    viewChanged();
    emitChanged();
}

namespace {

// True when the field took a new value.
template <typename T>
bool assignChanged(T& field, T value)
{
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}

} // namespace

void LiveMapScreenState::setDensity(const QString& density)
{
    // The released test stands first, so the field is not written after release. An equal value
    // neither saves nor emits.
    if (!m_released && assignChanged(m_view.density, density)) {
        viewChanged();
        emitChanged();
    }
}

void LiveMapScreenState::setMapFocused(bool focused)
{
    if (!m_released && assignChanged(m_view.mapFocused, focused)) {
        viewChanged();
        emitChanged();
    }
}

void LiveMapScreenState::setPanelEdgeSnapping(bool on)
{
    if (!m_released && assignChanged(m_view.panelEdgeSnapping, on)) {
        viewChanged();
        emitChanged();
    }
}

void LiveMapScreenState::setLayers(const MapLayerSettings& layers)
{
    // Setting the same switches again would start a save for nothing.
    if (m_released || layers == m_view.layers)
        return;
    m_view.layers = layers;
    viewChanged();
    emitChanged();
}

void LiveMapScreenState::toggleFollow(const QString& assetId)
{
    if (m_released)
        return;
    // Moves on before either branch, so work begun for the former follow is stale whether this
    // call stops it or starts another.
    m_selection.followGeneration.next();
    if (m_selection.followedId == assetId) {
        m_selection.followedId.reset();
    } else if (const std::optional<LiveMapAsset> asset = assetById(assetId)) {
        m_selection.followedId = assetId;
        recentreFollowed();
    }
    loadTrail();
    viewChanged();
    emitChanged();
}

void LiveMapScreenState::recentreFollowed()
{
    afterFrame([this] {
        // Read a frame later, when the fleet list may have been opened; the camera then stays
        // where it is.
        if (m_released || !m_view.mapReady || m_selection.fleetOpen)
            return;
        // The followed asset is looked up now and not when the call was made, so a follow that
        // ended or changed meanwhile is respected.
        if (const std::optional<LiveMapAsset> f = followed())
            if (const std::optional<GeoPoint> point = f->mapPosition()) {
                emit centreRequested(point->latitude, point->longitude, m_view.camera ? m_view.camera->zoom : 16.0);
                // The resulting camera move is no gesture and would not be saved by cameraMoved,
                // so the change is reported here.
                viewChanged();
            }
    });
}

void LiveMapScreenState::stopFollowing()
{
    if (m_selection.followedId) {
        m_selection.followGeneration.next();
        m_selection.followedId.reset();
    }
    // The trail and the signal follow even when nothing was followed, so callers can rely on both.
    loadTrail();
    emitChanged();
}

} // namespace vantorel
