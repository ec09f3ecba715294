/*
 * Keeps an in-memory copy of an account's favourite assets in step with a store, and builds the
 * favourites-only view from pages of the asset list. Reads and toggles are coroutines that can
 * outlast a pause or the object itself, so they hold a guarded pointer and compare generation
 * counters to tell whether a result still counts. Sync signals only mark a read as due; drain()
 * starts it once no read or toggle is running. The view functions keep no state: they page through
 * a client, match assets against the references and count them by status, category and hierarchy
 * node.
 */
#include "asset_control/asset_control_favourites.h"

#include "asset_control/native_asset_control_api.h"

#include <QHash>

#include <algorithm>
#include <exception>
#include <utility>

namespace vantorel {

namespace {

// An AssetControlException is copied out as it is, so report() can still ask it about a lost
// session; other exceptions become the general sentence. The pointer must hold an exception,
// because rethrowing an empty one is undefined.
AssetControlException favouritesFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const AssetControlException& error) {
        return error;
    } catch (...) {
        return AssetControlException(QString::fromLatin1(AssetControlFavourites::failedSentence), {});
    }
}

// The failure as the user hears it: a session that has gone since says so instead.
QCoro::Task<AssetControlException> favouritesFailureAfterCheck(AssetControlFavourites::SessionCheck check,
                                                               std::exception_ptr failure)
{
    // If this check throws too, its exception replaces the first one. A write that failed on the
    // network while the session ended is then reported as the lost session.
    try {
        auto again = check();
        co_await again;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return favouritesFailure(std::move(failure));
}

} // namespace

AssetControlFavourites::AssetControlFavourites(AssetControlSyncHolder* holder, Failure onFailure,
                                               AssetControlFavouriteStore store, SessionCheck sessionCheck,
                                               QObject* parent)
    : QObject(parent)
    , m_holder(holder)
    , m_onFailure(std::move(onFailure))
    , m_store(std::move(store))
    , m_sessionCheck(std::move(sessionCheck))
{
    // Without a holder no signal arrives, so m_syncedReadPending is never set and drain() starts
    // nothing.
    if (m_holder) {
        connect(m_holder, &AssetControlSyncHolder::engineChanged, this, &AssetControlFavourites::onHolderChanged);
        connect(m_holder, &AssetControlSyncHolder::engineStatusChanged, this, &AssetControlFavourites::onEngineStatus);
    }
}

AssetControlFavourites::~AssetControlFavourites() = default;

QCoro::Task<> AssetControlFavourites::start()
{
    if (m_disposed || m_started)
        co_return;
    // Set before refresh(), which returns at once while this is false. The new run number makes
    // waits left from an earlier run fail their comparison.
    m_started = true;
    ++m_runGeneration;
    // Bound before the read, so a status signal that arrives during it is recognised. The result
    // is not needed, as a full read follows anyway.
    bindSync();
    auto reading = refresh();
    co_await reading;
}

bool AssetControlFavourites::bindSync()
{
    QObject* candidate = m_holder ? m_holder->engine() : nullptr;
    // An engine of another account, or a disposed one, counts as no engine; its sync rounds say
    // nothing about this store.
    if (candidate
        && (m_holder->engineNamespace(candidate) != m_store.accountNamespace || m_holder->engineDisposed(candidate)))
        candidate = nullptr;
    if (candidate == m_bound.data())
        return false;
    m_bound = candidate;
    return true;
}

void AssetControlFavourites::onHolderChanged()
{
    if (!m_started || m_disposed)
        return;
    if (!bindSync())
        return;
    // Losing the engine also leads to a read. If drain() cannot start one now, the flag stays set
    // and the end of the running read or toggle drains again.
    m_syncedReadPending = true;
    drain();
}

void AssetControlFavourites::onEngineStatus(QObject* engine)
{
    // pause() clears m_bound, so a stopped object ignores engine signals here until start() binds
    // again.
    if (m_disposed || !engine || engine != m_bound.data() || !m_holder || !m_holder->engineSynced(engine))
        return;
    m_syncedReadPending = true;
    drain();
}

void AssetControlFavourites::drain()
{
    // The task is dropped: a QCoro task runs on without its handle, and refresh() hands its
    // failures to report() itself.
    if (m_started && !m_disposed && m_syncedReadPending && !m_loading && m_pending.isEmpty())
        refresh(true);
}

QCoro::Task<> AssetControlFavourites::refresh(bool cached)
{
    if (!m_started || m_disposed)
        co_return;
    // A read now could bring back the list from before a toggle that is still being saved. The
    // last toggle to finish reads instead, from the stored document even if a full read was asked
    // for.
    if (!m_pending.isEmpty()) {
        m_refreshRequested = true;
        co_return;
    }
    const quint64 refreshGeneration = ++m_refreshGeneration;
    const quint64 runGeneration = m_runGeneration;
    m_loading = true;
    // Cleared as the read begins, not as it ends: a sync round that completes meanwhile sets it
    // again and gets its own read from the drain() below.
    m_syncedReadPending = false;
    emit changed();

    const QPointer<AssetControlFavourites> self(this);
    // Tests self before any member. If this read took generation 4 and a toggle moves the counter
    // to 5, the read is out of date and leaves without storing its list or touching m_loading.
    const auto current = [self, refreshGeneration, runGeneration] {
        return self && self->m_started && !self->m_disposed && self->m_refreshGeneration == refreshGeneration
            && self->m_runGeneration == runGeneration;
    };
    // Copies: the object may be gone when a wait ends.
    const SessionCheck check = m_sessionCheck;
    const auto load = cached ? m_store.loadCached : m_store.loadAll;
    std::exception_ptr failure;
    try {
        auto before = check();
        co_await before;
        if (!current())
            co_return;
        auto reading = load();
        QList<MapFavouriteRef> read = co_await reading;
        if (!current())
            co_return;
        // Checked again after the read, so a list fetched while the session changed fails here
        // before it is stored.
        auto after = check();
        co_await after;
        if (!current())
            co_return;
        // The first reference with a key wins and the order is kept: keys a, b, a become a, b.
        QList<MapFavouriteRef> references;
        QSet<QString> keys;
        for (const MapFavouriteRef& ref : std::as_const(read)) {
            if (!keys.contains(ref.key())) {
                keys.insert(ref.key());
                references.append(ref);
            }
        }
        m_references = std::move(references);
        m_loaded = true;
        m_lastFailure.reset();
    } catch (...) {
        // Only kept here, because C++ does not allow co_await inside a catch block and the
        // translation has to wait.
        failure = std::current_exception();
    }
    if (failure) {
        if (!current())
            co_return;
        auto translating = favouritesFailureAfterCheck(check, failure);
        const AssetControlException error = co_await translating;
        if (!current())
            co_return;
        report(error);
    }
    // report() may have paused the run, and its callback may have destroyed this object, so this
    // is asked again before a member is touched. After an ordinary failure the old references are
    // still there.
    if (!current())
        co_return;
    m_loading = false;
    emit changed();
    drain();
}

QList<MapFavouriteRef> AssetControlFavourites::matching(const QString& assetId,
                                                        const std::optional<QString>& clientId) const
{
    QList<MapFavouriteRef> found;
    for (const MapFavouriteRef& ref : m_references) {
        // A reference without a client matches the asset under any client; one for client c1 does
        // not match an asset without a client.
        if (ref.assetId() == assetId && (!ref.clientId() || ref.clientId() == clientId))
            found.append(ref);
    }
    return found;
}

bool AssetControlFavourites::isFavourite(const QString& assetId, const std::optional<QString>& clientId) const
{
    return !matching(assetId, clientId).isEmpty();
}

QCoro::Task<bool> AssetControlFavourites::toggle(QString assetId, std::optional<QString> clientId)
{
    // Before a read has succeeded an existing favourite would look absent and be added again.
    // m_pending holds asset ids alone, so the same id under another client is refused too.
    if (!m_started || m_disposed || !m_loaded || m_pending.contains(assetId))
        co_return false;
    const quint64 runGeneration = m_runGeneration;
    // With references (A, no client) and (A, c1), a toggle of A under c1 removes both; removing
    // one would leave the star set through the other.
    QList<MapFavouriteRef> writes = matching(assetId, clientId);
    const bool adding = writes.isEmpty();
    if (adding) {
        try {
            writes.append(MapFavouriteRef(assetId, clientId));
        } catch (...) {
            // Not an id the map view document can hold.
            co_return false;
        }
    }
    // Outdates a running read, whose list may lack this change. That read will not reset m_loading
    // any more, so it is done here, and a new read is requested in its place.
    ++m_refreshGeneration;
    if (m_loading)
        m_refreshRequested = true;
    m_loading = false;
    m_pending.insert(assetId);
    emit changed();

    const QPointer<AssetControlFavourites> self(this);
    const auto sameRun = [self, runGeneration] {
        return self && self->m_started && !self->m_disposed && self->m_runGeneration == runGeneration;
    };
    const SessionCheck check = m_sessionCheck;
    const auto setFavourite = m_store.setFavourite;
    bool saved = false;
    std::exception_ptr failure;
    try {
        auto before = check();
        co_await before;
        int written = 0;
        for (const MapFavouriteRef& ref : std::as_const(writes)) {
            // Asked before each write, so a pause or disposal stops the remaining ones.
            if (!sameRun())
                break;
            auto writing = setFavourite(ref.assetId(), ref.clientId(), adding);
            co_await writing;
            auto after = check();
            co_await after;
            ++written;
        }
        // The list changes only when the whole set went through. If the second of two writes
        // fails, written is 1 and the list stays; the read requested below then shows what the
        // store holds.
        if (written == writes.size() && sameRun()) {
            if (adding) {
                self->m_references.append(writes.first());
            } else {
                QSet<QString> gone;
                for (const MapFavouriteRef& ref : std::as_const(writes))
                    gone.insert(ref.key());
                self->m_references.removeIf([&gone](const MapFavouriteRef& ref) { return gone.contains(ref.key()); });
            }
            self->m_lastFailure.reset();
            saved = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && sameRun()) {
        m_refreshRequested = true;
        auto translating = favouritesFailureAfterCheck(check, failure);
        const AssetControlException error = co_await translating;
        if (self && !self->m_disposed)
            self->report(error);
    }
    if (!self)
        co_return saved;
    // Done whichever run the toggle began in, or the asset would stay refused after a restart. The
    // read below may also be one that a new run's start() had to put off.
    m_pending.remove(assetId);
    if (!m_disposed) {
        emit changed();
        if (m_started && m_pending.isEmpty() && m_refreshRequested) {
            m_refreshRequested = false;
            refresh(true);
        } else {
            drain();
        }
    }
    co_return saved;
}

void AssetControlFavourites::report(const AssetControlException& failure)
{
    m_lastFailure = failure;
    // Emptied before pause() emits changed(), so listeners never see the old account's stars at
    // that point.
    if (failure.sessionLost() || failure.accountChanged()) {
        m_references.clear();
        m_loaded = false;
        pause();
    }
    // A local copy, because the callback may destroy this object and with it m_onFailure while it
    // is still running.
    const Failure onFailure = m_onFailure;
    if (onFailure)
        onFailure(failure);
}

void AssetControlFavourites::pause()
{
    if (m_disposed)
        return;
    // Moving both counters makes open reads and toggles drop their results. The references and
    // m_loaded stay, so the last list can still be shown while stopped.
    m_started = false;
    ++m_runGeneration;
    ++m_refreshGeneration;
    m_loading = false;
    m_bound = nullptr;
    emit changed();
}

void AssetControlFavourites::dispose()
{
    if (m_disposed)
        return;
    // Must come before m_disposed is set, since pause() returns at once on a disposed object.
    pause();
    m_disposed = true;
    if (m_holder)
        disconnect(m_holder, nullptr, this, nullptr);
}

namespace {

bool favouriteHasCategory(const AssetControlAsset& asset, const QString& id)
{
    return asset.categories
        && std::any_of(asset.categories->begin(), asset.categories->end(),
                       [&id](const AssetControlCategory& category) { return category.id == id; });
}

bool favouriteUncategorised(const AssetControlAsset& asset)
{
    return !asset.categories || asset.categories->isEmpty();
}

bool favouriteHasStatus(const AssetControlAsset& asset, AssetControlStatus status)
{
    return status == AssetControlStatus::all || asset.status == status;
}

} // namespace

AssetControlFavouriteQuery AssetControlFavouriteQuery::build(QList<AssetControlAsset> assets, const QString& category,
                                                             const QString& search, const AssetControlScope& scope,
                                                             const QString& sort, AssetControlStatus status)
{
    QList<AssetControlAsset> inCategory;
    for (const AssetControlAsset& asset : std::as_const(assets)) {
        if (category == u"all"
            || (category == u"uncategorised" ? favouriteUncategorised(asset) : favouriteHasCategory(asset, category)))
            inCategory.append(asset);
    }

    AssetControlStatusCounts counts;
    for (const AssetControlStatus each : assetControlStatuses)
        counts.insert(each, 0);
    // These counts ignore the status filter. With five assets in the category, two of them in the
    // chosen status, the counts say 5 and 2 while the page holds 2 items.
    counts[AssetControlStatus::all] = inCategory.size();
    QList<AssetControlAsset> items;
    for (const AssetControlAsset& asset : std::as_const(inCategory)) {
        // The total is already set above; an asset whose own status is `all` would otherwise be
        // counted in it twice.
        if (asset.status != AssetControlStatus::all)
            ++counts[asset.status];
        if (favouriteHasStatus(asset, status))
            items.append(asset);
    }

    // The category counts follow the status filter alone, so every category stays offered.
    QHash<QString, std::pair<QString, qint64>> byId;
    qint64 withStatus = 0;
    qint64 withoutCategory = 0;
    for (const AssetControlAsset& asset : std::as_const(assets)) {
        if (!favouriteHasStatus(asset, status))
            continue;
        ++withStatus;
        if (favouriteUncategorised(asset)) {
            ++withoutCategory;
            continue;
        }
        // An asset in two categories counts in both, so the category counts can add up to more
        // than allCount. The name shown is the one on the last asset visited.
        for (const AssetControlCategory& each : *asset.categories) {
            auto& entry = byId[each.id];
            entry.first = each.name;
            ++entry.second;
        }
    }
    QList<AssetControlCategory> listed;
    for (auto it = byId.cbegin(); it != byId.cend(); ++it)
        listed.append(AssetControlCategory{it.key(), it.value().first, it.value().second});
    // A QHash has no fixed order, so the list is sorted by name without regard to case; the id
    // decides between equal names and keeps the result stable.
    std::sort(listed.begin(), listed.end(), [](const AssetControlCategory& a, const AssetControlCategory& b) {
        const QString left = a.name.toLower();
        const QString right = b.name.toLower();
        return left != right ? left < right : a.id < b.id;
    });

    AssetControlFavouriteQuery query;
    query.page.items = std::move(items);
    query.page.counts = counts;
    query.page.scope = scope;
    query.page.query = search;
    query.page.status = status;
    query.page.sort = sort;
    query.page.category = category;
    // Read from the page, because `items` has been moved from by now.
    query.page.totalMatching = query.page.items.size();
    query.categories.scope = scope;
    query.categories.query = search;
    query.categories.status = status;
    query.categories.allCount = withStatus;
    query.categories.uncategorisedCount = withoutCategory;
    query.categories.items = std::move(listed);
    // The unfiltered assets are kept, so filter() can widen the view again as well as narrow it.
    query.assets = std::move(assets);
    return query;
}

AssetControlFavouriteQuery AssetControlFavouriteQuery::filter(const QString& category, AssetControlStatus status) const
{
    return build(assets, assetControlCategoryFilter(category), page.query, page.scope, page.sort, status);
}

// `client` is held by reference across the waits and must outlive the task; the other arguments
// are copied into it.
QCoro::Task<AssetControlFavouriteQuery>
loadAssetControlFavouriteQuery(bool categoriesEnabled, QList<MapFavouriteRef> references,
                               std::function<bool()> stillCurrent, QString query, AssetControlRepository& client,
                               AssetControlScope scope, QString sort, bool sortingEnabled,
                               AssetControlHierarchyVisibility visibility)
{
    // The scope as the platform would have named it, checked by the reader of scopes.
    Json named = Json::object();
    named["type"] = scope.type().toStdString();
    if (scope.id())
        named["id"] = scope.id()->toStdString();
    const AssetControlScope checked = AssetControlScope::fromJson(named);

    const QString search = query.trimmed();
    // Looks at the untrimmed text: a search that ends in a line break is refused, although
    // trimming would have removed it. The length limit applies to the trimmed text.
    const bool control =
        std::any_of(query.cbegin(), query.cend(), [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
    if (search.size() > 120 || control)
        throw AssetControlArgumentError(QStringLiteral("query"),
                                        QStringLiteral("The Asset Control search is invalid or too long."));
    const QString sortKey = assetControlSort(sortingEnabled ? sort : QStringLiteral("reference"));

    // The clients each favourite id may be in; a reference without one admits any client.
    struct Clients
    {
        bool any = false;
        QSet<QString> ids;
    };
    QHash<QString, Clients> allowed;
    for (const MapFavouriteRef& ref : std::as_const(references)) {
        // References to one asset are merged: (A, c1) and (A, no client) give `any`, which then
        // outweighs the listed client.
        Clients& clients = allowed[ref.assetId()];
        if (ref.clientId())
            clients.ids.insert(*ref.clientId());
        else
            clients.any = true;
    }
    const auto ensureCurrent = [&stillCurrent] {
        if (stillCurrent && !stillCurrent())
            throw AssetControlException(QStringLiteral("The favourite view changed. Refresh to update the list."), {});
    };

    ensureCurrent();
    if (allowed.isEmpty())
        co_return AssetControlFavouriteQuery::build({}, QStringLiteral("all"), search, checked, sortKey,
                                                    AssetControlStatus::all);
    {
        auto verifying = client.verifyAccount();
        co_await verifying;
    }
    ensureCurrent();

    const bool filtered = categoriesEnabled || sortingEnabled;
    QList<QString> order;
    // `order` keeps the place where an asset first appeared, `found` its latest data, so an asset
    // repeated on a later page is listed once.
    QHash<QString, AssetControlAsset> found;
    QSet<QString> seen;
    QSet<QString> usedCursors;
    std::optional<QString> cursor;
    std::optional<qint64> lastTotal;
    bool everyFavouriteSeen = false;
    for (;;) {
        ensureCurrent();
        auto reading = filtered ? client.listFiltered(QStringLiteral("all"), cursor, search, checked, sortKey,
                                                      AssetControlStatus::all, visibility, 100)
                                : client.list(cursor, checked, AssetControlStatus::all, visibility, 100, search);
        const AssetControlPage page = co_await reading;
        ensureCurrent();
        // An empty page that still names a next cursor is refused as well, as it would lead on
        // without bringing any asset.
        if (!(page.scope == checked) || page.query != search || page.status != AssetControlStatus::all
            || page.category != u"all" || page.sort != sortKey || (page.items.isEmpty() && page.nextCursor))
            throw AssetControlFormatError("Invalid favourite asset page.");
        std::optional<qint64> total = page.totalMatching;
        // The status count stands in for a missing total only when there is no search.
        if (!total && search.isEmpty() && page.counts.contains(AssetControlStatus::all))
            total = page.counts.value(AssetControlStatus::all);
        if (total)
            lastTotal = total;
        for (const AssetControlAsset& asset : page.items) {
            if (asset.status == AssetControlStatus::all)
                throw AssetControlFormatError("Invalid favourite asset lifecycle.");
            // Every asset counts as seen, favourite or not, and before its client is compared. The
            // totals below need all ids, and a favourite under the wrong client must not keep the
            // loop going.
            seen.insert(asset.id);
            const auto clients = allowed.constFind(asset.id);
            if (clients == allowed.cend()
                || !(clients->any || (asset.clientId && clients->ids.contains(*asset.clientId))))
                continue;
            if (!found.contains(asset.id))
                order.append(asset.id);
            found.insert(asset.id, asset);
        }
        if (page.nextCursor) {
            // Cursors that lead from A to B and back to A would keep this loop running for ever.
            if (usedCursors.contains(*page.nextCursor))
                throw AssetControlFormatError("Repeated favourite asset page.");
            usedCursors.insert(*page.nextCursor);
        }
        if (total && *total < seen.size())
            throw AssetControlFormatError("Invalid favourite asset page total.");
        // Lets the loop stop early: if all favourites are on the first of ten pages, one list
        // request is enough.
        everyFavouriteSeen =
            std::all_of(allowed.keyBegin(), allowed.keyEnd(), [&seen](const QString& id) { return seen.contains(id); });
        if (everyFavouriteSeen || !page.nextCursor)
            break;
        cursor = page.nextCursor;
    }
    // Applies when the list ended with a favourite unseen. A total of 250 with 249 ids seen means
    // the list moved between pages and may have hidden it; with equal numbers the favourite is
    // just not in this list and is left out.
    if (!everyFavouriteSeen && lastTotal && *lastTotal != seen.size())
        throw AssetControlFormatError("The favourite asset view changed while loading.");

    ensureCurrent();
    {
        auto verifying = client.verifyAccount();
        co_await verifying;
    }
    ensureCurrent();
    QList<AssetControlAsset> assets;
    for (const QString& id : std::as_const(order))
        assets.append(found.value(id));
    co_return AssetControlFavouriteQuery::build(std::move(assets), QStringLiteral("all"), search, checked, sortKey,
                                                AssetControlStatus::all);
}

AssetControlHierarchyCounts assetControlFavouriteHierarchyCounts(const QList<AssetControlAsset>& assets,
                                                                 const QList<AssetControlScope>& scopes)
{
    // Every node starts with an entry for each status, so a node without assets shows zeros.
    AssetControlStatusCounts zero;
    for (const AssetControlStatus status : assetControlStatuses)
        zero.insert(status, 0);
    QHash<QString, AssetControlStatusCounts> counts;
    counts.insert(QStringLiteral("all"), zero);
    for (const AssetControlScope& scope : scopes)
        counts.insert(scope.key(), zero);

    QSet<QString> seen;
    for (const AssetControlAsset& asset : assets) {
        if (seen.contains(asset.id))
            continue;
        seen.insert(asset.id);
        // Nodes are found by text, so these prefixes must give the same keys as
        // AssetControlScope::key(). An asset with a client and a site counts under "all" and under
        // both nodes.
        QStringList keys{QStringLiteral("all")};
        if (asset.clientId)
            keys.append(QStringLiteral("client:") + *asset.clientId);
        if (asset.customerId)
            keys.append(QStringLiteral("customer:") + *asset.customerId);
        if (asset.siteId)
            keys.append(QStringLiteral("site:") + *asset.siteId);
        for (const QString& key : std::as_const(keys)) {
            // find() rather than operator[], which would add nodes that were not in `scopes`.
            const auto entry = counts.find(key);
            if (entry == counts.end())
                continue;
            ++(*entry)[AssetControlStatus::all];
            if (asset.status != AssetControlStatus::all)
                ++(*entry)[asset.status];
        }
    }
    return AssetControlHierarchyCounts(std::move(counts));
}

} // namespace vantorel
