#pragma once

#include "desktop/native_tab_requests.h"
#include "desktop/native_tab_scopes.h"
#include "live_map/client/fleet_snapshot.h"
#include "live_map/client/map_favourites.h"
#include "live_map/fleet/fleet_asset_lookups.h"
#include "live_map/fleet/fleet_candidates.h"
#include "live_map/fleet/map_category_assignment.h"
#include "live_map/fleet/map_fleet_page_storage.h"
#include "live_map/screen/live_map_layout.h"
#include "live_map/screen/live_map_screen_parts.h"
#include "live_map/screen/map_floating_panel_controller.h"
#include "live_map/sync/map_view_preferences.h"
#include "live_map/tools/map_circle_selection_controller.h"
#include "live_map/tools/map_measurement_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class LiveMapMarkerInputs;

class AppLifecycle;
class Clock;
class LiveMapController;
class LiveMapApi;
class LiveMapControllerClient;
class MapFavouritesController;
class MapCategoryCatalog;
class MapKeepAwake;
class MapViewPreferencesStore;
class NativeMapTools;
class PostFrameCallbacks;
class Timer;
class UrlLauncher;
struct NativeHubAction;

/// What a live map screen is opened with, handed through by its tab host.
struct LiveMapScreenInputs
{
    using TrailFetch =
        std::function<QCoro::Task<QList<QList<GeoPoint>>>(LiveMapAsset asset, qint64 fromMs, qint64 toMs)>;

    /// The origin of the map tab's platform client.
    QUrl origin;
    /// Closes the map tab's platform client; run once when the screen is released.
    std::function<void()> closeApi;
    std::function<void(const QString& assetId)> onOpenAssetPage;
    std::function<void()> onSessionExpired;
    std::function<void()> onExit;
    std::function<QCoro::Task<MapViewScope>()> resolveAccount;
    /// Not owned; none keeps no view memory.
    MapViewPreferencesStore* viewStore = nullptr;
    std::optional<MapViewPreferences> initialView;
    std::optional<QString> initialSiteId;
    std::optional<QStringList> assetIds;
    std::optional<QString> assetSetLabel;
    std::optional<MapFavouriteRef> focusedAsset;
    /// Reads the recent movement of an asset; none draws no trail.
    TrailFetch fetchTrail;
    /// Reads the watchlist readings of `assets` (each with its client) for the account
    /// `websiteUserId` while `isCurrent` holds; none loads no readings.
    using WatchlistFactsFetch = std::function<QCoro::Task<NativeWatchlistFactsSnapshot>(
        std::optional<QString> websiteUserId, std::function<bool()> isCurrent, QList<LiveMapAsset> assets)>;
    WatchlistFactsFetch fetchWatchlistFacts;
    /// Makes the account's category catalogue over the tab's client; none keeps no catalogue.
    std::function<std::unique_ptr<MapCategoryCatalog>()> makeCategoryCatalog;
    /// Opens an asset-control client for category and site assignment; none where the account
    /// may not use asset control.
    AssetControlRepositoryFactory createAssetControlRepository;
    /// Opens an asset's settings page at the address while `isCurrent` holds; none where the
    /// account may not use asset control.
    std::function<QCoro::Task<>(QUrl address, std::function<bool()> isCurrent)> onOpenAssetSettings;
    /// The tab's platform client for the account search; none offers no account search.
    QPointer<LiveMapApi> searchApi;
    /// Opens an asset's own map, history or pre-start through the workspace.
    std::function<void(const NativeHubAction& action, const QString& label)> onNativeAction;
};

/// How `setFavouritesOnly` enters or leaves the favourites scope.
struct FavouritesOnlyOptions
{
    /// Running scope requests (a search hand-off) are not overtaken.
    bool preserveSearchRequest = false;
    /// Leaving returns to the client fleet's view that was kept on entering.
    bool restoreView = true;
    /// Leaving starts the live fleet again.
    bool resumeFleet = true;
};

/// The favourites scope's status block under the panel header; empty when nothing is to say.
struct FavouritesStatus
{
    /// "Refreshing favourites…" or the error's sentence; empty for neither.
    QString line;
    /// How many saved favourites the platform did not return, with what that means.
    QString unavailableLine;
    /// The retry and leave buttons show (after an error).
    bool buttons = false;
    /// "Return to client fleet" or "All assets".
    QString leaveLabel;
    /// The leave button shows all assets rather than returning to the client fleet.
    bool leaveShowsAllAssets = false;
};

/// What the screen runs on; pointers are not owned and must outlive the screen.
struct LiveMapScreenServices
{
    Clock* clock = nullptr;
    /// None: the app counts as in the foreground.
    AppLifecycle* lifecycle = nullptr;
    PostFrameCallbacks* frames = nullptr;
    /// None: the app's shared arbiter.
    MapKeepAwake* keepAwake = nullptr;
    /// The map's own platform client, for the live controller and the tools.
    LiveMapControllerClient* client = nullptr;
    /// Opens addresses outside the app; none: the desktop's.
    UrlLauncher* launcher = nullptr;
};

/// The state of one live map screen: the live asset set and the tools of its tab, the view it
/// applies, captures and remembers, its timers, which run only while the tab is shown and the
/// app is in the foreground, the local back steps and what it publishes to its tab.
///
/// The fields are grouped in parts (scope, favourites, view, filters, selection, tools, fleet,
/// watchlist), each a QObject with its own changed(), read through the const getters (and by
/// QML through the `…Part` properties); every change goes through a member so that generation
/// counters stay in one place, and each of the screen's changes asks every part to publish.
/// changed() stays the signal of what the screen derives from several parts and the live data.
class LiveMapScreenState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QString mapScopeLabel READ mapScopeLabel NOTIFY changed)
    Q_PROPERTY(QString localBackLabel READ localBackLabelText NOTIFY changed)
    Q_PROPERTY(bool blinkOn READ blinkOn NOTIFY blinkChanged)
    Q_PROPERTY(qint64 ageTick READ ageTick NOTIFY ageTickChanged)
    Q_PROPERTY(bool tileFailureShown READ tileFailureShown NOTIFY changed)
    Q_PROPERTY(QString preferencesError READ preferencesErrorText NOTIFY changed)
    Q_PROPERTY(QString keepAwakeError READ keepAwakeError NOTIFY changed)
    // The arrangement by width, for the view's slots.
    Q_PROPERTY(bool usesSidebar READ usesSidebar NOTIFY changed)
    Q_PROPERTY(bool fleetPanelShown READ fleetPanelShown NOTIFY changed)
    Q_PROPERTY(bool fleetSheetMode READ fleetSheetMode NOTIFY changed)
    Q_PROPERTY(bool detailsShown READ detailsShown NOTIFY changed)
    Q_PROPERTY(QRectF fleetPanelRect READ fleetPanelRect NOTIFY changed)
    Q_PROPERTY(QRectF detailsPanelRect READ detailsPanelRect NOTIFY changed)
    Q_PROPERTY(bool showSidebarButtonShown READ showSidebarButtonShown NOTIFY changed)
    Q_PROPERTY(QRectF showSidebarButtonRect READ showSidebarButtonRect NOTIFY changed)
    // The tool panels: framed from 720 px, plain boxes below.
    Q_PROPERTY(bool layersPanelShown READ layersPanelShown NOTIFY changed)
    Q_PROPERTY(bool legendPanelShown READ legendPanelShown NOTIFY changed)
    Q_PROPERTY(QRectF measurementPanelRect READ measurementPanelRect NOTIFY changed)
    Q_PROPERTY(QRectF layersPanelRect READ layersPanelRect NOTIFY changed)
    Q_PROPERTY(QRectF legendPanelRect READ legendPanelRect NOTIFY changed)
    // The drawing tools the screen owns for its life.
    Q_PROPERTY(vantorel::MapMeasurementController* measurement READ measurementObject CONSTANT)
    Q_PROPERTY(vantorel::MapCircleSelectionController* circleSelection READ circleSelectionObject CONSTANT)
    Q_PROPERTY(QString circleSelectionHint READ circleSelectionHint NOTIFY changed)
    Q_PROPERTY(bool layersPanelOpen READ layersPanelOpen NOTIFY changed)
    // What the map's keys depend on.
    Q_PROPERTY(bool assetsLoading READ assetsLoading NOTIFY changed)
    Q_PROPERTY(QString assetsError READ assetsErrorText NOTIFY changed)
    Q_PROPERTY(bool assetsKnown READ assetsKnown NOTIFY changed)
    Q_PROPERTY(bool clientSwitching READ clientSwitching NOTIFY changed)
    Q_PROPERTY(bool selectedAssetExists READ selectedAssetExists NOTIFY changed)
    // The parts, read-only for QML; each notifies on its own.
    Q_PROPERTY(QObject* scopePart READ scopeObject CONSTANT)
    Q_PROPERTY(QObject* favouritesPart READ favouritesObject CONSTANT)
    Q_PROPERTY(QObject* viewPart READ viewObject CONSTANT)
    Q_PROPERTY(QObject* filtersPart READ filtersObject CONSTANT)
    Q_PROPERTY(QObject* selectionPart READ selectionObject CONSTANT)
    Q_PROPERTY(QObject* toolsPart READ toolsObject CONSTANT)
    Q_PROPERTY(QObject* fleetPart READ fleetObject CONSTANT)
    Q_PROPERTY(QObject* watchlistPart READ watchlistObject CONSTANT)

public:
    static constexpr std::chrono::seconds ageInterval{15};
    static constexpr std::chrono::seconds statsInterval{120};
    static constexpr std::chrono::seconds trailInterval{60};
    static constexpr std::chrono::seconds watchlistInterval{60};
    static constexpr std::chrono::milliseconds blinkInterval{500};
    static constexpr std::chrono::milliseconds saveDelay{500};

    LiveMapScreenState(LiveMapScreenInputs inputs, LiveMapScreenServices services, QObject* parent = nullptr);
    ~LiveMapScreenState() override;

    /// Start-up: lifecycle, listeners, then the view document loads. Nothing loads from the
    /// platform until the screen is active.
    void start();
    /// Release, in order; the platform client is closed. Also run by the destructor.
    void release();

    // ---- parts --------------------------------------------------------------------------
    // Read-only: a panel connects to a part's signals through these and never writes it.
    const LiveMapScreenScope& scope() const { return m_scope; }
    const LiveMapScreenFavourites& favourites() const { return m_favourites; }
    const LiveMapScreenView& view() const { return m_view; }
    const LiveMapScreenFilters& filters() const { return m_filters; }
    /// The fleet panel's view state for the screen's life (open tree branches).
    MapFleetPageStorage& fleetPageStorage() { return m_fleetPageStorage; }
    const LiveMapScreenSelection& selection() const { return m_selection; }
    const LiveMapScreenTools& tools() const { return m_tools; }
    const LiveMapScreenFleet& fleet() const { return m_fleet; }
    const LiveMapScreenWatchlist& watchlist() const { return m_watchlist; }
    LiveMapController& data() const { return *m_data; }
    // The parts for QML, as plain objects: their properties have no WRITE.
    QObject* scopeObject() { return &m_scope; }
    QObject* favouritesObject() { return &m_favourites; }
    QObject* viewObject() { return &m_view; }
    QObject* filtersObject() { return &m_filters; }
    QObject* selectionObject() { return &m_selection; }
    QObject* toolsObject() { return &m_tools; }
    QObject* fleetObject() { return &m_fleet; }
    QObject* watchlistObject() { return &m_watchlist; }
    Clock& clock() const { return *m_services.clock; }
    NativeMapTools& mapTools() const { return *m_mapTools; }
    /// The account's category names, or null when the tab gave no catalogue.
    MapCategoryCatalog* categoryCatalog() const { return m_categories.get(); }
    /// Loads the category catalogue where the fleet's own metadata does not name every category:
    /// the favourites across clients and an asset set. Elsewhere nothing happens.
    void loadCategoryCatalog(bool force);
    MapMeasurementController& measurement() const { return *m_measurement; }
    MapCircleSelectionController& circleSelection() const { return *m_circle; }
    MapMeasurementController* measurementObject() const { return m_measurement.get(); }
    MapCircleSelectionController* circleSelectionObject() const { return m_circle.get(); }
    /// Where the wide layout's floating panels are; its changes count as view changes.
    MapFloatingPanelsController& panels() const { return *m_panels; }

    bool active() const { return m_scope.active; }
    bool blinkOn() const { return m_tools.blinkOn; }
    qint64 ageTick() const { return m_tools.ageTick; }
    bool tileFailureShown() const { return m_view.tileFailureShown; }
    QString preferencesErrorText() const { return m_view.preferencesError.value_or(QString()); }
    QString keepAwakeError() const { return m_keepAwakeError.value_or(QString()); }
    /// Timers that run now, by name: "age", "stats", "trail", "watchlist", "blink", "save".
    QStringList runningTimers() const;

    // ---- derived scope values -------------------------------------------------------------
    bool assetSelectionActive() const;
    bool accountFavouritesAvailable() const;
    bool allClientFavourites() const;
    bool accountWideFavourites() const;
    QList<LiveMapAsset> assets() const;
    std::optional<LiveMapAsset> selected() const;
    std::optional<LiveMapAsset> followed() const;
    bool clientBusy() const;
    bool toolsScopeUnavailable() const;
    QString expectedToolsScope() const;
    bool canChooseClient() const;

    // ---- category and site assignment (live_map_screen_assignment.cpp) ----------------------
    /// Account, client, favourites scope and all-clients view as one text; a drag, menu or
    /// assignment started under another key is stale.
    QString categoryScopeKey() const;
    /// Assignment is offered now: asset control is available, the screen is active, and neither
    /// the live data nor the shown favourites scope waits for a new sign-in or a client.
    bool categoryActionsAvailable() const;
    /// Makes the categories an assignment session named known to the fleet's metadata.
    void learnCategoryNames(const QList<QPair<QString, QString>>& idsAndNames);
    /// Reloads the assets after an assignment: the favourites scope's or the live fleet.
    QCoro::Task<> refreshCategoryAssets();
    /// Copies an asset's position as "latitude, longitude" with six decimals; false without one.
    bool copyAssetLocation(const QString& assetId);

    // ---- watchlist readings (live_map_screen_watchlist.cpp) ------------------------------------
    /// Loads the readings of the fleet shown while rules are in force and the map is live and
    /// settled; nothing when the same fleet's readings are loading, or are loaded and `force`
    /// is not set. A forced reload of the same fleet keeps the old readings shown until then.
    void loadWatchlistFacts(bool force = false);
    /// Drops the readings and any load of them.
    void invalidateWatchlist();
    /// The readings' own clock while there are readings, else now.
    MapWatchlistTime watchlistNow() const;
    /// How many loaded assets the rules cannot decide on (missing, stale or unsupported readings).
    int watchlistUndecidedCount() const;
    /// New rules in force (the editor's): the readings go, the view counts as changed, and the
    /// readings and statistics load again.
    void applyWatchlistRules(QList<MapWatchlistRule> rules);
    /// "Clear watchlist": no rules and no readings, the view changed and the statistics
    /// refreshed; the trail and the camera stay.
    void clearWatchlist();

    // ---- the account search hand-off (live_map_screen_search.cpp) -----------------------------
    /// The fleet panel shows the account search in place of its list: a searchable map (not an
    /// asset selection), the Assets tab outside selection mode, and 2 to 120 typed characters.
    bool accountSearchShown() const;
    /// The website user id of the account the map is scoped to, as text.
    std::optional<QString> searchWebsiteUserId() const;
    /// A chosen hit narrows the map to it: its client shown, the search text cleared, the filter
    /// set, an asset hit selected and the camera fitted to what the filter holds. An asset of
    /// another client, where clients may be chosen, opens that asset's own map instead.
    QCoro::Task<> applyFleetSearchFilter(MapFleetSearchFilter filter);
    /// A hit's "History" or "Pre-start" opens through the workspace; any other kind is dropped.
    void openFleetSearchAction(const NativeHubAction& action, const QString& title);
    /// Drops the chosen search hit's filter.
    void clearFleetSearchFilter();

    // ---- fleet panel members the screen calls -----------------------------------------------
    /// The assets that pass every fleet filter, memoised per asset revision and filter change.
    const QList<LiveMapAsset>& filteredCandidates();
    /// Whether any filtered candidate's effective status flashes (memoised with them).
    bool filteredCandidatesFlash();
    /// The build of filteredCandidates() (read it first), and the rows whose record changed
    /// since the build `since` (each once, in no order), when the rows otherwise held the same assets
    /// in the same order all along; none when not known.
    quint64 filteredCandidatesBuild() const { return m_fleet.candidatesBuild; }
    std::optional<std::vector<qsizetype>> filteredCandidatesChangedSince(std::optional<quint64> since) const;
    /// Brings the candidates' build up to the fleet's revision without reading a record, when
    /// the fleet's stream moved only what its assets draw since they were listed and the list
    /// holds every asset in an order none of that moves: true when the build is then current.
    /// filteredCandidates() still hands out the records as listed until it is read again.
    bool followDrawnCandidates();
    /// As filteredCandidatesChangedSince(), when every build since `since` changed only what
    /// its rows draw (drawnValuesOfRow()); none otherwise.
    std::optional<std::vector<qsizetype>> drawnCandidatesChangedSince(std::optional<quint64> since) const;
    /// What the candidate at `row` draws now, after followDrawnCandidates() gave true.
    const AssetHotValues& drawnValuesOfRow(qsizetype row) const;
    /// Brings `markers` to the candidates, writing only what changed since they last took a
    /// build (from the drawn values when only they moved); `whole` reads every record. True
    /// when the inputs changed.
    bool updateMarkerInputs(LiveMapMarkerInputs& markers, bool whole);
    /// The fleet panel's tree scope over the candidates (its active tree node); none keeps them all.
    using FleetListScope = std::function<QList<LiveMapAsset>(const QList<LiveMapAsset>&)>;
    void setFleetListScope(FleetListScope scope) { m_fleetListScope = std::move(scope); }
    /// The fleet list order: the filtered candidates within the active tree node.
    QList<LiveMapAsset> fleetListOrder();
    /// What the candidates are filtered and sorted by now; the lookups must outlive the rules.
    FleetCandidateRules fleetCandidateRules(const FleetAssetLookups& lookups) const;
    /// The names of the assets as the fleet panel shows them.
    FleetAssetLookups fleetAssetLookups() const;
    /// A change of the fleet filters by the fleet panel: the candidates are built again, a
    /// selected or followed asset they no longer hold is let go, and the view counts as changed.
    void changeFleetFilters(const std::function<void(LiveMapScreenFilters&, LiveMapScreenSelection&)>& change);
    /// Leaves the favourites-only scope without returning to the client fleet's view; the
    /// caller's fleet filter change that follows rebuilds.
    void leaveFavouritesScope();
    std::optional<LiveMapAsset> assetById(const QString& assetId) const;
    /// Shows the whole fleet of another client: the favourites scope, the selection, following,
    /// the category and tree filters and the placed camera go; the search and site filter stay
    /// only when `preserveSearchRequest` is set. Nothing happens when no client may be chosen.
    QCoro::Task<> chooseClient(QString clientId, bool preserveSearchRequest = false);
    /// Leaves a single-asset or asset-selection map for the live fleet: the favourites scope
    /// where the account may see several clients, else the normal fleet. Every scope filter,
    /// the selection and the followed asset go. Done when the controller has let the special
    /// map go and, in the favourites scope, the favourites were read again; it stops early
    /// when the screen is released or no longer active.
    QCoro::Task<> showNormalFleet();
    /// Lets a focused asset go through showNormalFleet(); callers while it runs share that run,
    /// and without a focused asset it is done at once.
    QCoro::Task<> releaseFocusedAsset();
    /// Shows the details of one asset; `origin` restores the list it was opened from.
    Q_INVOKABLE void select(const QString& assetId);
    /// As select(), with the map centred on `receiverFix` (where a receiver heard the asset's
    /// tag) unless a known asset is followed.
    void selectAt(const QString& assetId, GeoPoint receiverFix);
    void selectFrom(const QString& assetId, std::function<QCoro::Task<>()> origin,
                    std::optional<GeoPoint> receiverFix = std::nullopt);
    void setStatusFilter(QSet<QString> codes);
    /// Loads the statistics of the visible assets while the Status tab of a plain, settled map
    /// is shown; forced, it also loads the tools' context when it has none.
    void refreshStats(bool force = false);
    Q_INVOKABLE void setSearchText(const QString& text);

    // ---- tab and app state --------------------------------------------------------------
    Q_INVOKABLE void setTickerEnabled(bool enabled);
    void setRouteCurrent(bool current);
    /// The tab's scope; none outside a workspace tab.
    void setTabScope(std::shared_ptr<const NativeWorkspaceTabScope> scope);

    // ---- view memory and camera (the canvas reports through these) -------------------------
    Q_INVOKABLE void mapLaidOut();
    /// A camera move; a gesture stops following and counts as a view change.
    Q_INVOKABLE void cameraMoved(double latitude, double longitude, double zoom, bool gesture);
    /// The single entry point of every user change of the view.
    Q_INVOKABLE void viewChanged();
    MapViewPreferences captureView() const;
    QCoro::Task<> applyView(MapViewPreferences view, std::optional<QString> siteId = std::nullopt);
    NativeMapTabRequest workspaceRequest(const MapViewPreferences& view) const;
    void setProvider(MapProvider provider);
    /// The basemap as the map's controls chose it; the tile failure notice goes.
    void setBasemap(MapProvider provider, bool satellite, std::optional<QString> mapboxStyle, bool googleLoading);
    void setDensity(const QString& density);
    void setMapFocused(bool focused);
    void setPanelEdgeSnapping(bool on);
    void setLayers(const MapLayerSettings& layers);
    void setTrailMinutes(int minutes);
    void toggleFollow(const QString& assetId);
    void stopFollowing();
    /// Loads the recent trail again even when its key did not change (the movement menu's retry).
    void reloadTrail() { loadTrail(true); }
    /// The platform's page of an asset, through the tab's host.
    void openAssetPage(const QString& assetId) const
    {
        if (m_inputs.onOpenAssetPage)
            m_inputs.onOpenAssetPage(assetId);
    }
    /// An asset's history, opened by whoever places the details (they know the tab's scopes).
    void openHistory(const QString& assetId, HistoryPanelType panel)
    {
        if (!m_released && m_scope.active)
            emit historyRequested(assetId, panel);
    }
    /// A panel's request found the sign-in expired; the workspace hears of it once.
    void reportSignInNeeded() { reportSessionExpired(); }
    const LiveMapScreenServices& services() const { return m_services; }
    /// The origin of the map tab's platform client.
    const QUrl& origin() const { return m_inputs.origin; }
    /// What the screen was opened with (the saved views sheet checks the account through it).
    const LiveMapScreenInputs& inputs() const { return m_inputs; }
    /// Reads the account's view document; nothing while a read runs.
    QCoro::Task<> loadPreferences();
    /// Reads the selected client's favourite ids (the account's own without a client); a client
    /// loaded or loading already is skipped. In the account-wide modes it reads every reference.
    QCoro::Task<> loadFavourites();
    /// Reads every favourite reference of the account, unless they are loaded and `force` is
    /// not set. A call during a read waits for it; a forced one has it read again once it ends.
    QCoro::Task<> loadAllFavouriteRefs(bool force = false);
    /// Reads back the favourites of the cached view document after the account sync ended a
    /// run, replacing the loaded references and the shown client's stars; dropped when a star
    /// changed, or the account or client moved, meanwhile. Waits while a save runs.
    QCoro::Task<> readSyncedFavourites();

    // ---- stars and the favourites scope (live_map_screen_favourites.cpp) ---------------------
    /// The account's favourites across clients while their scope shows.
    MapFavouritesController& favouritesController() const { return *m_favouritesController; }
    /// Whether the asset's star is lit in the favourite mode of the scope shown.
    bool isFavourite(const LiveMapAsset& asset) const;
    /// isFavourite() for many assets of one build: the names it needs are read once.
    std::function<bool(const LiveMapAsset&)> favouriteTest() const;
    /// The account's references of the asset that have no client or its resolved client.
    QList<MapFavouriteRef> selectionFavouriteRefs(const LiveMapAsset& asset) const;
    /// Stars can change now: the account is known and the favourites of the mode are loaded.
    bool canEditFavourites() const;
    bool favouriteSaving(const QString& assetId) const { return m_favourites.favouriteBusy.contains(assetId); }
    /// The one entry of every star: per client the star turns at once and reverts when the save
    /// fails; account-wide and in the favourites scope it turns once every save succeeded.
    QCoro::Task<> toggleFavourite(LiveMapAsset asset);
    /// Enters or leaves the account's favourites scope; without that scope the switch only
    /// narrows the fleet shown to its stars.
    QCoro::Task<> setFavouritesOnly(bool value, FavouritesOnlyOptions options = {});
    FavouritesStatus allFavouritesStatus() const;
    /// The fleet part of a captured view: layer looks and the fleet table's presentation.
    OrderedJson fleetPresentation() const;
    /// What "All assets" runs; the fleet panel hands it in.
    void setShowAllAssets(std::function<QCoro::Task<>()> showAllAssets) { m_showAllAssets = std::move(showAllAssets); }
    /// "Retry favourites": the favourites and their assets are read again.
    QCoro::Task<> retryFavourites();

    static QString sanitisedSearchText(const QString& text);
    static double normalLongitude(double longitude);
    /// The copy of `view` a map opened for one asset or an asset set starts from.
    MapViewPreferences initialMapView(const MapViewPreferences& view) const;

    // ---- local back -----------------------------------------------------------------------
    std::optional<QString> persistentLocalBackLabel() const;
    std::optional<QString> localBackLabel() const;
    QString localBackLabelText() const { return localBackLabel().value_or(QString()); }
    QCoro::Task<bool> handleLocalBack();
    QCoro::Task<> back();
    void leaveMap();
    void closeSearch();
    void closeDetails();
    void collapseFleetSearch();
    void hideFleetSidebar();
    /// Run by every build; publishes after the frame only when label or flag changed.
    void publishBackAction();
    QString mapScopeLabel() const;

    // Transient states the views open and close.
    void setMapMenuOpen(bool open);
    void setSearchFocus(bool focused, double keyboardInset = 0);
    void setFleetSearchExpanded(bool expanded);
    void setFleetOpen(bool open);
    void setPlacing(bool placing);
    void setCircleSelection(bool placing, bool done);
    void setMeasurement(bool active, bool finished);
    void setLayersPanelOpen(bool open);
    /// Brings the wide layout's fleet sidebar back (the toolbar's "Fleet status").
    void showFleetSidebar()
    {
        if (!m_released && m_view.sidebarCollapsed) {
            m_view.sidebarCollapsed = false;
            emitChanged();
        }
    }
    /// The size of the map area, which decides the layout.
    Q_INVOKABLE void setMapSize(const QSizeF& size);
    /// The toolbar's bottom edge, measured after a frame.
    Q_INVOKABLE void setHeaderBottom(double bottom);
    /// The "Show asset sidebar" button: leaves a map of one asset, shows the sidebar again and,
    /// below side by side, closes the details that would otherwise keep it hidden.
    Q_INVOKABLE void showAssetSidebar();
    bool usesSidebar() const;
    bool sidebarVisible() const;
    bool showSidebarButtonShown() const;
    QRectF showSidebarButtonRect() const;
    /// The map layers panel: open, once the assets have loaded.
    bool layersPanelShown() const;
    /// The legend on its own: its switch on, the layers panel closed (it holds the legend too), no
    /// measurement, the assets loaded, and not under the narrow layout's fleet list.
    bool legendPanelShown() const;
    QRectF measurementPanelRect() const;
    QRectF layersPanelRect() const;
    QRectF legendPanelRect() const;
    /// The measurement panel's close: ends the measurement.
    Q_INVOKABLE void closeMeasurement();
    /// The legend panel's close: turns the legend switch off.
    Q_INVOKABLE void hideLegend();
    LiveMapLayoutInputs layoutInputs() const;
    bool fleetPanelShown() const;
    bool fleetSheetMode() const;
    bool detailsShown() const;
    QRectF fleetPanelRect() const;
    QRectF detailsPanelRect() const;
    /// A floating panel's header: 36 at the compact density, 44 at the comfortable one.
    double panelHeaderHeight() const;
    /// What a fit or a centring keeps free of the map: the panels shown and the toolbar.
    QMarginsF cameraPadding() const;

    // ---- what the canvas's taps, menu and keys do (live_map_screen_canvas.cpp) ---------------
    /// The user may manage geofences here: client layers, one client, and the capability.
    bool canManageGeofences() const;
    /// The context menu of a secondary tap or long press at a point: {text, latitude, longitude
    /// (normalised), clientId, items}; empty when the screen is not active or the client switches.
    Q_INVOKABLE QVariantMap mapContextMenu(double latitude, double longitude) const;
    /// The menu made by mapContextMenu() closed with `value` ("" when dismissed).
    Q_INVOKABLE void mapContextMenuClosed(const QVariantMap& menu, const QString& value);
    /// A plain tap on the map goes to the drawing tool in use; it never changes the selection.
    Q_INVOKABLE void mapTapped(double latitude, double longitude);
    /// A tap of geofence placement: the first sets the centre, the second opens the editor.
    void drawTap(GeoPoint point);
    /// The circle selection was finished: the fleet list's assets inside it join the selection.
    void circleSelectionFinished(const std::function<bool(GeoPoint)>& contains);
    int circleHits() const { return m_tools.circleHits; }
    /// A tap on a tag marker at `place`: one tag-placed asset among `assetIds` is selected with
    /// the place as its receiver fix; several are listed in the fleet list.
    void tagMarkerTapped(const QStringList& assetIds, GeoPoint place);
    /// Selects the asset `offset` places after (or before) the selected one in the fleet list.
    Q_INVOKABLE void adjacentAsset(int offset);
    /// "Fit all" and its key: the camera leaves a followed asset and takes in every asset the
    /// map shows.
    Q_INVOKABLE void fitVisibleAssets();
    /// The map's Escape: the screen's own back step, when it has one.
    Q_INVOKABLE void localBack();
    /// Opens the fleet list with its search field expanded; focused after the frame.
    Q_INVOKABLE void openSearch(bool showAssets = true);

    // ---- tool launchers and tool input (live_map_screen_tools.cpp) ---------------------------
    /// Only while active with the assets loaded; closes a measurement and the layers panel.
    Q_INVOKABLE void startCircleSelection();
    /// Always; closes a circle selection and the layers panel.
    Q_INVOKABLE void startMeasurement();
    /// The M key: closes a measurement that is drawn or shows a result, else starts one.
    Q_INVOKABLE void toggleMeasurement();
    /// A hidden or collapsed panel is brought back, a visible one closed; both drawing tools close.
    Q_INVOKABLE void toggleLayersPanel();
    /// Geofence placement, for those who may manage geofences; both drawing tools close.
    Q_INVOKABLE void startDrawing();
    /// A tool command of the options menu or the map controls handed on by the controls
    /// ("measurement", "circleSelection", "layersPanel", "drawGeofence"); false for another.
    Q_INVOKABLE bool runToolAction(const QString& action);
    /// A tap on an asset marker or a cluster: the drawing tool in use takes its point, else the
    /// selection mode, a cluster's zoom or listing, or the asset's details.
    Q_INVOKABLE void markerTapped(const QStringList& assetIds, bool cluster, double latitude, double longitude);
    /// What the circle selection's bar says; empty while it is closed.
    QString circleSelectionHint() const;
    bool layersPanelOpen() const { return m_tools.layersPanelOpen; }
    bool assetsLoading() const;
    /// Why the assets could not be read last: in the account-wide favourites scope the favourites'
    /// sentence, else the live controller's; none while they read.
    std::optional<QString> assetsError() const;
    QString assetsErrorText() const { return assetsError().value_or(QString()); }
    /// Whether the source still holds assets from before (their positions may be old).
    bool assetsKnown() const { return !assets().isEmpty(); }
    bool clientSwitching() const;
    bool selectedAssetExists() const { return selected().has_value(); }

    /// A refresh forgets what the selected asset's immobiliser reported; the details ask again
    /// when immobilisationCheckRequested() follows.
    void resetImmobilisation()
    {
        m_selection.immobilisationGeneration.next();
        emit immobilisationReset();
    }
    /// A check of the selected asset's immobiliser: its answer counts only while the token is
    /// current, which every change of the selection, scope or session ends.
    Generation::Token beginImmobilisationCheck() { return m_selection.immobilisationGeneration.next(); }

    // ---- the device position ----------------------------------------------------------------
    /// Asks whoever serves the host's location (the map's controls) for the device position;
    /// nothing while a request runs or the screen is not active.
    void requestMyLocation();
    /// A request starts: false, changing nothing, while one runs or the screen is not active.
    bool beginLocating();
    /// The request's answer: a position replaces the last one; a failure keeps it and says why.
    void endLocating(std::optional<GeoPoint> point, std::optional<double> accuracy, std::optional<QString> error);
    /// Asks the map's controls to open the watchlist editor over the current rules; nothing
    /// while the screen is not active.
    void requestWatchlistEditor();

    // ---- display and tiles ------------------------------------------------------------------
    void setKeepAwake(bool on);
    void setBlinkWanted(bool wanted);
    /// The tile client's failure callback.
    void reportTileFailure();
    void clearTileFailure();

signals:
    void changed();
    void blinkChanged();
    void ageTickChanged();
    /// The statistics panel's refresh (the 120 s timer does not force it).
    void statsRefreshRequested(bool force);
    /// A short message for the snack bar.
    void mapMessage(const QString& text);
    /// Camera requests for the canvas.
    void moveRequested(double latitude, double longitude, double zoom);
    void fitRequested(const QList<vantorel::GeoPoint>& points, double maxZoom);
    void centreRequested(double latitude, double longitude, double zoom);
    /// Points for the circle selection and the measurement, longitude normalised.
    void circleSelectionPoint(double latitude, double longitude);
    void measurementPoint(double latitude, double longitude);
    /// The geofence editor: a new geofence (no id) or the one pressed, with the client id.
    void geofenceEditorRequested(double latitude, double longitude, const QString& clientId, int radiusMetres,
                                 const QString& geofenceId);
    void directionsRequested(double latitude, double longitude);
    void streetViewRequested(double latitude, double longitude);
    /// The fleet search field is to scroll into view and take the focus.
    void searchFocusRequested();
    /// The device position is asked for (see requestMyLocation).
    void myLocationRequested();
    /// The watchlist editor is asked for (see requestWatchlistEditor).
    void watchlistEditorRequested();
    void historyRequested(const QString& assetId, vantorel::HistoryPanelType panel);
    void immobilisationReset();
    /// The selected asset's immobilisation is to be checked again (after a refresh).
    void immobilisationCheckRequested();

private:
    /// Counts a build of the candidates with the rows it changed (none: not known).
    void noteCandidatesBuild(std::optional<std::vector<qsizetype>> rows, bool drawnOnly);
    std::optional<std::vector<qsizetype>> candidatesChangedSince(std::optional<quint64> since, bool drawnOnly) const;
    void onControllerChanged();
    void onPanelsChanged();
    QRectF floatingPanelRect(MapFloatingPanelKind kind, QRectF place) const;
    void onLifecycleChanged();
    void syncActivity();
    void startTimers();
    void stopTimers();
    void syncBlinkTimer(bool wanted);
    void syncKeepAwakeActivity(bool reportErrors = true);
    QCoro::Task<> applyKeepAwake(bool wanted, bool reportErrors);
    static QCoro::Task<> resynchroniseKeepAwake(MapKeepAwake* arbiter);
    void reportSessionExpired();
    void afterFrame(std::function<void()> callback);

    void restorePendingView();
    QCoro::Task<> applyPendingView(MapViewPreferences view);
    void saveTimerFired();
    QCoro::Task<> saveRemembered(MapViewPreferences view);
    void publishWorkspaceView(const std::optional<MapViewPreferences>& view = std::nullopt);
    bool restoreCamera();
    void loadTrail(bool force = false);
    QCoro::Task<> fetchWatchlistFacts(Generation::Token token, QList<LiveMapAsset> assets);
    /// After the frame, centres the map on the followed asset at the current zoom.
    void recentreFollowed();
    QCoro::Task<> fetchTrail(Generation::Token token, LiveMapAsset asset, qint64 fromMs, qint64 toMs);
    bool fitAll();
    void resetSelection();
    /// Every change of the screen ends here: the back action, the blink wish, each part that
    /// changed, then changed().
    void emitChanged();
    void publishParts();
    void emitBlinkChanged();
    void emitAgeTickChanged();
    void connectDrawingTools();
    void circleSelectionTap(GeoPoint point);
    /// What a drawing tool leaves when it starts: the menu, the search focus, placement, the
    /// fleet list, the selected and followed asset and the layers panel.
    void leaveForDrawingTool();
    /// Starts the favourites read the present scope needs, when it has not run for it yet.
    void startFavouritesLoad();
    QCoro::Task<> toggleClientFavourite(LiveMapAsset asset);
    QCoro::Task<> toggleSelectionFavourite(LiveMapAsset asset);
    QCoro::Task<> removeAllClientFavourite(LiveMapAsset asset);
    /// Marks the asset's star busy and saves the references; when one fails, says so and reads
    /// every reference again. False after a failure, none when the screen went meanwhile.
    QCoro::Task<std::optional<bool>> saveAccountFavourite(QString assetId, MapViewScope scope,
                                                          QList<MapFavouriteRef> refs, bool favourite);
    /// Saves each reference in turn; false when one failed.
    QCoro::Task<bool> saveFavouriteRefs(MapViewScope scope, QList<MapFavouriteRef> refs, bool favourite);
    void favouriteSaveFailed();
    /// Listens to the account's sync engine, when the view store has one.
    void followAccountSync();
    /// The favourites-scope fleet follows the references and runs only while the scope shows.
    void syncFavouritesController();

    LiveMapScreenInputs m_inputs;
    LiveMapScreenServices m_services;
    MapKeepAwake* m_keepAwakeArbiter;
    std::unique_ptr<LiveMapController> m_data;
    std::unique_ptr<NativeMapTools> m_mapTools;
    std::unique_ptr<MapCategoryCatalog> m_categories;
    std::unique_ptr<MapMeasurementController> m_measurement;
    std::unique_ptr<MapCircleSelectionController> m_circle;
    std::unique_ptr<MapFloatingPanelsController> m_panels;
    std::unique_ptr<MapFavouritesController> m_favouritesController;
    std::shared_ptr<const NativeWorkspaceTabScope> m_tabScope;
    std::shared_ptr<const NativeWorkspaceBackAction::Handler> m_localBackCallback;

    LiveMapScreenScope m_scope{this};
    LiveMapScreenFavourites m_favourites{this};
    FleetListScope m_fleetListScope;
    std::function<QCoro::Task<>()> m_showAllAssets;
    std::optional<OneShot<>> m_releasingFocusedAsset;
    LiveMapScreenView m_view{this};
    LiveMapScreenFilters m_filters{this};
    MapFleetPageStorage m_fleetPageStorage;
    LiveMapScreenSelection m_selection{this};
    LiveMapScreenTools m_tools{this};
    LiveMapScreenFleet m_fleet{this};
    LiveMapScreenWatchlist m_watchlist{this};

    QMetaObject::Connection m_syncConnection;
    std::optional<QString> m_keepAwakeError;
    bool m_started = false;
    bool m_released = false;

    Timer* m_ageTimer = nullptr;
    Timer* m_statsTimer = nullptr;
    Timer* m_trailTimer = nullptr;
    Timer* m_watchlistTimer = nullptr;
    Timer* m_blinkTimer = nullptr;
    Timer* m_saveTimer = nullptr;
    // The owner's identity at the keep-awake arbiter.
    const char m_keepAwakeOwner = 0;
};

} // namespace vantorel
