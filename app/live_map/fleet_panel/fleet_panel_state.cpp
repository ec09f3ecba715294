/*
 * Turns the live map screen's state into what the fleet panel shows, and turns the panel's input
 * into changes of that state. The filters and the selection belong to the screen: handlers edit
 * them through changeFleetFilters(), the screen's changed() signal leads to rebuild(), and
 * rebuild() works out the visible list and hands it to the rows, tree, table and search. A chosen
 * tree node narrows that list through inTreeScope(), which the screen also uses as its list scope.
 * Filter changes usually end by asking for fresh statistics. Without a screen the handlers do
 * nothing.
 */
#include "live_map/fleet_panel/fleet_panel_state.h"

#include "core/clock.h"
#include "core/isolated_text.h"
#include "live_map/canvas/map_markers.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/fleet/map_asset_grouping.h"
#include "live_map/fleet/map_asset_sort.h"
#include "live_map/fleet/map_assignment_flow.h"
#include "live_map/fleet/map_status_filter.h"
#include "live_map/fleet_panel/fleet_age.h"
#include "live_map/fleet_panel/fleet_asset_menu.h"
#include "live_map/fleet_panel/fleet_tree_scope.h"
#include "live_map/screen/live_map_screen_state.h"
#include "live_map/tools/native_map_tools.h"

#include <QColor>

#include <array>
#include <vector>

namespace vantorel {

namespace {

// One quick filter chip standing for several statuses. The id is what toggleQuickStatus() gets
// back, and the colour key is looked up with mapColour() on each rebuild.
struct QuickStatusGroup
{
    const char* id;
    const char* label;
    const char* colourKey;
    QList<LiveMapStatus> statuses;
};

const std::array<QuickStatusGroup, 4>& quickStatusGroups()
{
    // Static, so references to a group stay valid after the call. No status is in two groups, yet
    // an asset can have several statuses at once and is then counted by more than one chip.
    static const std::array<QuickStatusGroup, 4> groups{{
        {"active",
         "Active",
         "green",
         {LiveMapStatus::active, LiveMapStatus::transporting, LiveMapStatus::preStartedInUse}},
        {"normal", "Normal", "green", {LiveMapStatus::normal}},
        {"no-comms", "No comms", "yellow", {LiveMapStatus::noComms24Hours, LiveMapStatus::noComms72Hours}},
        {"alerts",
         "Alerts",
         "red",
         {LiveMapStatus::immobilised, LiveMapStatus::preStartFailed, LiveMapStatus::preStartBreach}},
    }};
    return groups;
}

// The key, label and context describe one choice and are cleared together.
void clearTreeNode(LiveMapScreenFilters& filters)
{
    filters.treeNodeKey.reset();
    filters.treeNodeLabel.reset();
    filters.treeNodeContext.reset();
}

// Changed rules drop their readings on the way.
void resetLocalFilters(LiveMapScreenFilters& f, LiveMapScreenSelection& s)
{
    f.bucketAssetIds.reset();
    f.bucketLabel.reset();
    f.categoryFilterId.reset();
    f.categoryFilterLabel.reset();
    clearTreeNode(f);
    s.listedAssetIds.reset();
    s.selectionOnly = false;
    f.statusFilter.clear();
    // "all" is the value for no power filter, and hasLocalFilters() compares with it.
    f.powerFilter = QStringLiteral("all");
    f.watchlistRules.clear();
}

MapStatusSet statusSet(const QList<LiveMapStatus>& statuses)
{
    MapStatusSet set;
    for (const LiveMapStatus status : statuses)
        set.insert(status);
    return set;
}

} // namespace

FleetPanelState::FleetPanelState(QObject* parent)
    : QObject(parent)
    , m_rows(new FleetAssetListModel(this))
    , m_table(new MapFleetTableState(this))
    , m_tree(new MapFleetTreeView(this))
    , m_searchResults(new MapFleetSearchResults(this))
    , m_assetMenu(new FleetAssetMenu(*this))
{
    // These callbacks live as long as the panel's results object, while screens come and go, so
    // each looks at the current screen when it is called.
    m_searchResults->onSelect = [this](const MapFleetSearchFilter& filter) {
        if (m_screen)
            m_screen->applyFleetSearchFilter(filter);
    };
    m_searchResults->onAction = [this](const NativeHubAction& action, const QString& title) {
        if (m_screen)
            m_screen->openFleetSearchAction(action, title);
    };
    // A click in the table takes the same way as openAsset() from elsewhere, selecting mode
    // included, and a node in the tree goes through setTreeScope().
    connect(m_tree, &MapFleetTreeView::scopeRequested, this, &FleetPanelState::setTreeScope);
    connect(m_tree, &MapFleetTreeView::loadClientRequested, this, [this](const QString& clientId) {
        if (m_screen)
            m_screen->chooseClient(clientId);
    });
    connect(m_table, &MapFleetTableState::sortRequested, this, &FleetPanelState::sortTable);
    connect(m_table, &MapFleetTableState::selectRequested, this, &FleetPanelState::openAsset);
    connect(m_table, &MapFleetTableState::contextMenuRequested, this, &FleetPanelState::assetContextMenuRequested);
    connect(m_table, &MapFleetTableState::columnsChanged, this, [this](const QStringList& columns) {
        if (m_screen)
            m_screen->changeFleetFilters(
                [&columns](LiveMapScreenFilters& f, LiveMapScreenSelection&) { f.fleetColumns = columns; });
    });
    connect(m_table, &MapFleetTableState::columnWidthsChanged, this, [this](const QMap<QString, double>& widths) {
        if (m_screen)
            m_screen->changeFleetFilters(
                [&widths](LiveMapScreenFilters& f, LiveMapScreenSelection&) { f.fleetColumnWidths = widths; });
    });
}

FleetPanelState::~FleetPanelState() = default;

LiveMapScreenState* FleetPanelState::screen() const
{
    return m_screen;
}

QObject* FleetPanelState::screenObject() const
{
    return m_screen;
}

void FleetPanelState::setScreenObject(QObject* screen)
{
    setScreen(qobject_cast<LiveMapScreenState*>(screen));
}

// Moves the panel from one screen to another. The old screen is fully released first: its signals
// are disconnected and the two functions it was given are emptied, so it no longer calls into a
// panel that shows something else.
void FleetPanelState::setScreen(LiveMapScreenState* screen)
{
    if (screen == m_screen)
        return;
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (m_screen) {
        m_screen->setFleetListScope({});
        m_screen->setShowAllAssets({});
    }
    // An open menu belongs to the old screen, so it is made invalid before the pointer changes;
    // the assignment flow is made after it, for the new screen.
    m_assetMenu->invalidate();
    m_screen = screen;
    makeAssignmentFlow();
    if (screen) {
        // Next, previous and the circle selection go by the list as this panel scopes it.
        screen->setFleetListScope([self = QPointer<FleetPanelState>(this)](const QList<LiveMapAsset>& assets) {
            return self ? self->inTreeScope(assets) : assets;
        });
        screen->setShowAllAssets([self = QPointer<FleetPanelState>(this)]() -> QCoro::Task<> {
            if (self) {
                auto showing = self->showAllAssetsTask();
                co_await showing;
            }
        });
        // The rows read the live data with every part; the screen's changed() follows them all.
        m_connections.append(connect(screen, &LiveMapScreenState::changed, this, &FleetPanelState::rebuild));
        // The ages and the blink phase are the tools part's own signals.
        const LiveMapScreenTools* tools = &screen->tools();
        m_connections.append(connect(tools, &LiveMapScreenTools::ageTickChanged, this, &FleetPanelState::rebuild));
        m_connections.append(connect(tools, &LiveMapScreenTools::blinkChanged, this, &FleetPanelState::blink));
    }
    // Also runs for a null screen, where it empties the rows and the search before screenChanged()
    // is sent.
    rebuild();
    emit screenChanged();
}

QString FleetPanelState::searchText() const
{
    return m_screen ? m_screen->filters().search : QString();
}

QString FleetPanelState::grouping() const
{
    return m_screen ? m_screen->filters().grouping : QStringLiteral("category");
}

QString FleetPanelState::categoryChip() const
{
    if (!m_screen || !m_screen->filters().categoryFilterId)
        return {};
    return QStringLiteral("Category: ") + isolatedText(m_screen->filters().categoryFilterLabel.value_or(QString()));
}

QString FleetPanelState::treeChip() const
{
    if (!activeTreeNodeKey())
        return {};
    return QStringLiteral("Tree: ") + isolatedText(m_screen->filters().treeNodeLabel.value_or(QString()));
}

// Names the setting in which a tree node was chosen: the account, whether favourites or all
// clients are shown, and the selected client. It is stored with the node and also forms part of
// the tree's storage key.
QString FleetPanelState::treeContext() const
{
    if (!m_screen)
        return {};
    const std::optional<MapViewScope>& scope = m_screen->scope().viewScope;
    return fleetTreeContext(scope ? std::optional<QString>(scope->accountNamespace()) : std::nullopt,
                            m_screen->allClientFavourites(), m_screen->data().showingAllClients(),
                            m_screen->data().selectedClientId());
}

// A stored node counts only while the tree is on and the context is the one it was chosen in.
// After a switch from one client to another the stored key is ignored, so it cannot narrow a fleet
// it was not chosen from.
std::optional<QString> FleetPanelState::activeTreeNodeKey() const
{
    if (!m_screen || !m_screen->filters().fleetTree || m_screen->filters().treeNodeContext != treeContext())
        return std::nullopt;
    return m_screen->filters().treeNodeKey;
}

// Needs a screen. Callers pass the filtered candidates without the tree scope, so that choosing a
// node does not shrink the tree to that node.
MapFleetTree FleetPanelState::treeFor(const QList<LiveMapAsset>& candidates) const
{
    LiveMapScreenState& screen = *m_screen;
    const bool favourites = screen.allClientFavourites();
    const bool selection = screen.assetSelectionActive();
    const bool allClients = screen.data().showingAllClients();
    QList<LiveMapClient> clients;
    // The full client list is passed only when the user can choose a client and one client's fleet
    // is shown.
    if (screen.canChooseClient() && !favourites && !allClients && screen.data().preparedBootstrap())
        clients = screen.data().preparedBootstrap()->clients;
    std::function<std::optional<QString>(const LiveMapAsset&)> clientName;
    // Only views that can mix clients need a client name per asset; elsewhere the function stays
    // empty. The lookups are shared so that they live as long as the function does.
    if (favourites || selection || allClients) {
        auto lookups = std::make_shared<FleetAssetLookups>(screen.fleetAssetLookups());
        clientName = [lookups](const LiveMapAsset& asset) -> std::optional<QString> {
            return lookups->clientName(asset);
        };
    }
    const auto [treeMetadata, fallback] = treePlacement();
    return MapFleetTree(candidates, clients, clientName, treeMetadata, fallback);
}

// Decides how assets are placed in the tree. treeFor() and inTreeScope() both use it, so the list
// under a node is worked out from the same metadata and fallback client as the tree. Favourites
// and asset selections get neither, and with all clients shown there is no fallback.
std::pair<const Json*, std::optional<QString>> FleetPanelState::treePlacement() const
{
    LiveMapScreenState& screen = *m_screen;
    const bool favourites = screen.allClientFavourites();
    const bool selection = screen.assetSelectionActive();
    const std::optional<Json>& metadata = screen.mapTools().fleetMetadata();
    // Points into the screen's metadata, so the result is for immediate use and must not be kept
    // across a change of that metadata.
    const Json* treeMetadata = !favourites && !selection && metadata ? &*metadata : nullptr;
    std::optional<QString> fallback;
    if (!favourites && !selection && !screen.data().showingAllClients())
        fallback = screen.data().selectedClientId();
    return {treeMetadata, fallback};
}

QList<LiveMapAsset> FleetPanelState::inTreeScope(const QList<LiveMapAsset>& assets) const
{
    const std::optional<QString> key = activeTreeNodeKey();
    if (!key)
        return assets;
    const auto [metadata, fallback] = treePlacement();
    return m_treeScope.assetsIn(assets, *key, metadata, fallback);
}

// True only once the favourites have been loaded and found empty, with no loading or error
// outstanding. This keeps the empty state from appearing before the answer is known.
bool FleetPanelState::emptyFavourites() const
{
    if (!m_screen || !m_screen->allClientFavourites())
        return false;
    const LiveMapScreenFavourites& favourites = m_screen->favourites();
    return favourites.allFavouriteRefsLoaded && favourites.allFavouriteRefs.isEmpty()
        && !favourites.allFavouriteRefsLoading && !favourites.favouritesError && !m_screen->view().preferencesError;
}

QString FleetPanelState::emptyText() const
{
    if (m_screen && m_screen->assetSelectionActive() && m_screen->data().assets().isEmpty())
        return QStringLiteral("No available assets from this Asset Control view.");
    return QStringLiteral("No assets match your filters.");
}

bool FleetPanelState::hasLocalFilters() const
{
    if (!m_screen)
        return false;
    const LiveMapScreenFilters& f = m_screen->filters();
    const bool assetFilters =
        f.bucketLabel || f.powerFilter != u"all" || !f.statusFilter.isEmpty() || !f.watchlistRules.isEmpty();
    return assetFilters || f.categoryFilterId || activeTreeNodeKey() || m_screen->selection().listedAssetIds
        || m_screen->selection().selectionOnly;
}

// A search of blanks only does not count as a filter.
bool FleetPanelState::hasActiveFleetFilters() const
{
    return m_screen && (!m_screen->filters().search.trimmed().isEmpty() || hasLocalFilters());
}

// Works out everything the panel shows from the current state in one pass and ends with changed().
// It only reads the filters and the selection; the handlers below change them.
void FleetPanelState::rebuild()
{
    if (!m_screen) {
        m_favouritesStatus = {};
        m_rows->setRows({}, {}, {});
        m_searchResults->setInputs({});
        return;
    }
    LiveMapScreenState& screen = *m_screen;
    // A flow or menu whose view moved on goes stale before anything is shown.
    if (m_assignment)
        m_assignment->sync();
    m_assetMenu->sync();
    m_favouritesStatus = screen.allFavouritesStatus();
    // Read once, so that ages, statuses and colours in the list, tree and table refer to the same
    // moment.
    const qint64 nowMs = screen.clock().nowMs();
    const QList<LiveMapAsset> visible = inTreeScope(screen.filteredCandidates());
    m_visibleCount = int(visible.size());
    auto lookups = std::make_unique<FleetAssetLookups>(screen.fleetAssetLookups());
    const LiveMapScreenFilters& filters = screen.filters();

    // The quick chips count the candidates before the status filter.
    const QList<LiveMapAsset> statusContext = filters.statusFilter.isEmpty() ? visible : statusScope();
    m_quickChips.clear();
    const QList<LiveMapAsset> loaded = screen.assets();
    // The chips are left out without loaded assets, in statistics mode and while assets are being
    // selected.
    if (!loaded.isEmpty() && !filters.statsMode && !screen.selection().selecting) {
        // Each asset's statuses once, against one local day: the day's time-zone conversions
        // per asset and group were most of a large fleet's rebuild.
        const MapLocalDay day(nowMs);
        std::vector<MapStatusSet> statuses;
        statuses.reserve(std::size_t(statusContext.size()));
        for (const LiveMapAsset& asset : statusContext)
            statuses.push_back(mapAssetStatuses(asset, day));
        for (const QuickStatusGroup& group : quickStatusGroups()) {
            // A chip counts as selected only when the filter holds all its codes: with just the
            // 24-hour code set, "No comms" is not selected.
            const bool selected = std::all_of(group.statuses.begin(), group.statuses.end(),
                                              [&](LiveMapStatus s) { return filters.statusFilter.contains(s.code()); });
            const MapStatusSet set = statusSet(group.statuses);
            const auto count = std::count_if(statuses.begin(), statuses.end(), [&](const MapStatusSet& of) {
                return set.isEmpty() || of.intersects(set);
            });
            // A chosen chip stays even at zero, as it is the way to switch that filter off again.
            if (count == 0 && !selected)
                continue;
            m_quickChips.append(QVariantMap{
                {QStringLiteral("id"), QString::fromLatin1(group.id)},
                {QStringLiteral("label"), QString::fromLatin1(group.label)},
                {QStringLiteral("colour"), mapColour(QString::fromLatin1(group.colourKey))},
                {QStringLiteral("count"), int(count)},
                {QStringLiteral("selected"), selected},
            });
        }
    }

    m_activeFiltersText.clear();
    // The length is compared as well, since the list can be shorter although
    // hasActiveFleetFilters() knows no filter for it. With 8 of 20 assets visible the text is
    // "Showing 8 of 20 assets".
    if (!loaded.isEmpty() && (hasActiveFleetFilters() || visible.size() < loaded.size()))
        m_activeFiltersText = QStringLiteral("Showing %1 of %2 assets").arg(visible.size()).arg(loaded.size());

    FleetListInput input;
    input.grouping = MapAssetGrouping::fromWire(filters.grouping);
    // Taken from the lookups now, because they are moved into the rows at the end.
    input.metadata = lookups->sources().metadata;
    input.categoryFilter = filters.categoryFilterId;
    input.collapsedGroups = filters.collapsedGroups;
    input.myLocation = screen.tools().myLocation;
    input.myLocationError = screen.tools().myLocationError;
    FleetTileContext context;
    context.nowMs = nowMs;
    context.blinkOn = screen.blinkOn();
    context.showClient = screen.allClientFavourites() || screen.data().showingAllClients();
    context.distanceGrouping = input.grouping == MapAssetGrouping::distance;
    context.myLocation = input.myLocation;
    // The rows highlight the ticked assets and the opened one alike.
    context.highlighted = screen.selection().selection;
    if (screen.selection().selectedId)
        context.highlighted.insert(*screen.selection().selectedId);
    context.favourite = screen.favouriteTest();
    context.favouriteSaving = screen.favourites().favouriteBusy;
    context.collapsedGroups = filters.collapsedGroups;
    context.origin = screen.origin();
    context.categoryFilter = filters.categoryFilterId;
    // The tree wins when both flags are set, as showTable() and showTree() also have it. This
    // comes before the context is moved into the rows below.
    if (filters.fleetTree)
        feedTree(screen.filteredCandidates(), context);
    else if (filters.fleetTable)
        feedTable(visible, nowMs);
    describeSelection(visible);
    feedSearch(visible);
    m_rows->setRows(FleetListRows::build(visible, input), std::move(lookups), std::move(context));
    emit changed();
}

// Follows the blink signal without a rebuild. The rows are updated in every view, so the list has
// the right phase when the user returns to it.
void FleetPanelState::blink()
{
    if (!m_screen)
        return;
    // The tree and the table recolour only their flashing dots, as the list does.
    if (showTree())
        m_tree->setBlinkOn(m_screen->blinkOn());
    else if (showTable())
        m_table->setBlinkOn(m_screen->blinkOn());
    m_rows->setBlinkOn(m_screen->blinkOn());
    emit blinkPhaseChanged();
}

// The list as it would be without the status filter, the other filters and the tree node still
// applied. With a status filter set, the loaded assets are filtered again with the status rule
// taken out.
QList<LiveMapAsset> FleetPanelState::statusScope() const
{
    if (!m_screen)
        return {};
    LiveMapScreenState& screen = *m_screen;
    if (screen.filters().statusFilter.isEmpty())
        return inTreeScope(screen.filteredCandidates());
    const FleetAssetLookups lookups = screen.fleetAssetLookups();
    FleetCandidateRules rules = screen.fleetCandidateRules(lookups);
    rules.statuses.reset();
    return inTreeScope(filterFleetCandidates(screen.assets(), rules));
}

bool FleetPanelState::showTable() const
{
    return m_screen && m_screen->filters().fleetTable && !m_screen->filters().fleetTree;
}

bool FleetPanelState::showTree() const
{
    return m_screen && m_screen->filters().fleetTree;
}

void FleetPanelState::feedTree(const QList<LiveMapAsset>& candidates, const FleetTileContext& context)
{
    MapFleetTreeViewInput input;
    input.tree = std::make_shared<const MapFleetTree>(treeFor(candidates));
    input.activeNodeKey = activeTreeNodeKey();
    input.searching = !m_screen->filters().search.trimmed().isEmpty();
    input.storage = &m_screen->fleetPageStorage();
    input.storageKey = QStringLiteral("fleet-tree:") + treeContext();
    // Copies the context, as the tree asks for tiles after the caller's context has been moved
    // away.
    input.assetTile = [context](const LiveMapAsset& asset) {
        return QVariantMap{
            {QStringLiteral("name"), FleetAssetListModel::displayName(asset)},
            {QStringLiteral("metadata"), FleetAssetListModel::metadataLine(asset, context)},
        };
    };
    input.statusColour = [nowMs = context.nowMs](const LiveMapAsset& asset, bool blinkOn) {
        return markerColour(asset.effectiveStatus(nowMs).colourKey(), blinkOn);
    };
    input.blinkOn = context.blinkOn;
    m_tree->setInput(std::move(input));
}

void FleetPanelState::feedTable(const QList<LiveMapAsset>& visible, qint64 nowMs)
{
    LiveMapScreenState& screen = *m_screen;
    const LiveMapScreenFilters& filters = screen.filters();
    // The three functions below share one set of lookups, which stays alive until the table lets
    // go of the last of them.
    auto lookups = std::make_shared<FleetAssetLookups>(screen.fleetAssetLookups());
    MapFleetTableInput input;
    input.assets = visible;
    input.columns = filters.fleetColumns;
    input.columnWidths = filters.fleetColumnWidths;
    input.sortColumn = filters.fleetSort;
    input.sortAscending = filters.fleetSortAscending;
    // As in the list, the opened asset is marked together with the ticked ones.
    input.selectedIds = screen.selection().selection;
    if (screen.selection().selectedId)
        input.selectedIds.insert(*screen.selection().selectedId);
    input.lookups.siteName = [lookups](const LiveMapAsset& a) -> std::optional<QString> {
        return lookups->siteName(a);
    };
    input.lookups.clientName = [lookups](const LiveMapAsset& a) -> std::optional<QString> {
        return lookups->clientName(a);
    };
    input.lookups.categoryNames = [lookups](const LiveMapAsset& a) -> std::optional<QString> {
        return lookups->categoryNames(a);
    };
    input.age = [nowMs](qint64 timeMs) { return fleetAge(timeMs, nowMs); };
    input.statusColour = [nowMs](const LiveMapAsset& asset, bool blinkOn) {
        return markerColour(asset.effectiveStatus(nowMs).colourKey(), blinkOn);
    };
    input.blinkOn = screen.blinkOn();
    input.nowMs = nowMs;
    m_table->setInput(std::move(input));
}

// The same column again turns the direction round; a new column starts ascending. From "name"
// ascending, another click on "name" gives descending, and a click on any other column gives that
// one ascending.
void FleetPanelState::sortTable(const QString& column)
{
    if (!m_screen)
        return;
    m_screen->changeFleetFilters([&column](LiveMapScreenFilters& f, LiveMapScreenSelection&) {
        // The column is captured by reference, so the change has to run before
        // changeFleetFilters() returns; the other handlers here that capture by reference need the
        // same.
        if (f.fleetSort == column) {
            f.fleetSortAscending = !f.fleetSortAscending;
        } else {
            f.fleetSort = column;
            f.fleetSortAscending = true;
        }
    });
}

void FleetPanelState::setFleetTable(bool on)
{
    if (!m_screen || m_screen->filters().fleetTable == on)
        return;
    m_screen->changeFleetFilters([on](LiveMapScreenFilters& f, LiveMapScreenSelection&) { f.fleetTable = on; });
}

void FleetPanelState::setSearchText(const QString& text)
{
    if (m_screen)
        m_screen->setSearchText(text);
}

void FleetPanelState::setGrouping(const QString& name)
{
    if (!m_screen)
        return;
    // Passing the name through MapAssetGrouping gives the wire name that is stored, so the
    // comparison is made between like values.
    const QString wire = MapAssetGrouping::fromWire(name).wireName();
    if (wire == m_screen->filters().grouping)
        return;
    m_screen->changeFleetFilters([&wire](LiveMapScreenFilters& f, LiveMapScreenSelection&) { f.grouping = wire; });
    // Distance groups need the user's position, so it is asked for when that grouping is chosen.
    // The screen is tested again because the change has run in between.
    if (m_screen && MapAssetGrouping::fromWire(wire) == MapAssetGrouping::distance)
        m_screen->requestMyLocation();
}

bool FleetPanelState::distanceRefreshShown() const
{
    return m_screen && !showTable() && !showTree()
        && MapAssetGrouping::fromWire(m_screen->filters().grouping) == MapAssetGrouping::distance;
}

bool FleetPanelState::locating() const
{
    return m_screen && m_screen->tools().locating;
}

// True when the latest attempt left an error but an earlier position is still held, which the
// panel can then go on using.
bool FleetPanelState::previousLocationKept() const
{
    return m_screen && m_screen->tools().myLocationError && m_screen->tools().myLocation;
}

void FleetPanelState::requestMyLocation()
{
    if (m_screen)
        m_screen->requestMyLocation();
}

// Gives one to three lines: the action or its progress if asked for, the explanation, and the age
// of the position if there is one. The accuracy is added to the last line only when it is known.
QStringList FleetPanelState::distanceLocationLines(bool withAction) const
{
    QStringList lines;
    if (withAction)
        lines.append(locating() ? QStringLiteral("Finding your location…") : QStringLiteral("Refresh my location"));
    lines.append(QStringLiteral("Straight-line distance to each asset’s last known GPS position."));
    if (!m_screen || !m_screen->tools().myLocation)
        return lines;
    const LiveMapScreenTools& tools = m_screen->tools();
    QString updated = QStringLiteral("My location updated ") + fleetAge(tools.myLocationAtMs, m_screen->clock().nowMs());
    if (tools.myLocationAccuracy)
        updated += QStringLiteral(" · accuracy ±") + formatMapAssetDistance(*tools.myLocationAccuracy);
    lines.append(updated);
    return lines;
}

QVariantList FleetPanelState::sortOptions() const
{
    QVariantList options;
    const QString chosen = m_screen ? m_screen->filters().assetSort : QString();
    for (const MapAssetSort& sort : MapAssetSort::all())
        options.append(QVariantMap{{QStringLiteral("id"), sort.wireName()},
                                   {QStringLiteral("label"), sort.label()},
                                   {QStringLiteral("selected"), sort.wireName() == chosen}});
    return options;
}

QVariantList FleetPanelState::groupingOptions() const
{
    QVariantList options;
    // Goes through grouping(), which answers "category" without a screen, so that option is then
    // the one marked.
    const QString chosen = grouping();
    for (const MapAssetGrouping& grouping : MapAssetGrouping::values())
        options.append(QVariantMap{{QStringLiteral("id"), grouping.wireName()},
                                   {QStringLiteral("label"), grouping.label()},
                                   {QStringLiteral("selected"), grouping.wireName() == chosen}});
    return options;
}

void FleetPanelState::setAssetSort(const QString& name)
{
    const std::optional<MapAssetSort> sort = MapAssetSort::fromName(name);
    // An unknown name is ignored and the current sort is kept.
    if (!m_screen || !sort || sort->wireName() == m_screen->filters().assetSort)
        return;
    m_screen->changeFleetFilters(
        [wire = sort->wireName()](LiveMapScreenFilters& f, LiveMapScreenSelection&) { f.assetSort = wire; });
}

void FleetPanelState::toggleGroup(const QString& key)
{
    if (!m_screen)
        return;
    m_screen->changeFleetFilters([&key](LiveMapScreenFilters& f, LiveMapScreenSelection&) {
        f.collapsedGroups = toggledCollapsedGroups(f.collapsedGroups, key);
    });
}

// Narrows the list to one category group, or widens it again when that group is already the
// filter.
void FleetPanelState::filterGroup(const QString& key)
{
    if (!m_screen)
        return;
    if (m_screen->filters().categoryFilterId == key) {
        clearCategoryFilter();
        return;
    }
    QString title;
    // The title comes from the groups of the last rebuild. A key that is no longer among them
    // leaves it empty and nothing changes.
    for (const MapAssetGroup& group : m_rows->rows().groups()) {
        if (group.key == key)
            title = group.title;
    }
    // Only keys starting with "category:" can become the filter; groups of other kinds are
    // ignored.
    if (title.isEmpty() || !key.startsWith(QLatin1String("category:")))
        return;
    // A category change applies also while the map is hidden or switching client.
    m_screen->changeFleetFilters([&](LiveMapScreenFilters& f, LiveMapScreenSelection&) {
        f.categoryFilterId = key;
        f.categoryFilterLabel = title;
    });
    afterFilterChange();
}

void FleetPanelState::clearCategoryFilter()
{
    if (!m_screen || !m_screen->filters().categoryFilterId)
        return;
    m_screen->changeFleetFilters([](LiveMapScreenFilters& f, LiveMapScreenSelection&) {
        f.categoryFilterId.reset();
        f.categoryFilterLabel.reset();
    });
    afterFilterChange();
}

void FleetPanelState::setTreeScope(const QString& key, const QString& label)
{
    if (!m_screen)
        return;
    // An empty key clears the scope, and so does the key of the node already in force, which makes
    // a second click on a node switch it off.
    const bool clearing = key.isEmpty() || activeTreeNodeKey() == key;
    QStringList nodeAssets;
    if (!clearing) {
        // The node's assets and the context are taken before the change, from the same candidates
        // that the tree is built from. If the key is not in the tree the list stays empty, and any
        // opened or followed asset is dropped below.
        const MapFleetTree tree = treeFor(m_screen->filteredCandidates());
        if (const MapFleetTreeNode* node = tree.nodeForKey(key))
            nodeAssets = node->assetIds();
    }
    const QString context = treeContext();
    m_screen->changeFleetFilters([&](LiveMapScreenFilters& f, LiveMapScreenSelection& s) {
        if (clearing) {
            clearTreeNode(f);
            return;
        }
        f.treeNodeKey = key;
        f.treeNodeLabel = label;
        f.treeNodeContext = context;
        // The details and the follow stay only with an asset of the node.
        if (s.selectedId && !nodeAssets.contains(*s.selectedId)) {
            s.selectedId.reset();
            s.immobilisationGeneration.next();
        }
        // Unlike "only selected", the follow is kept when the asset belongs to the node.
        if (s.followedId && !nodeAssets.contains(*s.followedId)) {
            s.followGeneration.next();
            s.followedId.reset();
        }
    });
    afterFilterChange();
}

void FleetPanelState::setFleetTree(bool on)
{
    if (!m_screen)
        return;
    m_screen->changeFleetFilters([on](LiveMapScreenFilters& f, LiveMapScreenSelection&) {
        f.fleetTree = on;
        // Leaving the tree forgets the chosen node, so switching the tree back on starts without a
        // scope.
        if (!on) {
            clearTreeNode(f);
        }
    });
    afterFilterChange();
}

void FleetPanelState::fitGroup(const QString& key)
{
    if (!m_screen)
        return;
    // Uses the groups of the last rebuild and stops at the match. A group without any position
    // leaves the map where it is.
    for (const MapAssetGroup& group : m_rows->rows().groups()) {
        if (group.key != key)
            continue;
        QList<GeoPoint> points;
        for (const LiveMapAsset& asset : group.assets) {
            if (const std::optional<GeoPoint> point = asset.mapPosition())
                points.append(*point);
        }
        if (!points.isEmpty())
            emit m_screen->fitRequested(points, 16);
        return;
    }
}

// The common gate for changes of the status, power, bucket and watchlist filters: while the screen
// is inactive or switching client the change is not applied and the result is false.
bool FleetPanelState::updateStatusFilters(
    const std::function<void(LiveMapScreenFilters&, LiveMapScreenSelection&)>& change)
{
    if (!m_screen || !m_screen->active() || m_screen->clientBusy())
        return false;
    m_screen->changeFleetFilters(change);
    afterFilterChange();
    return true;
}

// Does not test the screen itself; its callers have done so before changing the filters.
void FleetPanelState::afterFilterChange()
{
    emit m_screen->statsRefreshRequested(false);
}

void FleetPanelState::toggleQuickStatus(const QString& id)
{
    for (const QuickStatusGroup& group : quickStatusGroups()) {
        if (id != QLatin1String(group.id))
            continue;
        updateStatusFilters([&group](LiveMapScreenFilters& f, LiveMapScreenSelection&) {
            // Switches the group as a whole. If just one of the two "No comms" codes is set, the
            // group is not selected and a click adds the missing code; the next click removes
            // both. Codes of other groups are untouched.
            const bool selected = std::all_of(group.statuses.begin(), group.statuses.end(),
                                              [&](LiveMapStatus s) { return f.statusFilter.contains(s.code()); });
            for (const LiveMapStatus status : group.statuses) {
                if (selected)
                    f.statusFilter.remove(status.code());
                else
                    f.statusFilter.insert(status.code());
            }
        });
        return;
    }
}

void FleetPanelState::setStatusCodes(const QSet<QString>& codes)
{
    updateStatusFilters([&codes](LiveMapScreenFilters& f, LiveMapScreenSelection&) { f.statusFilter = codes; });
}

void FleetPanelState::setPowerFilter(const QString& name)
{
    updateStatusFilters([&name](LiveMapScreenFilters& f, LiveMapScreenSelection&) { f.powerFilter = name; });
}

void FleetPanelState::clearBucketFilter()
{
    updateStatusFilters([](LiveMapScreenFilters& f, LiveMapScreenSelection&) {
        f.bucketAssetIds.reset();
        f.bucketLabel.reset();
    });
}

void FleetPanelState::clearWatchlistFilter()
{
    // Changed rules drop their readings on the way.
    updateStatusFilters([](LiveMapScreenFilters& f, LiveMapScreenSelection&) { f.watchlistRules.clear(); });
}

bool FleetPanelState::statsMode() const
{
    return m_screen && m_screen->filters().statsMode;
}

void FleetPanelState::setStatsMode(bool on)
{
    if (!m_screen)
        return;
    m_screen->changeFleetFilters([on](LiveMapScreenFilters& f, LiveMapScreenSelection&) { f.statsMode = on; });
    // Only entering the mode asks for statistics; leaving it has nothing to refresh.
    if (on)
        emit m_screen->statsRefreshRequested(false);
}

// Narrows the list to the assets behind one statistics entry and returns from the statistics to
// the list.
void FleetPanelState::openBucketFilter(const QString& label, const QSet<QString>& ids)
{
    if (!m_screen)
        return;
    m_screen->changeFleetFilters([&](LiveMapScreenFilters& f, LiveMapScreenSelection&) {
        f.bucketAssetIds = ids;
        f.bucketLabel = label;
        f.statsMode = false;
    });
    QList<GeoPoint> points;
    // Read after the change, so the candidates already reflect the new filter and the map is
    // fitted to what the list shows.
    for (const LiveMapAsset& asset : m_screen->filteredCandidates()) {
        if (const std::optional<GeoPoint> point = asset.mapPosition())
            points.append(*point);
    }
    if (!points.isEmpty())
        emit m_screen->fitRequested(points, 16);
}

void FleetPanelState::resetFilters()
{
    updateStatusFilters(resetLocalFilters);
}

// Goes further than resetFilters(): the search text, the site filter and the search hit go as
// well. The selected ids stay, and the account scope is not changed, which is what showAllAssets()
// is for.
void FleetPanelState::clearAll()
{
    if (!m_screen)
        return;
    m_screen->setSearchText(QString());
    updateStatusFilters([](LiveMapScreenFilters& f, LiveMapScreenSelection& s) {
        f.siteFilterId.reset();
        f.searchFilter.reset();
        f.siteFilterClientId.reset();
        resetLocalFilters(f, s);
    });
}

void FleetPanelState::openAsset(const QString& assetId)
{
    if (!m_screen)
        return;
    // While assets are being selected a click ticks the asset instead of opening it.
    if (m_screen->selection().selecting) {
        toggleAssetSelection(assetId);
        return;
    }
    // The origin is captured as an argument, so it describes the list before the selection changes
    // it.
    m_screen->selectFrom(assetId, captureFleetOrigin());
}

bool FleetPanelState::canEditFavourites() const
{
    return m_screen && m_screen->canEditFavourites();
}

bool FleetPanelState::favouritesOnly() const
{
    return m_screen && m_screen->favourites().favouritesOnly;
}

void FleetPanelState::toggleFavourite(const QString& assetId)
{
    toggleFavouriteTask(assetId);
}

// The id is a reference and is read only before the first wait; code added after the co_await
// would need its own copy. The asset found is held in the coroutine while the toggle runs, and an
// unknown id does nothing.
QCoro::Task<> FleetPanelState::toggleFavouriteTask(const QString& assetId)
{
    if (!m_screen)
        co_return;
    if (const std::optional<LiveMapAsset> asset = m_screen->assetById(assetId)) {
        auto toggling = m_screen->toggleFavourite(*asset);
        co_await toggling;
    }
}

void FleetPanelState::setFavouritesOnly(bool on)
{
    if (m_screen)
        m_screen->setFavouritesOnly(on);
}

void FleetPanelState::returnToLiveMap()
{
    if (m_screen)
        m_screen->showNormalFleet();
}

void FleetPanelState::retryFavourites()
{
    if (m_screen)
        m_screen->retryFavourites();
}

void FleetPanelState::leaveFavourites()
{
    if (!m_screen)
        return;
    // The screen's status says which way out applies: the full reset to all assets, or just
    // switching the favourites filter off.
    if (m_screen->allFavouritesStatus().leaveShowsAllAssets)
        showAllAssets();
    else
        m_screen->setFavouritesOnly(false);
}

} // namespace vantorel
