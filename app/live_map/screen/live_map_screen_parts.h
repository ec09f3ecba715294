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

// The live map screen's fields, split by concern. Each part is plain data that the screen's
// state object owns; the rules that change them live in the state object, so that every
// generation counter moves in one place.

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
};

/// Who the map is for and what it publishes to its tab.
struct LiveMapScreenScope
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

    bool handlingBack = false;
    std::optional<QString> publishedBackLabel;
    bool publishedBackLocal = false;
    bool backPublishScheduled = false;
};

/// Favourites of the current scope and of the whole account.
struct LiveMapScreenFavourites
{
    bool favouritesOnly = false;
    QList<MapFavouriteRef> allFavouriteRefs;
    bool allFavouriteRefsLoaded = false;
    bool allFavouriteRefsLoading = false;
    /// A forced read was asked for while one ran.
    bool allFavouriteRefsReload = false;
    /// Settled when the running read of every reference ends; later callers wait on it.
    std::optional<OneShot<>> allFavouriteRefsRun;
    std::optional<MapViewPreferences> favouritesReturnView;
    QSet<QString> favouriteIds;
    Generation favouritesGeneration;
    /// None: the favourites under "account".
    std::optional<QString> favouritesClientId;
    bool favouritesLoaded = false;
    bool favouritesLoading = false;
    std::optional<QString> favouritesError;
    /// Assets whose favourite change is being saved; their stars are disabled meanwhile.
    QSet<QString> favouriteBusy;
    Generation favouriteEditGeneration;
    /// The account sync ended a run; its favourites are read back when no save runs.
    bool syncedFavouritesPending = false;
    bool syncedFavouritesReading = false;
};

/// The basemap, the camera and the remembered view's life.
struct LiveMapScreenView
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
    Generation applyGeneration;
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
};

/// What the fleet panel lists and how.
struct LiveMapScreenFilters
{
    QString search;
    QString lastSearchText;
    /// Moves with every change of the fleet filter; a view application started under an older
    /// value has been overtaken by the user. It is also the fleet search's request counter.
    Generation fleetFilterGeneration;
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
};

/// The asset whose details show, the followed asset and the multi-selection.
struct LiveMapScreenSelection
{
    std::optional<QString> selectedId;
    std::optional<QString> followedId;
    Generation followGeneration;
    Generation immobilisationGeneration;
    bool selecting = false;
    bool selectionOnly = false;
    QSet<QString> selection;
    std::optional<QSet<QString>> listedAssetIds;
    /// Restores the fleet list the selected asset was opened from.
    std::function<QCoro::Task<>()> fleetOrigin;
    double sheetExtent = 0.54;
    bool fleetOpen = false;
    bool fleetSearchExpanded = false;
    bool focusedAssetSelected = false;
};

/// Transient tool states over the map, and the display claims.
struct LiveMapScreenTools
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
    bool blinkOn = true;
    bool blinkWanted = false;
    qint64 ageTick = 0;
    /// The device position "My location" and distance grouping use; a failed request keeps the
    /// last one beside its sentence.
    bool locating = false;
    std::optional<GeoPoint> myLocation;
    std::optional<double> myLocationAccuracy;
    std::optional<qint64> myLocationAtMs;
    std::optional<QString> myLocationError;
};

/// The fleet as the panels read it, and the recent trail.
struct LiveMapScreenFleet
{
    Generation trailGeneration;
    std::optional<QString> trailKey;
    std::optional<QString> trailError;
    bool trailLoading = false;
    QList<QList<GeoPoint>> trail;

    // The filtered candidates of one asset revision under one filter generation and minute
    // (statuses such as a pre-start today depend on the time); a change of the tools drops them.
    std::optional<qint64> candidatesRevision;
    quint64 candidatesFilterGeneration = 0;
    qint64 candidatesMinute = 0;
    QList<LiveMapAsset> candidates;
    // Whether any of those candidates shows a flashing status, kept with them.
    bool candidatesFlashing = false;
    FleetCandidateOrder candidateOrder;
    // Counts the builds of the candidates, so that a view knows whether it took the one before.
    quint64 candidatesBuild = 0;
    // For the last few builds, the rows whose record changed from the build before, when no
    // row moved; oldest first.
    std::deque<std::pair<quint64, std::optional<std::vector<qsizetype>>>> candidatesChangedRows;

    // Moves whenever an asset's names could read differently (the tools' metadata, the category
    // catalogue, the favourites, or the controller's values below): a longer search then looks
    // at every asset again instead of skipping those the shorter one missed.
    Generation namesGeneration;
    // The client names, selected client and favourites scope of the last build.
    QHash<QString, QString> namesClientNames;
    std::optional<QString> namesSelectedClientId;
    bool namesFavouritesScope = false;
};

/// The watchlist readings of the fleet shown and their load.
struct LiveMapScreenWatchlist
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
    Generation generation;
    bool loading = false;
};

} // namespace vantorel
