#pragma once

#include "core/generation.h"
#include "core/one_shot.h"
#include "live_map/canvas/apple_map_layer.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/map_favourites.h"
#include "live_map/client/tagged_tool.h"
#include "live_map/fleet/fleet_candidates.h"
#include "live_map/fleet/map_watchlist_facts_client.h"
#include "live_map/fleet/map_watchlist_rule.h"
#include "live_map/sync/map_floating_panel_layout.h"
#include "live_map/sync/map_view_preferences.h"

#include <QHash>
#include <QObject>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The live map screen's fields, split by concern. Each part is a QObject the screen owns, with
// its own notify signals: changed(), and on the tools part also blinkChanged() and
// ageTickChanged(), on the fleet part trailChanged() for the recent trail. The screen is their
// only writer (the rules that change them, and every generation counter, stay its members);
// everyone else gets them as const references, connects to the signals of the parts it reads and
// reads the fields. At each of its changes the screen asks every part to publish: a part notifies
// only when one of its groups of values (a `…Values` base) differs from what that group last
// published. Generation counters and memos sit outside the values: they are the screen's
// bookkeeping, not something a panel shows.
//
// Which panel follows which part: MapScreenControls the fleet part's trail; FleetPanelState the
// tools part's age tick and blink; LiveMapCanvasLink the blink, LiveMapTagMarkersLink the age
// tick. What they also read of the live data (the asset records, loading, the client) is the
// screen's, so they still rebuild on the screen's changed() as well.

namespace vantorel {

/// The seven map layer switches.
struct MapLayerSettings
{
    bool assetLabels = true;
    bool directionArrows = false;
    bool clustering = true;
    bool showGeofences = false;
    bool showSites = false;
    bool showDeliveries = false;
    bool showLegend = false;

    bool operator==(const MapLayerSettings&) const = default;
};

/// The camera as the canvas last reported it.
struct MapCameraPosition
{
    double latitude = 0;
    double longitude = 0;
    double zoom = 0;

    bool operator==(const MapCameraPosition&) const = default;
};

class LiveMapScreenState;

/// What every part is: an object that tells its changes through changed().
class LiveMapScreenPart : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void changed();
};

/// A group of a part's values and what the group last published, which only the screen takes.
template<typename Values>
class LiveMapScreenPublished : public Values
{
private:
    friend class LiveMapScreenState;
    /// Whether the values differ from those last published; they count as published now.
    bool takeChange()
    {
        const Values& now = *this;
        if (now == m_published)
            return false;
        m_published = now;
        return true;
    }

    Values m_published;
};

/// What the scope part shows: who the map is for and where it is laid out.
struct LiveMapScreenScopeValues
{
    bool launchedFocused = false;
    /// The tab that holds the map is shown.
    bool tickerEnabled = false;
    /// The app is in the foreground: resumed, or only without the focus.
    bool appResumed = true;
    bool active = false;
    bool bootstrapSeen = false;
    bool sessionExpiredReported = false;
    std::optional<QString> toolsScope;
    std::optional<MapViewScope> viewScope;
    /// No other route covers the map.
    bool routeCurrent = true;
    std::optional<QSizeF> mapSize;
    double headerBottom = 180;

    bool operator==(const LiveMapScreenScopeValues&) const = default;
};

/// Who the map is for and what it publishes to its tab.
class LiveMapScreenScope : public LiveMapScreenPart, public LiveMapScreenPublished<LiveMapScreenScopeValues>
{
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive NOTIFY changed)
    Q_PROPERTY(bool tickerEnabled READ isTickerEnabled NOTIFY changed)
    Q_PROPERTY(QString toolsScope READ toolsScopeText NOTIFY changed)

public:
    using LiveMapScreenPart::LiveMapScreenPart;

    bool isActive() const { return active; }
    bool isTickerEnabled() const { return tickerEnabled; }
    QString toolsScopeText() const { return toolsScope.value_or(QString()); }

    // What the local back step last published to the tab: the screen's own bookkeeping.
    bool handlingBack = false;
    std::optional<QString> publishedBackLabel;
    bool publishedBackLocal = false;
    bool backPublishScheduled = false;
};

/// What the favourites part shows.
struct LiveMapScreenFavouritesValues
{
    bool favouritesOnly = false;
    QList<MapFavouriteRef> allFavouriteRefs;
    bool allFavouriteRefsLoaded = false;
    bool allFavouriteRefsLoading = false;
    /// A forced read was asked for while one ran.
    bool allFavouriteRefsReload = false;
    std::optional<MapViewPreferences> favouritesReturnView;
    QSet<QString> favouriteIds;
    /// None: the favourites under "account".
    std::optional<QString> favouritesClientId;
    bool favouritesLoaded = false;
    bool favouritesLoading = false;
    std::optional<QString> favouritesError;
    /// Assets whose favourite change is being saved; their stars are disabled meanwhile.
    QSet<QString> favouriteBusy;
    /// The account sync ended a run; its favourites are read back when no save runs.
    bool syncedFavouritesPending = false;
    bool syncedFavouritesReading = false;

    bool operator==(const LiveMapScreenFavouritesValues&) const = default;
};

/// Favourites of the current scope and of the whole account.
class LiveMapScreenFavourites : public LiveMapScreenPart, public LiveMapScreenPublished<LiveMapScreenFavouritesValues>
{
    Q_OBJECT
    Q_PROPERTY(bool favouritesOnly READ isFavouritesOnly NOTIFY changed)
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)

public:
    using LiveMapScreenPart::LiveMapScreenPart;

    bool isFavouritesOnly() const { return favouritesOnly; }
    bool isLoading() const { return favouritesLoading || allFavouriteRefsLoading; }
    QString errorText() const { return favouritesError.value_or(QString()); }

    /// Settled when the running read of every reference ends; later callers wait on it.
    std::optional<OneShot<>> allFavouriteRefsRun;
    Generation favouritesGeneration;
    Generation favouriteEditGeneration;
};

/// What the view part shows.
struct LiveMapScreenViewValues
{
    MapProvider provider = MapProvider::mapbox;
    MapProvider previousProvider = MapProvider::mapbox;
    bool googleLoading = false;
    bool satellite = false;
    std::optional<QString> mapboxStyle;
    std::optional<MapViewPreferences> pendingView;
    std::optional<MapViewPreferences> pendingCamera;
    bool viewReady = false;
    bool applyingView = false;
    bool loadingPreferences = false;
    quint64 viewChangeCount = 0;
    std::optional<QString> preferencesError;
    bool mapReady = false;
    bool cameraPlaced = false;
    std::optional<MapCameraPosition> camera;
    std::optional<double> chosenSidebarWidth;
    std::optional<double> chosenDetailsWidth;
    bool sidebarCollapsed = false;
    QString density = QStringLiteral("compact");
    MapLayerSettings layers;
    bool layerSwitchesPending = false;
    QMap<QString, MapFloatingPanelLayout> panelLayouts;
    bool panelEdgeSnapping = false;
    bool mapFocused = false;
    int trailMinutes = 0;
    bool tileFailureShown = false;
    bool noPositionNoticeDismissed = false;

    bool operator==(const LiveMapScreenViewValues&) const = default;
};

/// The basemap, the camera and the remembered view's life.
class LiveMapScreenView : public LiveMapScreenPart, public LiveMapScreenPublished<LiveMapScreenViewValues>
{
    Q_OBJECT
    Q_PROPERTY(bool tileFailureShown READ isTileFailureShown NOTIFY changed)
    Q_PROPERTY(QString preferencesError READ preferencesErrorText NOTIFY changed)
    Q_PROPERTY(QString density READ densityName NOTIFY changed)
    Q_PROPERTY(bool mapFocused READ isMapFocused NOTIFY changed)
    Q_PROPERTY(int trailMinutes READ trailMinuteCount NOTIFY changed)

public:
    using LiveMapScreenPart::LiveMapScreenPart;

    bool isTileFailureShown() const { return tileFailureShown; }
    QString preferencesErrorText() const { return preferencesError.value_or(QString()); }
    QString densityName() const { return density; }
    bool isMapFocused() const { return mapFocused; }
    int trailMinuteCount() const { return trailMinutes; }

    Generation applyGeneration;
};

/// What the filters part shows.
struct LiveMapScreenFiltersValues
{
    QString search;
    QString lastSearchText;
    bool settingSearchText = false;
    /// The site the fleet is filtered by, with the client the view named for it.
    std::optional<QString> siteFilterId;
    std::optional<QString> siteFilterClientId;
    /// The account search hit the map is narrowed to.
    std::optional<MapFleetSearchFilter> searchFilter;
    QSet<QString> statusFilter;
    QString powerFilter = QStringLiteral("all");
    QString assetSort = QStringLiteral("reference");
    QString grouping = QStringLiteral("category");
    QStringList collapsedGroups;
    /// The chosen category group's key ("category:" and an id, or "category:uncategorised").
    std::optional<QString> categoryFilterId;
    std::optional<QString> categoryFilterLabel;
    std::optional<QSet<QString>> bucketAssetIds;
    std::optional<QString> bucketLabel;
    bool statsMode = false;
    bool fleetTable = false;
    bool fleetTree = false;
    /// The tree node chosen as scope, its label and the tree context it was chosen in.
    std::optional<QString> treeNodeKey;
    std::optional<QString> treeNodeLabel;
    std::optional<QString> treeNodeContext;
    QStringList fleetColumns = MapViewPreferencesFields::defaultFleetColumns();
    QString fleetSort = QStringLiteral("reference");
    bool fleetSortAscending = true;
    QMap<QString, double> fleetColumnWidths;
    QList<MapWatchlistRule> watchlistRules;

    bool operator==(const LiveMapScreenFiltersValues&) const = default;
};

/// What the fleet panel lists and how.
class LiveMapScreenFilters : public LiveMapScreenPart, public LiveMapScreenPublished<LiveMapScreenFiltersValues>
{
    Q_OBJECT
    Q_PROPERTY(QString search READ searchText NOTIFY changed)
    Q_PROPERTY(QString grouping READ groupingName NOTIFY changed)
    Q_PROPERTY(bool statsMode READ isStatsMode NOTIFY changed)
    Q_PROPERTY(int statusFilterCount READ statusFilterCount NOTIFY changed)

public:
    using LiveMapScreenPart::LiveMapScreenPart;

    QString searchText() const { return search; }
    QString groupingName() const { return grouping; }
    bool isStatsMode() const { return statsMode; }
    int statusFilterCount() const { return int(statusFilter.size()); }

    /// Moves with every change of the fleet filter; a view application started under an older
    /// value has been overtaken by the user. It is also the fleet search's request counter.
    Generation fleetFilterGeneration;
};

/// What the selection part shows.
struct LiveMapScreenSelectionValues
{
    std::optional<QString> selectedId;
    std::optional<QString> followedId;
    bool selecting = false;
    bool selectionOnly = false;
    QSet<QString> selection;
    std::optional<QSet<QString>> listedAssetIds;
    double sheetExtent = 0.54;
    bool fleetOpen = false;
    bool fleetSearchExpanded = false;
    bool focusedAssetSelected = false;

    bool operator==(const LiveMapScreenSelectionValues&) const = default;
};

/// The asset whose details show, the followed asset and the multi-selection.
class LiveMapScreenSelection : public LiveMapScreenPart, public LiveMapScreenPublished<LiveMapScreenSelectionValues>
{
    Q_OBJECT
    Q_PROPERTY(QString selectedId READ selectedAssetId NOTIFY changed)
    Q_PROPERTY(QString followedId READ followedAssetId NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(bool fleetOpen READ isFleetOpen NOTIFY changed)

public:
    using LiveMapScreenPart::LiveMapScreenPart;

    QString selectedAssetId() const { return selectedId.value_or(QString()); }
    QString followedAssetId() const { return followedId.value_or(QString()); }
    int selectedCount() const { return int(selection.size()); }
    bool isFleetOpen() const { return fleetOpen; }

    Generation followGeneration;
    Generation immobilisationGeneration;
    /// Restores the fleet list the selected asset was opened from.
    std::function<QCoro::Task<>()> fleetOrigin;
};

/// What the tools part shows on its changed(); the blink phase and the age tick have signals
/// of their own.
struct LiveMapScreenToolsValues
{
    bool mapMenuOpen = false;
    bool searchFocused = false;
    /// How far the on-screen keyboard covers the screen from below.
    double keyboardInset = 0;
    bool placing = false;
    /// The first tap of geofence placement: latitude in x, longitude in y.
    std::optional<QPointF> placementPoint;
    bool circlePlacing = false;
    bool circleDone = false;
    /// How many assets the last circle added to the multi-selection.
    int circleHits = 0;
    bool measurementActive = false;
    bool measurementFinished = false;
    bool layersPanelOpen = false;
    bool keepAwake = false;
    bool keepAwakeBusy = false;
    /// The device position "My location" and distance grouping use; a failed request keeps the
    /// last one beside its sentence.
    bool locating = false;
    std::optional<GeoPoint> myLocation;
    std::optional<double> myLocationAccuracy;
    std::optional<qint64> myLocationAtMs;
    std::optional<QString> myLocationError;

    bool operator==(const LiveMapScreenToolsValues&) const = default;
};

/// Transient tool states over the map, and the display claims.
class LiveMapScreenTools : public LiveMapScreenPart, public LiveMapScreenPublished<LiveMapScreenToolsValues>
{
    Q_OBJECT
    Q_PROPERTY(bool layersPanelOpen READ isLayersPanelOpen NOTIFY changed)
    Q_PROPERTY(bool mapMenuOpen READ isMapMenuOpen NOTIFY changed)
    Q_PROPERTY(bool keepAwake READ isKeepAwake NOTIFY changed)
    Q_PROPERTY(bool locating READ isLocating NOTIFY changed)
    Q_PROPERTY(bool blinkOn READ isBlinkOn NOTIFY blinkChanged)
    Q_PROPERTY(qint64 ageTick READ ageTickCount NOTIFY ageTickChanged)

public:
    using LiveMapScreenPart::LiveMapScreenPart;

    bool isLayersPanelOpen() const { return layersPanelOpen; }
    bool isMapMenuOpen() const { return mapMenuOpen; }
    bool isKeepAwake() const { return keepAwake; }
    bool isLocating() const { return locating; }
    bool isBlinkOn() const { return blinkOn; }
    qint64 ageTickCount() const { return ageTick; }

    bool blinkOn = true;
    /// Whether the screen asks for blinking; it outlives a pause.
    bool blinkWanted = false;
    qint64 ageTick = 0;

signals:
    void blinkChanged();
    void ageTickChanged();
};

/// The recent trail as the fleet part shows it, on its own signal.
struct LiveMapScreenTrailValues
{
    std::optional<QString> trailKey;
    std::optional<QString> trailError;
    bool trailLoading = false;
    QList<QList<GeoPoint>> trail;

    bool operator==(const LiveMapScreenTrailValues&) const = default;
};

/// Which build of the filtered candidates is current, as the fleet part shows it.
struct LiveMapScreenCandidatesValues
{
    // Counts the builds of the candidates, so that a view knows whether it took the one before.
    quint64 candidatesBuild = 0;
    // Whether any of those candidates shows a flashing status, kept with them.
    bool candidatesFlashing = false;

    bool operator==(const LiveMapScreenCandidatesValues&) const = default;
};

/// The fleet as the panels read it, and the recent trail. changed() tells a new build of the
/// candidates (most live messages bring one); trailChanged() the trail alone.
class LiveMapScreenFleet : public LiveMapScreenPart,
                           public LiveMapScreenPublished<LiveMapScreenTrailValues>,
                           public LiveMapScreenPublished<LiveMapScreenCandidatesValues>
{
    Q_OBJECT
    Q_PROPERTY(bool trailLoading READ isTrailLoading NOTIFY trailChanged)
    Q_PROPERTY(QString trailError READ trailErrorText NOTIFY trailChanged)
    Q_PROPERTY(bool candidatesFlashing READ isCandidatesFlashing NOTIFY changed)

public:
    using LiveMapScreenPart::LiveMapScreenPart;

    bool isTrailLoading() const { return trailLoading; }
    QString trailErrorText() const { return trailError.value_or(QString()); }
    bool isCandidatesFlashing() const { return candidatesFlashing; }

    Generation trailGeneration;

    // The filtered candidates of one asset revision under one filter generation and minute
    // (statuses such as a pre-start today depend on the time); a change of the tools drops them.
    std::optional<qint64> candidatesRevision;
    quint64 candidatesFilterGeneration = 0;
    qint64 candidatesMinute = 0;
    QList<LiveMapAsset> candidates;
    FleetCandidateOrder candidateOrder;
    // For the last few builds, the rows whose record changed from the build before, when no
    // row moved, and whether only their drawn values did; oldest first.
    struct ChangedRows
    {
        quint64 build;
        std::optional<std::vector<qsizetype>> rows;
        bool drawnOnly = false;
    };
    std::deque<ChangedRows> candidatesChangedRows;
    // The controller's revision the candidates' drawn values follow, at or after
    // candidatesRevision, when the list holds every asset in an order no drawn value moves:
    // builds since their records were listed then changed only what the rows draw.
    std::optional<qint64> candidatesDrawnRevision;
    // By asset place, whether its drawn status flashes, while known since the last listing.
    std::vector<bool> drawnFlashing;
    qsizetype drawnFlashingCount = 0;

    // Moves whenever an asset's names could read differently (the tools' metadata, the category
    // catalogue, the favourites, or the controller's values below): a longer search then looks
    // at every asset again instead of skipping those the shorter one missed.
    Generation namesGeneration;
    // The client names, selected client and favourites scope of the last build.
    QHash<QString, QString> namesClientNames;
    std::optional<QString> namesSelectedClientId;
    bool namesFavouritesScope = false;

signals:
    void trailChanged();
};

/// What the watchlist part shows.
struct LiveMapScreenWatchlistValues
{
    std::optional<NativeWatchlistFactsSnapshot> facts;
    /// What the shown (or loading) readings were asked for: account, scope and the paired ids.
    std::optional<QString> factsKey;
    // What factsKey was built from, told apart cheaply: the fleet's size and an order-free sum of
    // its ids with their own clients, the scope flags and account. The screen changes with every
    // live message; the key's sorted text is only built again when these move.
    struct KeyInputs
    {
        qsizetype count = 0;
        quint64 idSum = 0;
        bool favouritesOnly = false;
        bool allClients = false;
        std::optional<QString> account;
        bool operator==(const KeyInputs&) const = default;
    };
    std::optional<KeyInputs> keyInputs;
    std::optional<QString> error;
    bool loading = false;

    bool operator==(const LiveMapScreenWatchlistValues&) const = default;
};

/// The watchlist readings of the fleet shown and their load.
class LiveMapScreenWatchlist : public LiveMapScreenPart, public LiveMapScreenPublished<LiveMapScreenWatchlistValues>
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)

public:
    using LiveMapScreenPart::LiveMapScreenPart;

    bool isLoading() const { return loading; }
    QString errorText() const { return error.value_or(QString()); }

    Generation generation;
};

} // namespace vantorel
