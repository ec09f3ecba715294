/*
 * Runs the asset-control workspace: start-up, the paged list, the selected asset's detail, counts,
 * filters, search and teardown. initialize() suspends the previous run, obtains a client, reads
 * the bootstrap, restores the saved view and loads the list, which may in turn select an asset.
 * The reads are coroutines that note generation counters before waiting and compare them
 * afterwards; a newer load or suspend() raises the counters, so a late answer is dropped instead
 * of overwriting newer state. A lost session ends in sessionError(), which suspends the workspace.
 * The id set and page helpers at the top keep rows free of duplicates.
 */
#include "asset_control/asset_control_workspace.h"

#include "asset_control/asset_control_history_api.h"
#include "asset_control/asset_control_lifecycle.h"
#include "asset_control/asset_control_live_updates.h"
#include "asset_control/native_asset_control_api.h"
#include "core/clock.h"
#include "core/release_off_thread.h"

#include <QScopeGuard>
#include <QTimer>

#include <limits>
#include <utility>

namespace vantorel {

namespace {

// Thrown with sessionLost and accountChanged set, so sessionError() shows this sentence but does
// not report an expired sign-in.
const char* const accountChangedSentence = "Your account changed. Reopen Asset Control.";


bool containsScope(const QList<AssetControlScope>& scopes, const AssetControlScope& scope)
{
    return scopes.contains(scope);
}

} // namespace

// Accepts only the canonical decimal form, so two different strings can never give the same
// number: "7" is 7, while "07", "+7" and "" give none. Zero is never returned, which lets 0 mark a
// free slot in the table.
std::optional<quint32> AssetControlIdSet::numberOf(const QString& id)
{
    const qsizetype length = id.size();
    // Ten digits are at most 9999999999, so the sum below cannot overflow 64 bits. "4294967295"
    // still passes the final check; "4294967296" does not and is kept as a string by the callers.
    if (length < 1 || length > 10 || id.front() < u'1' || id.front() > u'9')
        return std::nullopt;
    quint64 value = 0;
    for (const QChar digit : id) {
        if (digit < u'0' || digit > u'9')
            return std::nullopt;
        value = value * 10 + (digit.unicode() - u'0');
    }
    if (value > std::numeric_limits<quint32>::max())
        return std::nullopt;
    return quint32(value);
}

// Returns the slot that holds the number or, if it is absent, the free slot where it belongs. The
// table must not be empty and must have a free slot, or the search would not end.
qsizetype AssetControlIdSet::slotOf(quint32 number) const
{
    // Works as a bit mask because the size is a power of two: 16 slots give 15, and the step past
    // slot 15 wraps to slot 0.
    const qsizetype mask = qsizetype(m_slots.size()) - 1;
    // Fibonacci hashing spreads consecutive ids over the table.
    qsizetype at = qsizetype((quint64(number) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (m_slots[at] != 0 && m_slots[at] != number)
        at = (at + 1) & mask;
    return at;
}

// Makes room for `count` numbers and never shrinks. A count of 8 fits 16 slots; 9 needs 18, so the
// table becomes 32.
void AssetControlIdSet::grow(qsizetype count)
{
    // At most half full, a power of two.
    qsizetype capacity = 16;
    while (capacity < count * 2)
        capacity *= 2;
    if (capacity <= qsizetype(m_slots.size()))
        return;
    // After the swap m_slots is the new zeroed table and `old` holds the previous one. Each number
    // has to be placed again, since its slot depends on the size of the table.
    std::vector<quint32> old(capacity, 0);
    old.swap(m_slots);
    for (const quint32 number : old)
        if (number != 0)
            m_slots[slotOf(number)] = number;
}

// Treats all the expected ids as numeric; ids kept as strings do not use the table.
void AssetControlIdSet::reserve(qsizetype count)
{
    grow(count);
}

// Returns true only when the id was not in the set before, which the page helpers use to skip
// duplicate rows.
bool AssetControlIdSet::insert(const QString& id)
{
    const std::optional<quint32> number = numberOf(id);
    if (!number) {
        // The change in size tells whether the string was new.
        const qsizetype before = m_other.size();
        m_other.insert(id);
        return m_other.size() != before;
    }
    // Must come before slotOf(), which needs a table: the first insert finds size 0 and grows it
    // to 16. With 8 numbers held, the next insert tests 18 > 16 and doubles the table, even if the
    // id turns out to be a repeat.
    if ((m_count + 1) * 2 > qsizetype(m_slots.size()))
        grow(m_count + 1);
    const qsizetype at = slotOf(*number);
    if (m_slots[at] == *number)
        return false;
    m_slots[at] = *number;
    ++m_count;
    return true;
}

bool AssetControlIdSet::contains(const QString& id) const
{
    const std::optional<quint32> number = numberOf(id);
    if (!number)
        return m_other.contains(id);
    // An empty table has no slot to look at. If the number is absent, slotOf() gives a free slot
    // holding 0, which never equals a parsed id.
    return !m_slots.empty() && m_slots[slotOf(*number)] == *number;
}

// Drops the table itself, not just its numbers, so the next numeric insert starts again at 16
// slots unless reserve() is called first.
void AssetControlIdSet::clear()
{
    m_slots.clear();
    m_count = 0;
    m_other.clear();
}

// `shownIds` must hold exactly the ids in `shown.items`; a missing id would let its row appear
// twice. Rows that moved between pages while the user was paging are caught here.
void assetControlAppendPage(AssetControlPage& shown, AssetControlIdSet& shownIds, AssetControlPage next)
{
    // No reserve: growing to the exact size would copy every shown row on each page.
    for (AssetControlAsset& item : next.items) {
        // The first occurrence of an id wins.
        if (shownIds.insert(item.id))
            shown.items.append(std::move(item));
    }
    // Everything but the rows comes from the newest page. When it has no next cursor, loadMore()
    // finds nothing further to ask for.
    shown.nextCursor = std::move(next.nextCursor);
    shown.counts = std::move(next.counts);
    shown.scope = std::move(next.scope);
    shown.query = std::move(next.query);
    shown.status = next.status;
    shown.sort = std::move(next.sort);
    shown.category = std::move(next.category);
    shown.totalMatching = next.totalMatching;
}

// Rethrowing is how the type behind an exception_ptr is found. The pointer must not be null; an
// exception of any other type gives none.
std::optional<AssetControlException> AssetControlWorkspace::failureOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AssetControlException& failure) {
        return failure;
    } catch (...) {
        return std::nullopt;
    }
}

// Only an AssetControlException carries a sentence fit to show; for other failures the text of the
// exception is not shown and the fallback is used.
QString AssetControlWorkspace::sentenceOr(const std::exception_ptr& error, const char* fallback)
{
    const std::optional<AssetControlException> failure = failureOf(error);
    return failure ? failure->message() : QString::fromUtf8(fallback);
}

// The full size is known beforehand here, so one allocation serves all pages. `expected` is only a
// hint, and more rows still fit.
AssetControlRefreshRows::AssetControlRefreshRows(qsizetype expected)
{
    items.reserve(expected);
    ids.reserve(expected);
}

// Matters for a refresh that was dropped half way: its rows are given up off this thread. After
// assetControlSwapInRows() the list has been moved out and little is left to release.
AssetControlRefreshRows::~AssetControlRefreshRows()
{
    releaseOffThread(std::move(items));
}

void AssetControlRefreshRows::add(QList<AssetControlAsset> page)
{
    for (AssetControlAsset& item : page)
        if (ids.insert(item.id))
            items.append(std::move(item));
}

// Replaces the shown page in one step, so no reader sees it half filled. `last` supplies the
// cursor, counts and filters; its own rows are overwritten, so they must already have been added
// to `rows`.
void assetControlSwapInRows(AssetControlPage& shown, AssetControlIdSet& shownIds, AssetControlRefreshRows rows,
                            AssetControlPage last)
{
    last.items = std::move(rows.items);
    // The old rows are taken out of the page before it is overwritten, so that their release can
    // happen off this thread.
    QList<AssetControlAsset> replaced = std::exchange(shown, std::move(last)).items;
    shownIds = std::move(rows.ids);
    releaseOffThread(std::move(replaced));
}

// Only sets up state, timers and connections; nothing is read until initialize(). An initial asset
// opens the detail at once and lets the first detail read adjust the status filter, see select().
AssetControlWorkspace::AssetControlWorkspace(AssetControlWorkspaceInputs inputs, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_clock(m_inputs.clock ? *m_inputs.clock : Clock::system())
    , m_scope(m_inputs.initialScope)
    , m_selectedId(m_inputs.initialAssetId)
    , m_detailOpen(m_inputs.initialAssetId.has_value())
    , m_clockTimer(m_clock.createTimer(nullptr))
    , m_pageRefreshTimer(m_clock.createTimer(nullptr))
    , m_initialStatusPending(m_inputs.initialAssetId.has_value())
{
    connect(m_pageRefreshTimer.get(), &Timer::timeout, this, [this] { refreshDetailQuietly(); });
    connect(m_clockTimer.get(), &Timer::timeout, this, [this] {
        if (isActive())
            emit ticked();
    });
    // The pause between typing and loading. Changing scope, status or category stops it, because
    // the load they start already uses the typed text.
    m_searchTimer.reset(m_clock.createTimer(nullptr));
    m_searchTimer->setSingleShot(true);
    connect(m_searchTimer.get(), &Timer::timeout, this, [this] {
        if (isActive())
            loadList();
    });
    // The present state has to be read here, since the signal reports only later changes.
    if (m_inputs.lifecycle) {
        m_foreground = assetControlForeground(m_inputs.lifecycle->state());
        connect(m_inputs.lifecycle, &AppLifecycle::stateChanged, this,
                [this] { setApplicationState(m_inputs.lifecycle->state()); });
    }
}

// suspend() emits signals, and listeners must not be called back by an object that is being
// destroyed, so they are blocked first.
AssetControlWorkspace::~AssetControlWorkspace()
{
    const QSignalBlocker quiet(this);
    suspend();
    m_disposed = true;
}

// Worked out on the first call and then kept, hence the const_cast. When true, the saved hierarchy
// visibility is passed over, so that it cannot hide the place the workspace was opened on.
bool AssetControlWorkspace::revealDestination() const
{
    if (!m_revealDestination)
        const_cast<AssetControlWorkspace*>(this)->m_revealDestination =
            m_inputs.initialAssetId.has_value() || m_inputs.initialScope != AssetControlScope::all();
    return *m_revealDestination;
}

// A new list or a new selection is enough to make a capture stale, even within the same run.
bool AssetControlWorkspace::current(const Generations& captured) const
{
    return isActive() && m_generation == captured.workspace && m_listGeneration == captured.list
           && m_detailGeneration == captured.detail;
}

// Scope types other than the three named here, such as "all", let every asset through.
bool AssetControlWorkspace::matchesScope(const AssetControlAsset& asset) const
{
    const QString& type = m_scope.type();
    if (type == QLatin1String("client"))
        return asset.clientId == m_scope.id();
    if (type == QLatin1String("customer"))
        return asset.customerId == m_scope.id();
    if (type == QLatin1String("site"))
        return asset.siteId == m_scope.id();
    return true;
}

// Filtering the scopes is done once per bootstrap and visibility and then reused. The serial
// stands in for comparing scope lists, because setBootstrap() raises it each time. The returned
// reference sees its contents replaced at the next rebuild.
const QList<AssetControlScope>& AssetControlWorkspace::scopeNodes() const
{
    if (!m_bootstrap) {
        static const QList<AssetControlScope> none;
        return none;
    }
    const std::pair<quint64, Visibility> key{m_bootstrapSerial, m_visibility};
    if (m_scopeNodesKey != key) {
        m_scopeNodes = m_visibility.visibleScopes(m_bootstrap->scopes);
        m_scopeNodesKey = key;
        ++m_scopeNodeBuilds;
        ++m_scopeNodesSerial;
    }
    return m_scopeNodes;
}

// Replaces the whole selection. Ids that are not on the shown page are dropped, and without a page
// the result is empty.
void AssetControlWorkspace::setTicked(const QStringList& ids)
{
    QSet<QString> ticked;
    if (m_page)
        for (const QString& id : ids)
            if (m_pageIds.contains(id))
                ticked.insert(id);
    m_ticked = std::move(ticked);
    emit selectionChanged();
}

// Changes the filters only; loading, saving and reporting are left to the caller. Status, sort and
// search text stay.
void AssetControlWorkspace::showWholeFleet()
{
    m_scope = AssetControlScope::all();
    m_category = QStringLiteral("all");
    emit filtersChanged();
}

// Unlike back(), this does not raise the detail generation, so it does not overtake a detail read
// under way.
void AssetControlWorkspace::dropSelection()
{
    m_selectedId.reset();
    m_detail.reset();
    m_detailOpen = false;
    emit selectionChanged();
}

void AssetControlWorkspace::reportDestination()
{
    if (m_inputs.destinationChanged)
        m_inputs.destinationChanged(m_scope, m_selectedId);
}

// Keeps m_pageIds in step with the shown rows, which setTicked() and assetControlAppendPage() rely
// on. Passing none empties both.
void AssetControlWorkspace::setPage(std::optional<AssetControlPage> page)
{
    if (m_page)
        releaseOffThread(std::move(m_page->items));
    m_page = std::move(page);
    m_pageIds.clear();
    if (m_page) {
        m_pageIds.reserve(m_page->items.size());
        for (const AssetControlAsset& item : m_page->items)
            m_pageIds.insert(item.id);
    }
}

// ---- start-up --------------------------------------------------------------------------------

QCoro::Task<> AssetControlWorkspace::initialize(std::optional<QString> selectId)
{
    if (!isActive())
        co_return;
    // suspend() raises m_generation, so the new value may be captured only after it. It leaves
    // m_selectedId alone, which is why the selection is set here.
    suspend();
    m_selectedId = std::move(selectId);
    const quint64 generation = m_generation;
    m_loading = true;
    m_loadError.reset();
    emit statusChanged();
    emit selectionChanged();
    QPointer<AssetControlWorkspace> self(this);
    std::exception_ptr failure;
    try {
        co_await run(generation);
    } catch (...) {
        failure = std::current_exception();
    }
    // `self` is tested first, because the other operands read members of a workspace that may have
    // been destroyed during the wait. A failure of an overtaken run is ignored.
    if (self && failure && isActive() && m_generation == generation)
        failLoad(failure);
}

// For a lost session sessionError() has already set its own sentence and flags, so nothing more
// may be written here.
void AssetControlWorkspace::failLoad(const std::exception_ptr& error)
{
    if (sessionError(error))
        return;
    m_loading = false;
    m_loadError = sentenceOr(error, genericFailure);
    emit statusChanged();
}

QCoro::Task<> AssetControlWorkspace::run(quint64 generation)
{
    QPointer<AssetControlWorkspace> self(this);
    std::unique_ptr<NativeAssetControlApi> fresh = co_await m_inputs.repositoryFactory();
    if (!self || !isActive() || m_generation != generation) {
        // A start that was overtaken: the client it made is nobody's.
        if (fresh)
            fresh->close();
        co_return;
    }
    // From here on the workspace owns the client and suspend() closes it. The raw pointer is kept
    // to tell whether this run's client is still the one in use.
    m_repository = std::move(fresh);
    NativeAssetControlApi* client = m_repository.get();
    setEditorVisibility(AssetControlEditorVisibility::active);

    // The first read uses the default visibility, because only its answer tells whether the
    // hierarchy visibility feature is offered at all.
    AssetControlBootstrap bootstrap = co_await client->bootstrap(Visibility());
    if (!self || !sameRun(generation, client))
        co_return;
    setBootstrap(bootstrap);
    m_history = std::make_unique<NativeAssetControlHistoryApi>(*client);

    // Needs the bootstrap set above: it reads the features and checks the remembered scope against
    // the known ones.
    co_await restoreViewPreferences(client, generation);
    if (!self || !sameRun(generation, client))
        co_return;

    // m_savedVisibility is left as it was even when the default applies, so a later save writes
    // back the user's own choice.
    const bool visibilityOffered = m_bootstrap->features.hierarchyVisibility;
    m_visibility = !visibilityOffered || revealDestination() ? Visibility() : m_savedVisibility;
    // The bootstrap in hand was read with the default, so only another visibility needs a second
    // read.
    if (!m_visibility.isDefault()) {
        bootstrap = co_await client->bootstrap(m_visibility);
        if (!self || !sameRun(generation, client))
            co_return;
        setBootstrap(bootstrap);
    }

    // This is the scope that still exists but is hidden by the visibility in force: the workspace
    // falls back to the whole fleet and remembers that. A scope that no longer exists is handled
    // further down, with a notice.
    const bool allScope = m_scope == AssetControlScope::all();
    if (!allScope && containsScope(m_bootstrap->scopes, m_scope)
        && !containsScope(m_visibility.visibleScopes(m_bootstrap->scopes), m_scope)) {
        showWholeFleet();
        dropSelection();
        saveViewPreferences();
        reportDestination();
    }

    // Comes before loadList(), which goes through queryFavourites() when the restored view shows
    // favourites only.
    co_await startFavourites(client, generation);
    if (!self || !sameRun(generation, client))
        co_return;

    // The workspace counts as started before its rows arrive; from here the list has its own
    // loading flag. The hierarchy counts are not awaited and load alongside it.
    m_loading = false;
    emit statusChanged();
    startClock();
    loadHierarchyCounts();

    // The scope is not in the bootstrap, so there is nothing to list: the run ends with a notice
    // and neither loadList() nor startLiveUpdates() is reached.
    if (m_scope != AssetControlScope::all() && !containsScope(m_bootstrap->scopes, m_scope)) {
        m_selectedId.reset();
        m_detail.reset();
        m_detailOpen = false;
        m_listNotice = QString::fromUtf8(scopeGone);
        emit selectionChanged();
        emit statusChanged();
        reportDestination();
        co_return;
    }

    // Afterwards only the workspace generation is tested. If the user changed a filter meanwhile,
    // this list was overtaken, but the run is the same and live updates must still start.
    co_await loadList(m_selectedId);
    if (self && isActive() && m_generation == generation)
        startLiveUpdates(false);
}

// Raising the serial makes scopeNodes() rebuild and lets loadHierarchyCounts() notice that its
// counts belong to an earlier bootstrap.
void AssetControlWorkspace::setBootstrap(AssetControlBootstrap bootstrap)
{
    m_bootstrap = std::move(bootstrap);
    ++m_bootstrapSerial;
    emit dataChanged();
}

QCoro::Task<> AssetControlWorkspace::restoreViewPreferences(NativeAssetControlApi* client, quint64 generation)
{
    QPointer<AssetControlWorkspace> self(this);
    std::optional<AssetControlPreferencesScope> scope;
    try {
        scope.emplace(client->client().origin(), client->websiteUserId());
    } catch (const AssetControlFormatError&) {
        // An origin the settings may not be kept for: the workspace runs without them.
        co_return;
    }
    const QString ns = scope->accountNamespace();
    // m_restoredNamespace survives suspend(), so a restart that comes back with another account or
    // origin is caught here and ends as a lost session.
    if (m_restoredNamespace && *m_restoredNamespace != ns)
        throw AssetControlException(QString::fromUtf8(accountChangedSentence),
                                    AssetControlException::Flags{.sessionLost = true, .accountChanged = true});
    m_preferencesScope = scope;
    // The saved view is applied once per workspace. A later restart keeps the filters the user has
    // set since.
    if (m_restoredNamespace)
        co_return;

    m_favouritesOnly = false;
    std::optional<AssetControlViewPreferences> saved;
    if (m_inputs.viewSettings) {
        // Settings that cannot be loaded count as none; they must not keep the workspace from
        // opening.
        try {
            saved = co_await m_inputs.viewSettings->load(*scope);
        } catch (...) {
            saved.reset();
        }
    }
    if (!self || !isActive() || m_generation != generation)
        co_return;
    // Set only after the check above, so an overtaken run leaves the restore to the next one. It
    // is set even when nothing was saved, because saveViewPreferences() writes nothing until it
    // is.
    m_restoredNamespace = ns;
    if (!saved)
        co_return;
    m_viewPreferences = saved;
    const AssetControlViewPreferences::Fields& fields = saved->fields();
    const AssetControlFeatures features = m_bootstrap->features;

    m_savedVisibility = fields.visibility;
    const Visibility effective =
        revealDestination() || !features.hierarchyVisibility ? Visibility() : fields.visibility;
    m_visibility = effective;

    // A place the workspace was opened on outranks the saved scope, category, status and
    // favourites filter. Sort and inspector are restored either way.
    const bool keepDestination =
        m_inputs.initialAssetId.has_value() || m_inputs.initialScope != AssetControlScope::all();
    // A remembered scope is used only if it can be seen under the visibility in force; otherwise
    // the whole fleet is shown.
    AssetControlScope scopeToApply = m_scope;
    if (!keepDestination) {
        scopeToApply = AssetControlScope::all();
        if (fields.scopeType != QLatin1String("all")) {
            AssetControlScope::Fields remembered;
            remembered.type = fields.scopeType;
            remembered.id = fields.scopeId;
            const AssetControlScope candidate(remembered);
            if (containsScope(effective.visibleScopes(m_bootstrap->scopes), candidate))
                scopeToApply = candidate;
        }
    }

    // "all" and "uncategorised" need no check, but a saved id may have been removed since. If "12"
    // is not among the categories read for this scope and status, or the read fails, the filter
    // becomes "all".
    QString category = fields.category;
    if (!keepDestination && features.categories && category != QLatin1String("all")
        && category != QLatin1String("uncategorised")) {
        bool known = false;
        try {
            const AssetControlCategories found = co_await client->categories(scopeToApply, fields.status, effective);
            for (const AssetControlCategory& item : found.items)
                known = known || item.id == category;
        } catch (const AssetControlException& failure) {
            // A lost session must reach initialize() through run(); any other failure only leaves
            // the category unknown.
            if (failure.sessionLost())
                throw;
        } catch (...) {
        }
        if (!self || !isActive() || m_generation != generation)
            co_return;
        if (!known)
            category = QStringLiteral("all");
    }

    // A saved sort is used only where sorting is offered. Opening on an asset shows the inspector
    // whatever was saved.
    m_sort = features.sorting ? fields.sort : QStringLiteral("reference");
    m_showInspector = m_inputs.initialAssetId ? true : fields.showInspector;
    if (!keepDestination) {
        m_scope = scopeToApply;
        m_category = features.categories ? category : QStringLiteral("all");
        m_status = fields.status;
        m_favouritesOnly = fields.favouritesOnly;
    }
    emit filtersChanged();
}

void AssetControlWorkspace::saveViewPreferences()
{
    // Before the saved view has been read, a save would replace it with defaults. suspend() clears
    // m_preferencesScope, which also stops saves until the next start.
    if (!m_restoredNamespace || !m_preferencesScope || !m_inputs.viewSettings || !isActive())
        return;
    // Starting from the last known settings carries over what is not set below, such as the layout
    // switches and table columns.
    AssetControlViewPreferences::Fields fields =
        m_viewPreferences ? m_viewPreferences->fields() : AssetControlViewPreferences::Fields{};
    if (!m_viewPreferences)
        fields.tableColumns = assetControlInitialFleetColumns();
    fields.sort = m_sort;
    fields.category = m_category;
    fields.status = m_status;
    fields.scopeType = m_scope.type();
    fields.scopeId = m_scope.id();
    // Not m_visibility, which may be the default merely because of how the workspace was opened.
    fields.visibility = m_savedVisibility;
    fields.showInspector = m_showInspector;
    fields.favouritesOnly = m_favouritesOnly;
    // The defaults are written as absent.
    if (fields.hierarchyWidth == 280.0)
        fields.hierarchyWidth.reset();
    if (fields.pageListWidth == 340.0)
        fields.pageListWidth.reset();
    // The constructor throws for fields outside the rules, so m_viewPreferences only ever receives
    // a valid set.
    AssetControlViewPreferences preferences(std::move(fields));
    m_viewPreferences = preferences;
    QPointer<AssetControlWorkspace> self(this);
    const QString ns = m_preferencesScope->accountNamespace();
    // The lambda object is gone once this statement ends, while the save may still be waiting.
    // Parameters live in the coroutine's own frame and captures would not, so everything is passed
    // in. The store is a plain pointer and must outlive the save.
    [](QPointer<AssetControlWorkspace> owner, const AssetControlPreferencesStore* store,
       AssetControlPreferencesScope scope, AssetControlViewPreferences saving, QString account) -> QCoro::Task<> {
        try {
            co_await store->save(std::move(scope), std::move(saving));
        } catch (...) {
            // Reported once per workspace, however many saves fail, and only while it still
            // belongs to the account being saved.
            if (owner && !owner->m_saveFailureReported && owner->m_restoredNamespace == account) {
                owner->m_saveFailureReported = true;
                emit owner->notice(QStringLiteral("Fleet view settings could not be saved."));
            }
        }
    }(self, m_inputs.viewSettings, *m_preferencesScope, std::move(preferences), ns);
}

// ---- the list --------------------------------------------------------------------------------

QCoro::Task<> AssetControlWorkspace::loadList(std::optional<QString> selectId)
{
    // Nothing is loaded while the workspace is hidden or in the background.
    if (!m_repository || !m_visible || !m_foreground)
        co_return;
    NativeAssetControlApi* client = m_repository.get();
    const quint64 generation = m_generation;
    // Raising both counters makes earlier list, metadata and detail reads stale, so none of them
    // can fill the page that is emptied below.
    const quint64 list = ++m_listGeneration;
    ++m_detailGeneration;
    m_usedCursors.clear();
    m_ticked.clear();

    cancelMapPreparation();
    m_quietRefreshRunning = false;
    m_listLoading = true;
    m_detailLoading = selectId.has_value();
    m_loadingMore = false;
    m_detailError.reset();
    m_listNotice.reset();
    setPage(std::nullopt);
    m_detail.reset();
    m_selectedId = selectId;
    emit statusChanged();
    emit dataChanged();
    emit selectionChanged();
    reportDestination();

    // Not awaited, so counts and rows load side by side.
    loadMetadata(generation, list, false);

    QPointer<AssetControlWorkspace> self(this);
    // Capturing by reference is fine because the lambda is used only inside this coroutine, whose
    // frame holds the locals. `self` comes first, since the rest reads members.
    const auto stillCurrent = [&] { return self && isActive() && m_generation == generation && m_listGeneration == list; };
    std::exception_ptr failure;
    try {
        AssetControlPage page = co_await queryList(client, std::nullopt, nullptr);
        if (!stillCurrent())
            co_return;
        setPage(std::move(page));
        m_listLoadedAt = m_clock.now();
        m_listLoading = false;
        emit dataChanged();
        emit statusChanged();
        // The earlier call may have found no favourite query to count from; now that it has been
        // answered, the categories are worked out again.
        if (m_favouritesOnly)
            loadMetadata(generation, list, true);

        // A wide layout always has something to show beside the list, so the first row is taken. A
        // narrow one stays on the list.
        std::optional<QString> target = selectId;
        if (!target && m_wide && !m_page->items.isEmpty())
            target = m_page->items.first().id;
        if (!target) {
            m_detailLoading = false;
            emit statusChanged();
            reportDestination();
            co_return;
        }
        // An asset picked automatically never opens the detail. A requested one opens it in a
        // narrow layout; in a wide one the user's inspector setting decides.
        const bool reveal = selectId ? (m_wide ? m_showInspector : true) : false;
        co_await select(*target, reveal);
    } catch (...) {
        failure = std::current_exception();
    }
    // select() may itself have started another list to follow the asset's status; then this call
    // is overtaken and must leave the state alone.
    if (!failure || !self || m_disposed || m_generation != generation || m_listGeneration != list)
        co_return;
    if (sessionError(failure))
        co_return;
    m_listLoading = false;
    m_detailLoading = false;
    m_detailOpen = false;
    m_listNotice = sentenceOr(failure, genericFailure);
    emit statusChanged();
    emit selectionChanged();
    reportDestination();
}

// With `filters`, the scope, search text, status, sort and category of that page are asked for
// again instead of the current ones. Visibility and favourites only come from the workspace in
// both cases.
QCoro::Task<AssetControlPage> AssetControlWorkspace::queryList(NativeAssetControlApi* client,
                                                               std::optional<QString> cursor,
                                                               const AssetControlPage* filters)
{
    const AssetControlFeatures features = m_bootstrap ? m_bootstrap->features : AssetControlFeatures{};
    const AssetControlScope scope = filters ? filters->scope : m_scope;
    const QString query = filters ? filters->query : m_searchText.trimmed();
    const AssetControlStatus status = filters ? filters->status : m_status;
    const QString sort = features.sorting ? (filters ? filters->sort : m_sort) : QStringLiteral("reference");
    const QString category = features.categories ? (filters ? filters->category : m_category) : QStringLiteral("all");
    if (m_favouritesOnly) {
        // The favourite query holds every matching asset: no cursor.
        const AssetControlFavouriteQuery found = co_await queryFavourites(client, query, scope, sort);
        // Only locals are used after the wait, because the workspace may be gone by then.
        co_return found.filter(category, status).page;
    }
    // One offered feature is enough for this call; the other one was set to its neutral value
    // above, "reference" or "all".
    if (features.sorting || features.categories)
        co_return co_await client->listFiltered(category, std::move(cursor), query, scope, sort, status, m_visibility);
    co_return co_await client->list(std::move(cursor), scope, status, m_visibility, 50, query);
}

QCoro::Task<> AssetControlWorkspace::loadMore()
{
    if (!m_repository || !m_page || !m_page->nextCursor || m_loadingMore)
        co_return;
    const QString cursor = *m_page->nextCursor;
    // A cursor that comes round again would load the same rows without end. The set is emptied by
    // each loadList().
    if (m_usedCursors.contains(cursor)) {
        m_listNotice = QString::fromUtf8(cursorUsed);
        emit statusChanged();
        co_return;
    }
    m_usedCursors.insert(cursor);
    NativeAssetControlApi* client = m_repository.get();
    const quint64 generation = m_generation;
    // The list counter is raised but not the detail counter: a running refresh or metadata read is
    // overtaken, while the open asset stays.
    const quint64 list = ++m_listGeneration;
    m_quietRefreshRunning = false;
    m_loadingMore = true;
    m_listNotice.reset();
    emit statusChanged();

    QPointer<AssetControlWorkspace> self(this);
    std::exception_ptr failure;
    try {
        AssetControlPage next = co_await queryList(client, cursor, nullptr);
        if (!self || m_disposed || m_generation != generation || m_listGeneration != list || !m_page)
            co_return;
        assetControlAppendPage(*m_page, m_pageIds, std::move(next));
        m_loadingMore = false;
        emit dataChanged();
        emit statusChanged();
        // Raising the list generation made any earlier metadata read stale, so it is repeated,
        // quietly, to keep the figures on screen meanwhile.
        loadMetadata(generation, list, true);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_disposed || m_generation != generation || m_listGeneration != list)
        co_return;
    if (sessionError(failure))
        co_return;
    // The same cursor may be asked for again.
    m_usedCursors.remove(cursor);
    m_loadingMore = false;
    m_listNotice = sentenceOr(failure, genericFailure);
    emit statusChanged();
}

// The two generations are those of the list the figures belong to; a newer list makes the answers
// useless. With `quiet`, the old figures stay until new ones arrive.
QCoro::Task<> AssetControlWorkspace::loadMetadata(quint64 generation, quint64 listGeneration, bool quiet)
{
    if (!m_repository || !m_bootstrap)
        co_return;
    // With favourites only, nothing is asked of the server: the categories are counted from the
    // favourite query already held, if there is one, and no summary is shown.
    if (m_favouritesOnly) {
        const QString sort = m_bootstrap->features.sorting ? m_sort : QStringLiteral("reference");
        const auto cached =
            m_favouriteQueries.constFind(favouriteQueryKey(m_searchText, m_scope, sort, m_visibility));
        m_summary.reset();
        m_categories.reset();
        if (cached != m_favouriteQueries.constEnd()) {
            const QString category = m_bootstrap->features.categories ? m_category : QStringLiteral("all");
            m_categories = cached->filter(category, m_status).categories;
        }
        m_metadataError.reset();
        emit dataChanged();
        emit statusChanged();
        co_return;
    }
    NativeAssetControlApi* client = m_repository.get();
    if (!quiet) {
        m_summary.reset();
        m_categories.reset();
        m_metadataError.reset();
        emit dataChanged();
        emit statusChanged();
    }
    const AssetControlFeatures features = m_bootstrap->features;
    const QString search = m_searchText.trimmed();
    // Both tasks are created before either is awaited. QCoro tasks start at once, so the two
    // requests run together.
    std::optional<QCoro::Task<AssetControlCategories>> categories;
    std::optional<QCoro::Task<AssetControlSummary>> summary;
    if (features.categories)
        categories.emplace(client->categories(m_scope, m_status, m_visibility, search));
    if (features.summary)
        summary.emplace(client->summary(m_category, search, m_scope, m_status, m_visibility));

    QPointer<AssetControlWorkspace> self(this);
    const auto stillCurrent = [&] {
        return self && isActive() && m_generation == generation && m_listGeneration == listGeneration;
    };
    ++m_metadataLoads;
    // Lowers the count on every way out. It goes through `self`, because the workspace may be gone
    // when the coroutine ends.
    const auto done = qScopeGuard([self] {
        if (self)
            --self->m_metadataLoads;
    });
    std::exception_ptr failure;
    // Each read has its own try block, so a failed one does not keep the other's figures from
    // being shown.
    if (categories) {
        try {
            AssetControlCategories read = co_await std::move(*categories);
            if (stillCurrent()) {
                m_categories = std::move(read);
                emit dataChanged();
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (summary) {
        try {
            AssetControlSummary read = co_await std::move(*summary);
            if (stillCurrent()) {
                m_summary = std::move(read);
                emit dataChanged();
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // An overtaken failure is dropped before sessionError() can see it.
    if (!failure || !stillCurrent())
        co_return;
    if (sessionError(failure))
        co_return;
    m_metadataError = QString::fromUtf8(countsFailed);
    emit statusChanged();
}

// ---- filters and search -------------------------------------------------------------------------

QCoro::Task<> AssetControlWorkspace::changeScope(AssetControlScope scope, bool preserveCategory)
{
    if (scope == m_scope)
        co_return;
    // loadList() below already uses the typed text, so the pending search would only load the same
    // list again.
    m_searchTimer->stop();
    m_scope = std::move(scope);
    if (!preserveCategory)
        m_category = QStringLiteral("all");
    m_detailOpen = false;
    emit filtersChanged();
    emit selectionChanged();
    saveViewPreferences();
    co_await loadList();
}

QCoro::Task<> AssetControlWorkspace::changeStatus(AssetControlStatus status)
{
    if (status == m_status)
        co_return;
    {
        // The batch ends with this block, before the wait, so onChanges() readers hear of the new
        // filters at once and not after the list has loaded.
        const ChangeBatch batch(*this);
        m_searchTimer->stop();
        m_status = status;
        m_detailOpen = false;
        emit filtersChanged();
        emit selectionChanged();
        saveViewPreferences();
    }
    co_await loadList();
}

QCoro::Task<> AssetControlWorkspace::changeCategory(QString category)
{
    if (category == m_category)
        co_return;
    {
        const ChangeBatch batch(*this);
        m_searchTimer->stop();
        m_category = assetControlCategoryFilter(category);
        m_detailOpen = false;
        emit filtersChanged();
        emit selectionChanged();
        saveViewPreferences();
    }
    co_await loadList();
}

QCoro::Task<> AssetControlWorkspace::changeSort(QString sort)
{
    // Sorting does not remove assets from the list, so unlike the other filters it keeps the
    // selection and asks for the same asset again.
    if (!m_bootstrap || !m_bootstrap->features.sorting || sort == m_sort)
        co_return;
    m_sort = assetControlSort(sort);
    emit filtersChanged();
    saveViewPreferences();
    co_await loadList(m_selectedId);
}

// Batches may nest; the depth counts them.
AssetControlWorkspace::ChangeBatch::ChangeBatch(AssetControlWorkspace& workspace)
    : m_workspace(&workspace)
{
    ++workspace.m_changeDepth;
}

// Only the outermost batch reports the end. With two open, the inner one brings the depth from 2
// to 1 and emits nothing.
AssetControlWorkspace::ChangeBatch::~ChangeBatch()
{
    if (m_workspace && --m_workspace->m_changeDepth == 0)
        emit m_workspace->changesEnded();
}

// Calls `read` with one bit per change, in list order. Outside a batch each signal calls it at
// once; inside one the bits are collected. If the first and third changes fire, `read` gets 5 once
// when the batch ends.
void AssetControlWorkspace::onChanges(QObject* context, const QList<Change>& changes, std::function<void(quint32)> read)
{
    // One bit per change in a 32-bit mask.
    Q_ASSERT(changes.size() <= 32);
    // Shared by all the connections made below, which live on after this method returns.
    auto fired = std::make_shared<quint32>(0);
    quint32 bit = 1;
    for (const Change change : changes) {
        connect(this, change, context, [this, fired, bit, read] {
            if (m_changeDepth > 0) {
                *fired |= bit;
                return;
            }
            read(bit);
        });
        bit <<= 1;
    }
    connect(this, &AssetControlWorkspace::changesEnded, context, [fired, read] {
        // The bits are cleared before `read` runs, so changes it causes itself are collected
        // afresh and not lost or repeated.
        if (const quint32 bits = std::exchange(*fired, 0))
            read(bits);
    });
}

// Empties the list at once but loads only after a pause in typing. Rows, figures and ticks of the
// old text must not stay beside the new text.
void AssetControlWorkspace::searchChanged(const QString& text)
{
    const ChangeBatch batch(*this);
    m_searchTimer->stop();
    // Answers to the previous text that arrive during the pause are dropped.
    ++m_listGeneration;
    ++m_detailGeneration;
    m_ticked.clear();
    cancelMapPreparation();
    m_searchText = text;
    m_categories.reset();
    m_summary.reset();
    setPage(std::nullopt);
    m_detail.reset();
    m_selectedId.reset();
    m_listNotice.reset();
    m_detailError.reset();
    // No request is under way yet; the flag keeps the empty page from looking like a search
    // without results.
    m_listLoading = true;
    m_detailLoading = false;
    m_detailOpen = false;
    emit filtersChanged();
    emit dataChanged();
    emit selectionChanged();
    emit statusChanged();
    reportDestination();
    // Starts again with each keystroke: letters typed at 0 and 200 ms give a single load at 500
    // ms.
    m_searchTimer->start(std::chrono::milliseconds(300));
}

// ---- selection ----------------------------------------------------------------------------------

QCoro::Task<> AssetControlWorkspace::select(QString assetId, bool reveal)
{
    if (!m_repository || !isActive())
        co_return;
    NativeAssetControlApi* client = m_repository.get();
    const quint64 generation = m_generation;
    // Only the detail counter is raised, so a list load under way continues.
    const quint64 detail = ++m_detailGeneration;
    m_selectedId = assetId;
    if (reveal) {
        m_detailOpen = true;
        m_showInspector = true;
    }
    m_detail.reset();
    m_detailError.reset();
    m_detailLoading = true;
    emit selectionChanged();
    emit statusChanged();
    emit dataChanged();
    // The inspector switch is part of the saved view and changes only with `reveal`.
    if (reveal)
        saveViewPreferences();
    reportDestination();

    QPointer<AssetControlWorkspace> self(this);
    const auto stillCurrent = [&] {
        return self && isActive() && m_generation == generation && m_detailGeneration == detail;
    };
    std::exception_ptr failure;
    try {
        AssetControlDetail read = co_await client->detail(assetId, m_visibility);
        if (!stillCurrent())
            co_return;
        // The answer must be the asset asked for and lie in the current scope; otherwise it is
        // refused below.
        const bool given = read.item.id == assetId && matchesScope(read.item);
        if (given && m_initialStatusPending && m_inputs.initialAssetId == assetId) {
            // Cleared before the list is reloaded, because loadList() selects the same asset again
            // and would otherwise come back here.
            m_initialStatusPending = false;
            // Opened on an asset of another status: the list follows it, once.
            if (m_status != AssetControlStatus::all && m_status != read.item.status) {
                m_status = read.item.status;
                emit filtersChanged();
                // This starts a new selection, which makes the present one stale; the detail just
                // read is therefore not stored.
                co_await loadList(assetId);
                co_return;
            }
        }
        // Caught just below and shown as the detail's error. An asset whose status no longer fits
        // the filter ends here too.
        if (!given || (m_status != AssetControlStatus::all && m_status != read.item.status))
            throw AssetControlException(QString::fromUtf8(outOfScope), AssetControlException::Flags{});
        m_detail = std::move(read);
        m_detailLoading = false;
        emit dataChanged();
        emit statusChanged();
        syncPageRefresh();
        if (m_assetPageOpen)
            checkImmobilisation(m_detail->item);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The order matters: the failure of an overtaken read must not reach sessionError(), which
    // would suspend the newer run.
    if (!stillCurrent() || sessionError(failure))
        co_return;
    m_detailLoading = false;
    m_detailError = sentenceOr(failure, genericFailure);
    emit statusChanged();
}

// Closes the detail and keeps the list as it is. Raising the counter stops a detail that arrives
// late from filling the view again.
void AssetControlWorkspace::back()
{
    m_detailOpen = false;
    ++m_detailGeneration;
    m_selectedId.reset();
    m_detail.reset();
    m_detailLoading = false;
    m_detailError.reset();
    emit selectionChanged();
    emit dataChanged();
    emit statusChanged();
    reportDestination();
}

// ---- hierarchy counts ---------------------------------------------------------------------------

QCoro::Task<> AssetControlWorkspace::loadHierarchyCounts()
{
    if (m_favouritesOnly) {
        co_await loadFavouriteHierarchyCounts();
        co_return;
    }
    // One count at a time; a call during a running one does nothing.
    if (m_countsLoading || !m_repository || !m_bootstrap || !isActive())
        co_return;
    NativeAssetControlApi* client = m_repository.get();
    const quint64 generation = m_generation;
    // The counts have a counter of their own, so changing a filter or the selection does not
    // cancel them.
    const quint64 counts = ++m_countsGeneration;
    const quint64 bootstrapSerial = m_bootstrapSerial;
    m_countsLoading = true;
    ++m_countsLoads;
    emit dataChanged();

    QPointer<AssetControlWorkspace> self(this);
    // Captures copies and reaches members through `self`, because the loader may call it after the
    // workspace is gone.
    const auto stillCurrent = [self, generation, counts, client] {
        return self && self->isActive() && self->m_generation == generation && self->m_countsGeneration == counts
               && self->m_repository.get() == client;
    };
    std::exception_ptr failure;
    try {
        AssetControlHierarchyCounts read =
            co_await loadAssetControlHierarchyCounts(*client, *m_bootstrap, stillCurrent, m_visibility);
        if (stillCurrent()) {
            m_counts = std::move(read);
            m_countsTime = m_clock.now();
            // If the bootstrap was replaced during the read, the counts are still shown but marked
            // as stale.
            m_countsStale = bootstrapSerial != m_bootstrapSerial;
            emit dataChanged();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Earlier counts are kept and only marked stale. If the session was lost, suspend() raises the
    // counter and the block below is skipped.
    if (failure && stillCurrent()) {
        m_countsStale = true;
        emit dataChanged();
        sessionError(failure);
    }
    // Tests less than stillCurrent(): the flag must also fall when the workspace became inactive
    // during the read, or no later count could start.
    if (self && m_countsGeneration == counts) {
        m_countsLoading = false;
        emit dataChanged();
    }
}

// ---- stopping -----------------------------------------------------------------------------------

bool AssetControlWorkspace::sessionError(const std::exception_ptr& error)
{
    // Returns false and changes nothing for other failures. True means the workspace has been
    // suspended and its sentence set, so the caller must return without writing further state.
    const std::optional<AssetControlException> lost = failureOf(error);
    if (!lost || !lost->sessionLost())
        return false;
    // Must come first: suspend() clears the load error and sets the loading flag, both of which
    // are then given their final values.
    suspend();
    m_loading = false;
    m_loadError = lost->message();
    m_selectedId.reset();
    m_detailOpen = false;
    // The filters are reset without a save, so the stored view keeps what the user had.
    m_category = QStringLiteral("all");
    m_scope = AssetControlScope::all();
    m_searchText.clear();
    emit statusChanged();
    emit selectionChanged();
    emit filtersChanged();
    reportDestination();
    // After an account change the sign-in itself is not reported as expired. The flag is set
    // before the callback, so a call that leads back here cannot report twice.
    if (!lost->accountChanged() && !m_signInExpiryReported) {
        m_signInExpiryReported = true;
        if (m_inputs.signInExpired)
            m_inputs.signInExpired();
    }
    return true;
}

void AssetControlWorkspace::suspend()
{
    // Ends the current run and leaves the workspace ready for another initialize(). Selection,
    // filters and m_restoredNamespace are kept on purpose. Raising the counters here and below
    // makes waiting coroutines give up.
    ++m_resumeToken;
    ++m_countsGeneration;
    m_quietRefreshRunning = false;
    m_held = false;
    m_structureChangePending = false;
    m_reloadDetailOnResume = false;
    m_reloadListOnResume = false;

    // The feed may be the caller (its failure or refresh callback): it goes after this turn,
    // and the client it listens through goes with it.
    std::shared_ptr<NativeAssetControlApi> retired(m_repository.release());
    // Built on a reference to the client, so it goes while `retired` still holds that client.
    m_history.reset();
    if (m_live) {
        AssetControlLiveUpdates* live = m_live.release();
        live->dispose();
        QTimer::singleShot(0, [live, retired] { delete live; });
    }
    disposeFavourites();

    m_counts.reset();
    m_countsTime.reset();
    m_countsStale = false;
    m_countsLoading = false;
    cancelMapPreparation();
    m_immobilisation.clear();
    forgetPrestarts();
    m_panels.clear();
    m_pageRefreshTimer->stop();
    m_preferencesScope.reset();
    setEditorVisibility(AssetControlEditorVisibility::closed);
    m_ticked.clear();
    m_categories.reset();
    m_summary.reset();
    m_metadataError.reset();
    // Raised before the client is closed, so a read that ends because of the closing finds itself
    // overtaken and shows no error.
    ++m_generation;
    ++m_listGeneration;
    ++m_detailGeneration;
    m_searchTimer->stop();
    m_clockTimer->stop();
    if (retired)
        retired->close();
    m_bootstrap.reset();
    setPage(std::nullopt);
    m_detail.reset();
    m_detailError.reset();
    m_listNotice.reset();
    m_loadError.reset();
    // A suspended workspace counts as loading until the next run; failLoad() and sessionError()
    // turn this off when there will be none.
    m_loading = true;
    m_loadingMore = false;
    m_detailLoading = false;
    m_listLoading = false;
    // Emitted last, when everything has been cleared, so listeners that read the workspace see one
    // consistent empty state.
    emit statusChanged();
    emit dataChanged();
    emit lifecycleChanged();
    emit selectionChanged();
}

} // namespace vantorel
