#pragma once

#include "asset_control/asset_control_access.h"
#include "asset_control/asset_control_favourites.h"
#include "asset_control/asset_control_models.h"
#include "asset_control/asset_control_view_preferences.h"
#include "live_map/client/live_map_immobilisation.h"
#include "platform/app_lifecycle.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantorel {

class AssetControlLiveUpdates;
class AssetControlSyncHolder;
class Clock;
class LiveMapApi;
class MapViewPreferencesStore;
class MapViewScope;
class NativeAssetControlApi;
class NativeAssetControlHistoryApi;
class Timer;
struct LiveMapAsset;

/// A set of asset ids. An id in the platform's form (decimal digits without a leading zero) is
/// kept as its number in an open-addressed table, so a list of 100,000 rows is checked without
/// hashing or copying a text per row; any other text is kept as text.
class AssetControlIdSet
{
public:
    void reserve(qsizetype count);
    /// True when the id was not held before.
    bool insert(const QString& id);
    bool contains(const QString& id) const;
    qsizetype size() const { return m_count + m_other.size(); }
    void clear();

private:
    static std::optional<quint32> numberOf(const QString& id);
    /// The slot holding `number`, else the empty slot where it would go.
    qsizetype slotOf(quint32 number) const;
    void grow(qsizetype count);

    // 0 marks an empty slot: no id in the platform's form is 0.
    std::vector<quint32> m_slots;
    qsizetype m_count = 0;
    QSet<QString> m_other;
};

/// Appends `next` to the shown page: its items whose ids are not shown yet (the first
/// occurrence wins), then its cursor, counts, echoed filters and total. `shownIds` holds the
/// shown page's ids and is kept in step.
void assetControlAppendPage(AssetControlPage& shown, AssetControlIdSet& shownIds, AssetControlPage next);

/// The rows a quiet refresh gathers page by page: each id once, its first occurrence kept.
struct AssetControlRefreshRows
{
    /// `expected`: how many rows the shown list holds.
    explicit AssetControlRefreshRows(qsizetype expected);
    /// Rows gathered by a refresh that was overtaken (a keystroke, a new scope) are let go on
    /// the thread pool, as the replaced ones are.
    ~AssetControlRefreshRows();
    AssetControlRefreshRows(AssetControlRefreshRows&&) = default;
    AssetControlRefreshRows& operator=(AssetControlRefreshRows&&) = default;
    void add(QList<AssetControlAsset> page);

    QList<AssetControlAsset> items;
    AssetControlIdSet ids;
};

/// Puts the rows a quiet refresh gathered in place of the shown ones in one step; `last`, the
/// last page read, gives the cursor, counts, echoed filters and total. The replaced rows are let
/// go on the thread pool: freeing 100,000 of them would hold the UI thread for milliseconds.
void assetControlSwapInRows(AssetControlPage& shown, AssetControlIdSet& shownIds, AssetControlRefreshRows rows,
                            AssetControlPage last);

/// One row of the hierarchy panel: a shown node, how deep it sits under the shown roots, and
/// whether it has shown children and is expanded.
struct AssetControlHierarchyRow
{
    AssetControlScope scope;
    int depth = 0;
    bool hasChildren = false;
    bool expanded = false;

    bool operator==(const AssetControlHierarchyRow& other) const
    {
        return scope == other.scope && depth == other.depth && hasChildren == other.hasChildren
               && expanded == other.expanded;
    }
};

/// The map account of the signed-in user, as the host verified it, and the store of its
/// favourites (the live map's map view document of that account).
struct AssetControlMapAccount
{
    QUrl origin;
    QString websiteUserId;
    AssetControlFavouriteStore favourites;
};

/// What the host hands a workspace, in the order the host builds it.
struct AssetControlWorkspaceInputs
{
    /// A new client of the verified account for every start; fails with AssetControlException.
    std::function<QCoro::Task<std::unique_ptr<NativeAssetControlApi>>()> repositoryFactory;
    AssetControlScope initialScope;
    std::optional<QString> initialAssetId;
    /// Empty when the tab has no back action.
    std::function<void()> back;
    std::function<void()> signInExpired;
    std::function<void(const AssetControlScope&, const std::optional<QString>&)> destinationChanged;
    std::function<void(const AssetControlAsset&)> openMapAsset;
    std::function<void(const AssetControlAsset&)> openPrestart;
    std::function<void(const QStringList& assetIds, const QString& label)> openMapAssets;
    std::function<void(const AssetControlAsset&, std::optional<QDateTime>)> openHistory;
    std::function<void(const AssetControlAsset&)> openBluetoothHistory;
    std::function<QCoro::Task<>(QString relativeAddress)> openPlatformPage;
    std::function<QCoro::Task<>(QString address)> openAssetSettings;
    std::function<QObject*(LiveMapApi&, const LiveMapAsset&)> gaugesBuilder;
    std::function<QCoro::Task<std::optional<Json>>(QString assetId)> latestPrestart;
    std::function<QObject*(const AssetControlAsset&)> historyBuilder;
    /// Empty when maintenance is unavailable.
    std::function<void(const AssetControlAsset&)> openMaintenance;
    const AssetControlPreferencesStore* viewSettings = nullptr;
    MapViewPreferencesStore* mapViews = nullptr;
    std::function<QCoro::Task<MapViewScope>()> verifyMapAccount;
    AssetControlSyncHolder* accountSync = nullptr;
    /// The map account and its favourites store; without it the account has no favourites.
    std::function<QCoro::Task<AssetControlMapAccount>()> mapAccount;
    /// Runs every timer of the workspace; must outlive it.
    Clock* clock = nullptr;
    /// Followed for foreground and background when given.
    AppLifecycle* lifecycle = nullptr;
};

/// The controller of one asset-control workspace: it owns the client of the current run and
/// everything loaded through it (bootstrap, list page, detail, counts), the filters, the
/// selection and every timer, and keeps them current without blanking them. The views read its
/// properties and call its operations; every late result of an older run or query is dropped by
/// the generation it captured.
class AssetControlWorkspace : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the boot screen for an asset-control tab.")

    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(bool listLoading READ listLoading NOTIFY statusChanged)
    Q_PROPERTY(bool detailLoading READ detailLoading NOTIFY statusChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY statusChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY statusChanged)
    Q_PROPERTY(QString listNotice READ listNotice NOTIFY statusChanged)
    Q_PROPERTY(QString detailError READ detailError NOTIFY statusChanged)
    Q_PROPERTY(QString metadataError READ metadataError NOTIFY statusChanged)
    Q_PROPERTY(bool held READ held NOTIFY lifecycleChanged)
    Q_PROPERTY(bool active READ isActive NOTIFY lifecycleChanged)
    Q_PROPERTY(bool dialogOpen READ dialogOpen WRITE setDialogOpen NOTIFY lifecycleChanged)
    Q_PROPERTY(QString scopeKey READ scopeKey NOTIFY filtersChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY filtersChanged)
    Q_PROPERTY(QString category READ category NOTIFY filtersChanged)
    Q_PROPERTY(QString sort READ sort NOTIFY filtersChanged)
    Q_PROPERTY(bool favouritesOnly READ favouritesOnly NOTIFY filtersChanged)
    Q_PROPERTY(QString selectedAssetId READ selectedAssetIdText NOTIFY selectionChanged)
    Q_PROPERTY(bool detailOpen READ detailOpen NOTIFY selectionChanged)
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY selectionChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY dataChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY dataChanged)
    Q_PROPERTY(QDateTime listLoadedAt READ listLoadedAt NOTIFY dataChanged)
    Q_PROPERTY(bool countsStale READ countsStale NOTIFY dataChanged)
    Q_PROPERTY(bool assetPageOpen READ assetPageOpen NOTIFY selectionChanged)
    Q_PROPERTY(QString pageTab READ pageTab WRITE setPageTab NOTIFY selectionChanged)
    Q_PROPERTY(bool mapPreparing READ mapPreparing NOTIFY statusChanged)

public:
    using Visibility = AssetControlHierarchyVisibility;
    static constexpr const char* genericFailure = "Asset Control could not load. Check your connection and try again.";
    static constexpr const char* scopeGone = "This client, customer or site is no longer available.";
    static constexpr const char* cursorUsed = "Refresh the list to load more assets.";
    static constexpr const char* countsFailed = "Fleet counts could not refresh.";
    static constexpr const char* noMapAssets = "No active assets in this view can be shown on the map.";
    static constexpr const char* mapFailed = "Could not prepare this map. Refresh the asset list and try again.";
    static constexpr const char* outOfScope = "This asset is no longer in the selected scope. Refresh the list.";

    explicit AssetControlWorkspace(AssetControlWorkspaceInputs inputs, QObject* parent = nullptr);
    ~AssetControlWorkspace() override;

    // ---- the screen's surroundings -------------------------------------------------------
    /// Whether the workspace's tab is the one shown; the first call starts the workspace.
    void setTabVisible(bool visible);
    /// The application's lifecycle state (none before the first report).
    void setApplicationState(std::optional<AppLifecycle::State> state);
    void setWide(bool wide);
    void setDialogOpen(bool open);
    /// A view opens its dialog: no reload is held back for after it, and the dialog is shown.
    void openDialog();

    // ---- operations ----------------------------------------------------------------------
    QCoro::Task<> initialize(std::optional<QString> selectId = std::nullopt);
    QCoro::Task<> loadList(std::optional<QString> selectId = std::nullopt);
    QCoro::Task<> loadMore();
    QCoro::Task<> select(QString assetId, bool reveal = true);
    void back();
    QCoro::Task<> refreshQuietly(AssetControlLiveRefreshReason reason);

    // ---- filters and search ----------------------------------------------------------------
    QCoro::Task<> changeScope(AssetControlScope scope, bool preserveCategory = false);
    QCoro::Task<> changeStatus(AssetControlStatus status);
    QCoro::Task<> changeCategory(QString category);
    /// A sort key of the list ("Invalid asset sort." otherwise); only while sorting is offered.
    QCoro::Task<> changeSort(QString sort);
    /// The asset search field's text: the list empties at once and loads 300 ms after the
    /// last change.
    void searchChanged(const QString& text);
    /// Back to the whole fleet of active assets in every category, with everything shown; a
    /// workspace that hid some of the hierarchy starts again.
    QCoro::Task<> clearFilters();
    /// The browse filters a new asset is listed under, set at once without a reload: all assets,
    /// every category and status, no search; the view settings are saved.
    void showEveryAsset();
    /// Which hierarchy nodes are shown (only where the platform offers it); starts again.
    QCoro::Task<> changeHierarchyVisibility(Visibility visibility);

    // ---- view settings -------------------------------------------------------------------------
    using ViewFields = AssetControlViewPreferences::Fields;
    /// The view settings in force (table view, panels, densities, widths, hierarchy mode,
    /// columns); their filter members are not read.
    ViewFields viewSettings() const;
    /// Applies a change to the view settings and saves them with the filters.
    void changeView(const std::function<void(ViewFields&)>& change);
    double hierarchyWidth() const { return viewSettings().hierarchyWidth.value_or(280); }
    double pageListWidth() const { return viewSettings().pageListWidth.value_or(340); }
    /// The hierarchy mode shown: "categories" shows as "tree" while the platform offers no
    /// categories.
    QString effectiveMode() const;

    // ---- hierarchy tree ----------------------------------------------------------------------
    /// The hierarchy panel's rows in display order; worked out again only when the nodes, the
    /// expanded keys, the filter or the scope changed.
    const QList<AssetControlHierarchyRow>& hierarchyRows() const;
    int hierarchyRowBuilds() const { return m_rowBuilds; }
    const QSet<QString>& expandedKeys() const { return m_expanded; }
    void setExpanded(const QString& key, bool expanded);
    /// The hierarchy panel's filter text.
    void setHierarchyFilter(const QString& text);
    const QString& hierarchyFilter() const { return m_hierarchyFilter; }
    /// Whether `text` passes the hierarchy filter (an empty filter passes everything).
    bool searchMatches(const QString& text) const;

    // ---- selection, keyboard and asset page ----------------------------------------------------
    /// The ticked assets of the page, in page order.
    QList<AssetControlAsset> checkedAssets() const;
    /// Space: ticks or unticks the selected asset when it is in the list.
    void toggleSelected();
    /// Arrow keys: the next (+1) or previous (-1) asset of the list.
    void step(int delta);
    /// Escape: closes the asset page, else clears the search, else the ticks.
    void escape();
    /// Ctrl+F: the asset search field should take focus with its whole text selected.
    void focusSearch() { emit focusSearchRequested(); }
    /// Ends the overlay search: focus goes back to the shortcuts.
    void closeMobileSearch() { emit focusShortcutsRequested(); }
    /// Whether the asset search field has focus, as the view reports it.
    void setSearchFocused(bool focused);
    /// The shortcuts are offered (shown, in the foreground and not held).
    bool shortcutsEnabled() const;
    /// One key press of the workspace's shortcuts; true when it was one.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    void openAssetPage();
    void closeAssetPage();
    bool assetPageOpen() const { return m_assetPageOpen; }
    /// The asset page's tab; every opening starts on "overview".
    const QString& pageTab() const { return m_pageTab; }
    void setPageTab(const QString& tab);
    /// The asset page's caches by asset id, emptied by every opening and every new run.
    /// The asset's latest pre-start: the first call asks the host (once), the answer comes with
    /// prestartsChanged(); without the host's callback there is none.
    AssetControlLatestPrestart latestPrestart(const QString& assetId);
    QObject* panelOf(const QString& assetId) const { return m_panels.value(assetId).data(); }
    /// Keeps a built panel, owned by its builder's caller.
    void setPanel(const QString& assetId, QObject* panel);
    /// Favourite controls are always offered.
    bool supportsFavourites() const { return true; }
    /// Whether the asset page's 10-second refresh runs.
    bool pageRefreshRunning() const;
    /// The last immobilisation state read for an asset.
    std::optional<LiveMapImmobilisation> immobilisationOf(const QString& assetId) const;
    QCoro::Task<> checkImmobilisation(AssetControlAsset asset);
    /// Hands the active assets of the whole current query to the live map.
    QCoro::Task<> openMapView();
    void cancelMapPreparation();
    bool mapPreparing() const { return m_mapPreparing; }
    /// The workspace's page on the platform's own site, relative to its origin.
    QString webPath() const;
    /// Editing, creating and bulk changes are offered.
    bool management() const;
    /// The header's label of the scope.
    QString scopeLabel() const;
    /// Lists only the account's favourites; switching on first reads them and does nothing
    /// when they cannot be read.
    QCoro::Task<> changeFavouritesOnly(bool on);
    /// Adds or removes one favourite; a failure goes to notice().
    QCoro::Task<> toggleFavourite(AssetControlAsset asset);
    QCoro::Task<> loadHierarchyCounts();
    QCoro::Task<> loadFavouriteHierarchyCounts();
    /// True when the error stopped the workspace as a lost session.
    bool sessionError(const std::exception_ptr& error);
    void suspend();
    bool matchesScope(const AssetControlAsset& asset) const;

    // ---- state ---------------------------------------------------------------------------
    bool loading() const { return m_loading; }
    bool listLoading() const { return m_listLoading; }
    bool detailLoading() const { return m_detailLoading; }
    bool loadingMore() const { return m_loadingMore; }
    QString loadError() const { return m_loadError.value_or(QString()); }
    QString listNotice() const { return m_listNotice.value_or(QString()); }
    QString detailError() const { return m_detailError.value_or(QString()); }
    QString metadataError() const { return m_metadataError.value_or(QString()); }
    bool held() const { return m_held; }
    bool dialogOpen() const { return m_dialogOpen; }
    bool visible() const { return m_visible; }
    bool foreground() const { return m_foreground; }
    /// Shown and in the foreground, and not disposed.
    bool isActive() const { return m_visible && m_foreground && !m_disposed; }
    const AssetControlScope& scope() const { return m_scope; }
    QString scopeKey() const { return m_scope.key(); }
    const QString& searchText() const { return m_searchText; }
    AssetControlStatus status() const { return m_status; }
    const QString& category() const { return m_category; }
    const QString& sort() const { return m_sort; }
    bool favouritesOnly() const { return m_favouritesOnly; }
    AssetControlFavourites* favourites() const { return m_favourites.get(); }
    bool isFavourite(const AssetControlAsset& asset) const;
    const std::optional<AssetControlHierarchyCounts>& favouriteCounts() const { return m_favouriteCounts; }
    bool favouriteCountsLoading() const { return m_favouriteCountsLoading; }
    bool favouriteCountsStale() const { return m_favouriteCountsStale; }
    /// Favourite queries read over the workspace's life (a cached or shared one not counted).
    int favouriteQueryLoads() const { return m_favouriteQueryLoads; }
    const Visibility& effectiveVisibility() const { return m_visibility; }
    const Visibility& preferredVisibility() const { return m_savedVisibility; }
    const std::optional<QString>& selectedAssetId() const { return m_selectedId; }
    QString selectedAssetIdText() const { return m_selectedId.value_or(QString()); }
    bool detailOpen() const { return m_detailOpen; }
    bool wide() const { return m_wide; }
    const QSet<QString>& tickedAssetIds() const { return m_ticked; }
    void setTicked(const QStringList& ids);
    NativeAssetControlApi* repository() const { return m_repository.get(); }
    NativeAssetControlHistoryApi* historyClient() const { return m_history.get(); }
    const std::optional<AssetControlBootstrap>& bootstrap() const { return m_bootstrap; }
    const std::optional<AssetControlPage>& page() const { return m_page; }
    const std::optional<AssetControlDetail>& detail() const { return m_detail; }
    const std::optional<AssetControlSummary>& summary() const { return m_summary; }
    const std::optional<AssetControlCategories>& categories() const { return m_categories; }
    const std::optional<AssetControlHierarchyCounts>& hierarchyCounts() const { return m_counts; }
    std::optional<QDateTime> countsReadAt() const { return m_countsTime; }
    bool countsStale() const { return m_countsStale; }
    bool countsLoading() const { return m_countsLoading; }
    bool quietRefreshRunning() const { return m_quietRefreshRunning; }
    /// Summary or categories are being read.
    bool metadataLoading() const { return m_metadataLoads > 0; }
    int itemCount() const { return m_page ? int(m_page->items.size()) : 0; }
    bool hasMore() const { return m_page && m_page->nextCursor.has_value(); }
    QDateTime listLoadedAt() const { return m_listLoadedAt.value_or(QDateTime()); }
    const QSet<QString>& usedCursors() const { return m_usedCursors; }
    AssetControlLiveUpdates* liveUpdates() const { return m_live.get(); }
    AssetControlEditorVisibility editorVisibility() const { return m_editorVisibility; }
    bool structureChangePending() const { return m_structureChangePending; }
    quint64 workspaceGeneration() const { return m_generation; }
    /// What the host handed in: the openers an asset's header and overview call.
    const AssetControlWorkspaceInputs& inputs() const { return m_inputs; }
    /// The bootstrap's nodes shown under the effective visibility; worked out again only when the
    /// bootstrap or the visibility changed.
    const QList<AssetControlScope>& scopeNodes() const;
    /// How often scopeNodes() was worked out.
    int scopeNodeBuilds() const { return m_scopeNodeBuilds; }
    /// Whether the 60-second clock runs.
    bool clockRunning() const;
    /// Hierarchy count loads started over the workspace's life.
    int countsLoads() const { return m_countsLoads; }
    /// Quiet refreshes that ran (not those turned away) over the workspace's life.
    int quietRefreshes() const { return m_quietRefreshes; }
    using Change = void (AssetControlWorkspace::*)();
    /// Calls `read` after any of `changes`, once for a change that emits several of them, with
    /// the bits of those emitted (bit i for the i-th of `changes`). Ends with `context`.
    void onChanges(QObject* context, const QList<Change>& changes, std::function<void(quint32)> read);
    /// The history the asset page's Log tab shows; kept here, since the tab is made again for
    /// every asset it shows.
    AssetControlHistoryKind logTabKind() const { return m_logTabKind; }
    void setLogTabKind(AssetControlHistoryKind kind) { m_logTabKind = kind; }
    /// Called by the editor and bulk views after their dialog closed without a result.
    QCoro::Task<> afterCancelledDialog();

signals:
    void viewChanged();
    /// Step moved the selection: the row of `assetId` should be scrolled into view, its top
    /// edge kept visible when moving up, its bottom edge when moving down.
    void revealRow(const QString& assetId, bool up);
    void focusSearchRequested();
    void focusShortcutsRequested();
    void statusChanged();
    void lifecycleChanged();
    void filtersChanged();
    void selectionChanged();
    void dataChanged();
    /// A latest pre-start came in, or the kept ones were dropped.
    void prestartsChanged();
    /// Every 60 s while active, so relative ages are drawn again.
    void ticked();
    void editorVisibilityChanged(AssetControlEditorVisibility visibility);
    /// A change that emitted several of the signals above has emitted its last.
    void changesEnded();
    /// A passing message for a snack bar.
    void notice(const QString& text);

private:
    /// Held while one change emits several signals; the last to go emits changesEnded().
    class ChangeBatch
    {
    public:
        explicit ChangeBatch(AssetControlWorkspace& workspace);
        ~ChangeBatch();
        ChangeBatch(const ChangeBatch&) = delete;
        ChangeBatch& operator=(const ChangeBatch&) = delete;

    private:
        QPointer<AssetControlWorkspace> m_workspace;
    };

    struct Generations
    {
        quint64 workspace = 0;
        quint64 list = 0;
        quint64 detail = 0;
    };

    /// The failure as asset control's own, or none for any other.
    static std::optional<AssetControlException> failureOf(const std::exception_ptr& error);
    /// Its sentence, else `fallback`.
    static QString sentenceOr(const std::exception_ptr& error, const char* fallback);
    QCoro::Task<> run(quint64 generation);
    void setPage(std::optional<AssetControlPage> page);
    void setBootstrap(AssetControlBootstrap bootstrap);
    QCoro::Task<> restoreViewPreferences(NativeAssetControlApi* client, quint64 generation);
    QCoro::Task<AssetControlPage> queryList(NativeAssetControlApi* client, std::optional<QString> cursor,
                                            const AssetControlPage* filters);
    QCoro::Task<> loadMetadata(quint64 generation, quint64 listGeneration, bool quiet);
    QCoro::Task<AssetControlFavouriteQuery> queryFavourites(NativeAssetControlApi* client, QString query,
                                                            AssetControlScope scope, QString sort,
                                                            std::optional<Visibility> visibility = std::nullopt);
    QString favouriteQueryKey(const QString& query, const AssetControlScope& scope, const QString& sort,
                              const Visibility& visibility) const;
    QCoro::Task<> startFavourites(NativeAssetControlApi* client, quint64 generation);
    void favouritesChanged();
    QCoro::Task<> readLatestPrestart(QString assetId);
    void forgetPrestarts();
    /// Drops the favourite query results, the pending queries and the favourite counts.
    void forgetFavouriteQueries();
    void disposeFavourites();
    void startLiveUpdates(bool refresh);
    void startClock();
    void pause();
    void pauseRetained();
    void resume();
    QCoro::Task<> resumeRetained();
    void setEditorVisibility(AssetControlEditorVisibility visibility, bool reverify = false);
    void reportDestination();
    void saveViewPreferences();
    void failLoad(const std::exception_ptr& error);
    void afterSurroundingsChanged(bool wasActive);
    bool current(const Generations& captured) const;
    bool sameRun(quint64 generation, NativeAssetControlApi* client) const
    {
        return isActive() && m_generation == generation && m_repository.get() == client;
    }
    bool revealDestination() const;
    void syncPageRefresh();
    QCoro::Task<> refreshDetailQuietly();
    void rowsDirty() { m_rowsKey.reset(); }
    /// The scope becomes the whole fleet in every category.
    void showWholeFleet();
    /// No asset selected, no detail, the narrow layout on the list.
    void dropSelection();
    QCoro::Task<> refreshBody(AssetControlLiveRefreshReason reason, Generations captured,
                              NativeAssetControlApi* client, std::optional<QString> selected);

    AssetControlWorkspaceInputs m_inputs;
    Clock& m_clock;

    std::unique_ptr<NativeAssetControlApi> m_repository;
    std::unique_ptr<NativeAssetControlHistoryApi> m_history;
    std::optional<AssetControlBootstrap> m_bootstrap;
    std::optional<AssetControlPage> m_page;
    AssetControlIdSet m_pageIds;
    quint64 m_bootstrapSerial = 0;
    mutable QList<AssetControlScope> m_scopeNodes;
    mutable std::optional<std::pair<quint64, Visibility>> m_scopeNodesKey;
    mutable int m_scopeNodeBuilds = 0;
    /// Raised with each new working-out of the shown nodes.
    mutable quint64 m_scopeNodesSerial = 0;
    std::optional<AssetControlDetail> m_detail;
    std::optional<AssetControlSummary> m_summary;
    std::optional<AssetControlCategories> m_categories;
    std::optional<QDateTime> m_listLoadedAt;

    std::unique_ptr<AssetControlFavourites> m_favourites;
    QList<MapFavouriteRef> m_rememberedFavourites;
    QHash<QString, AssetControlFavouriteQuery> m_favouriteQueries;
    struct PendingFavouriteQuery;
    QHash<QString, std::shared_ptr<PendingFavouriteQuery>> m_pendingFavouriteQueries;
    std::optional<AssetControlHierarchyCounts> m_favouriteCounts;
    std::optional<QDateTime> m_favouriteCountsTime;
    bool m_favouriteCountsStale = false;
    bool m_favouriteCountsLoading = false;
    int m_favouriteQueryLoads = 0;

    AssetControlScope m_scope;
    QString m_searchText;
    AssetControlStatus m_status = AssetControlStatus::active;
    QString m_category = QStringLiteral("all");
    QString m_sort = QStringLiteral("reference");
    Visibility m_visibility;
    Visibility m_savedVisibility;
    bool m_favouritesOnly = false;
    std::optional<bool> m_revealDestination;

    std::optional<QString> m_selectedId;
    QSet<QString> m_ticked;
    bool m_detailOpen = false;
    bool m_wide = false;
    bool m_showInspector = true;
    QSet<QString> m_usedCursors;

    bool m_loading = true;
    bool m_listLoading = false;
    bool m_detailLoading = false;
    bool m_loadingMore = false;
    std::optional<QString> m_loadError;
    std::optional<QString> m_listNotice;
    std::optional<QString> m_detailError;
    std::optional<QString> m_metadataError;

    std::optional<AssetControlHierarchyCounts> m_counts;
    std::optional<QDateTime> m_countsTime;
    bool m_countsStale = false;
    bool m_countsLoading = false;
    int m_metadataLoads = 0;
    int m_countsLoads = 0;
    int m_quietRefreshes = 0;
    AssetControlHistoryKind m_logTabKind = AssetControlHistoryKind::changes;

    std::optional<AssetControlPreferencesScope> m_preferencesScope;
    std::optional<QString> m_restoredNamespace;
    std::optional<AssetControlViewPreferences> m_viewPreferences;

    bool m_visible = true;
    bool m_foreground = true;
    bool m_surroundingsSeen = false;
    bool m_held = false;
    bool m_dialogOpen = false;
    bool m_reloadAfterDialog = false;
    bool m_disposed = false;
    bool m_signInExpiryReported = false;
    bool m_saveFailureReported = false;

    bool m_quietRefreshRunning = false;
    bool m_reloadListOnResume = false;
    bool m_reloadDetailOnResume = false;
    bool m_structureChangePending = false;

    AssetControlEditorVisibility m_editorVisibility = AssetControlEditorVisibility::active;

    std::unique_ptr<AssetControlLiveUpdates> m_live;
    std::unique_ptr<Timer> m_clockTimer;
    std::unique_ptr<Timer> m_searchTimer;
    int m_changeDepth = 0;
    std::unique_ptr<Timer> m_pageRefreshTimer;

    bool m_assetPageOpen = false;
    QString m_pageTab = QStringLiteral("overview");
    QHash<QString, AssetControlLatestPrestart> m_prestarts;
    quint64 m_prestartGeneration = 0;
    QHash<QString, QPointer<QObject>> m_panels;
    bool m_searchFocused = false;
    bool m_initialStatusPending = false;
    bool m_mapPreparing = false;
    quint64 m_mapGeneration = 0;
    QHash<QString, LiveMapImmobilisation> m_immobilisation;

    mutable QSet<QString> m_expanded;
    QString m_hierarchyFilter;
    mutable std::optional<QString> m_lastRevealed;
    mutable QList<AssetControlHierarchyRow> m_rows;
    struct RowsKey
    {
        quint64 nodes = 0;
        QString scope;
        bool operator==(const RowsKey&) const = default;
    };
    mutable std::optional<RowsKey> m_rowsKey;
    mutable int m_rowBuilds = 0;

    quint64 m_generation = 0;
    quint64 m_listGeneration = 0;
    quint64 m_detailGeneration = 0;
    quint64 m_countsGeneration = 0;
    quint64 m_favouritesGeneration = 0;
    quint64 m_resumeToken = 0;
    quint64 m_editorGeneration = 0;
};

} // namespace vantorel
