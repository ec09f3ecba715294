// The workspace's favourites: the run's copy of the account's stars, the favourites-only list
// read through cached favourite queries, and the hierarchy counts worked out from them.

#include "asset_control/asset_control_workspace.h"

#include "asset_control/native_asset_control_api.h"
#include "core/clock.h"
#include "core/one_shot.h"

namespace vantorel {

namespace {

const char* const favouritesUnavailable = "Favourites are not available for this account.";
const char* const favouritesUnread = "Could not load your favourites. Try again.";
const char* const favouriteAccountChanged = "Your account changed. Reopen Asset Control.";

/// Scheme, host and port: the platform client keeps its origin with the path "/".
QUrl originOf(const QUrl& address)
{
    return address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

} // namespace

// Held through a shared_ptr by the map of pending queries and by the coroutine doing the load, so
// forgetFavouriteQueries() can drop the map entry while the load still has a result to deliver.
struct AssetControlWorkspace::PendingFavouriteQuery
{
    OneShot<AssetControlFavouriteQuery> result;
};

// Matches on asset id and client id together. Without favourites, before startFavourites() has
// created them or after disposal, the answer is false.
bool AssetControlWorkspace::isFavourite(const AssetControlAsset& asset) const
{
    return m_favourites && m_favourites->isFavourite(asset.id, asset.clientId);
}

// Joins what tells one query from another with NUL characters, so text from one field cannot run
// into the next. The query is trimmed, so " truck " and "truck" share an entry. The two flags need
// no separator because each is one digit: deactivated customers shown and sites hidden ends the
// key in "10".
QString AssetControlWorkspace::favouriteQueryKey(const QString& query, const AssetControlScope& scope,
                                                 const QString& sort, const Visibility& visibility) const
{
    return query.trimmed() + QChar(0) + scope.key() + QChar(0) + sort + QChar(0)
           + visibility.clientStatuses().join(u',') + QChar(0)
           + QString::number(int(visibility.showDeactivatedCustomers()))
           + QString::number(int(visibility.showDeactivatedSites()));
}

// Drops answers, pending entries and counts together, since they all derive from the same set of
// stars. Loads already running are not stopped; callers raise m_favouritesGeneration first so that
// those loads see they are overtaken.
void AssetControlWorkspace::forgetFavouriteQueries()
{
    m_favouriteQueries.clear();
    m_pendingFavouriteQueries.clear();
    m_favouriteCounts.reset();
    m_favouriteCountsTime.reset();
    m_favouriteCountsLoading = false;
}

void AssetControlWorkspace::disposeFavourites()
{
    // Signals are disconnected before dispose(), so nothing emitted while it shuts down reaches
    // this workspace.
    if (m_favourites) {
        disconnect(m_favourites.get(), nullptr, this, nullptr);
        m_favourites->dispose();
        // Its own callbacks may be the caller: it goes after this turn.
        m_favourites.release()->deleteLater();
    }
    m_rememberedFavourites.clear();
    ++m_favouritesGeneration;
    forgetFavouriteQueries();
    // Reset separately because forgetFavouriteQueries() leaves the stale mark as it is.
    m_favouriteCountsStale = false;
}

QCoro::Task<> AssetControlWorkspace::startFavourites(NativeAssetControlApi* client, quint64 generation)
{
    if (!m_inputs.mapAccount)
        co_return;
    QPointer<AssetControlWorkspace> self(this);
    const AssetControlMapAccount account = co_await m_inputs.mapAccount();
    // Everything may have changed during the wait: the workspace can be gone, inactive, in a new
    // generation or using another client. In those cases the account answer is dropped without an
    // error.
    if (!self || !isActive() || m_generation != generation || m_repository.get() != client)
        co_return;
    // Both the server and the user must match the client's before any favourites object exists, so
    // one account's stars are not shown against another account's assets.
    if (originOf(account.origin) != originOf(client->client().origin())
        || account.websiteUserId != client->websiteUserId())
        throw AssetControlException(QString::fromUtf8(favouriteAccountChanged),
                                    AssetControlException::Flags{.sessionLost = true, .accountChanged = true});

    m_favourites = std::make_unique<AssetControlFavourites>(
        m_inputs.accountSync,
        [self, client](const AssetControlException& error) {
            if (self && !self->m_disposed && self->m_repository.get() == client)
                self->sessionError(std::make_exception_ptr(error));
        },
        account.favourites, [client] { return client->verifyAccount(); });
    // Connected before start(), so a change reported while starting is not missed.
    connect(m_favourites.get(), &AssetControlFavourites::changed, this, &AssetControlWorkspace::favouritesChanged);
    AssetControlFavourites* favourites = m_favourites.get();
    co_await favourites->start();
}

void AssetControlWorkspace::favouritesChanged()
{
    if (m_disposed || !m_favourites)
        return;
    // The signal can also come without a change in the stars themselves. The cached queries are
    // dropped when the references really differ; otherwise listeners are just told to redraw.
    if (m_favourites->references() != m_rememberedFavourites) {
        m_rememberedFavourites = m_favourites->references();
        ++m_favouritesGeneration;
        forgetFavouriteQueries();
        // The visible list depends on the stars just in favourites-only mode. A held or inactive
        // workspace notes the reload for later instead of loading now.
        if (m_favouritesOnly) {
            if (isActive() && !m_held && !m_loading && !m_dialogOpen)
                loadList();
            else if (m_held || !isActive())
                m_reloadListOnResume = true;
        }
    }
    emit dataChanged();
}

// Answers from the cache, joins an identical query already running, or starts a new load, in that
// order. The text, scope and sort are taken by value because the coroutine uses them after its
// first suspension.
QCoro::Task<AssetControlFavouriteQuery> AssetControlWorkspace::queryFavourites(NativeAssetControlApi* client,
                                                                               QString query, AssetControlScope scope,
                                                                               QString sort,
                                                                               std::optional<Visibility> visibility)
{
    // Without an explicit visibility the current one applies. It is copied here, so a filter
    // change during the waits cannot make the key and the load disagree.
    const Visibility shown = visibility.value_or(m_visibility);
    QPointer<AssetControlFavourites> favourites(m_favourites.get());
    if (!favourites)
        throw AssetControlException(QString::fromUtf8(favouritesUnavailable), AssetControlException::Flags{});
    // An unread set of stars must not pass for an empty one, so it is read first. If it is still
    // not loaded, the stored failure is thrown, or a general sentence when there is none.
    if (!favourites->isLoaded()) {
        co_await favourites->refresh();
        if (!favourites)
            throw AssetControlException(QString::fromUtf8(favouritesUnavailable), AssetControlException::Flags{});
        if (!favourites->isLoaded()) {
            if (favourites->lastFailure())
                throw *favourites->lastFailure();
            throw AssetControlException(QString::fromUtf8(favouritesUnread), AssetControlException::Flags{});
        }
    }

    const QString key = favouriteQueryKey(query, scope, sort, shown);
    if (const auto cached = m_favouriteQueries.constFind(key); cached != m_favouriteQueries.constEnd())
        co_return *cached;
    if (const std::shared_ptr<PendingFavouriteQuery> pending = m_pendingFavouriteQueries.value(key)) {
        // The result is copied out of the entry, so the wait does not depend on the entry staying
        // in the map.
        const OneShot<AssetControlFavouriteQuery> shared = pending->result;
        co_return co_await shared;
    }

    QPointer<AssetControlWorkspace> self(this);
    const quint64 generation = m_generation;
    const quint64 favouritesGeneration = m_favouritesGeneration;
    // Handed to the loader and used again before caching. It captures by value and checks self
    // first, so it can be called after the workspace is gone.
    const auto stillCurrent = [self, generation, favouritesGeneration, client, favourites] {
        return self && self->isActive() && self->m_generation == generation
               && self->m_favouritesGeneration == favouritesGeneration && self->m_repository.get() == client
               && favourites && self->m_favourites.get() == favourites.data();
    };
    auto pending = std::make_shared<PendingFavouriteQuery>();
    // Registered before the first wait of the load, so a second caller with the same key joins
    // this one instead of asking the server twice.
    m_pendingFavouriteQueries.insert(key, pending);
    ++m_favouriteQueryLoads;
    const AssetControlFeatures features = m_bootstrap ? m_bootstrap->features : AssetControlFeatures{};

    std::exception_ptr failure;
    std::optional<AssetControlFavouriteQuery> read;
    try {
        read = co_await loadAssetControlFavouriteQuery(features.categories, favourites->references(), stillCurrent,
                                                       query, *client, scope, sort, features.sorting, shown);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        // After forgetFavouriteQueries() the key may be missing or belong to a newer load.
        // Comparing the pointers keeps this load from caching over, or removing, the newer entry.
        const bool registered = self->m_pendingFavouriteQueries.value(key) == pending;
        if (read && stillCurrent() && registered)
            self->m_favouriteQueries.insert(key, *read);
        if (registered)
            self->m_pendingFavouriteQueries.remove(key);
    }
    if (failure) {
        // Callers waiting on the shared result receive the same failure; without this they would
        // wait forever.
        pending->result.fail(failure);
        std::rethrow_exception(failure);
    }
    pending->result.set(*read);
    co_return std::move(*read);
}

QCoro::Task<> AssetControlWorkspace::loadFavouriteHierarchyCounts()
{
    // The loading flag lets one count run at a time.
    if (!m_repository || !m_bootstrap || !isActive() || !m_favouritesOnly || m_favouriteCountsLoading)
        co_return;
    NativeAssetControlApi* client = m_repository.get();
    const quint64 generation = m_generation;
    const quint64 favouritesGeneration = m_favouritesGeneration;
    const quint64 bootstrapSerial = m_bootstrapSerial;
    m_favouriteCountsLoading = true;
    emit dataChanged();

    QPointer<AssetControlWorkspace> self(this);
    const auto stillCurrent = [&] {
        return self && isActive() && m_generation == generation && m_favouritesGeneration == favouritesGeneration;
    };
    std::exception_ptr failure;
    try {
        // An empty search over all scopes makes the counts cover the whole set of favourites,
        // independent of the search and scope chosen for the list.
        const AssetControlFavouriteQuery all =
            co_await queryFavourites(client, QString(), AssetControlScope::all(), QStringLiteral("reference"));
        if (stillCurrent() && m_bootstrap) {
            m_favouriteCounts = assetControlFavouriteHierarchyCounts(all.assets, m_bootstrap->scopes);
            m_favouriteCountsTime = m_clock.now();
            // If the bootstrap was replaced while the query ran, the counts are still kept but
            // marked stale.
            m_favouriteCountsStale = bootstrapSerial != m_bootstrapSerial;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && stillCurrent()) {
        m_favouriteCountsStale = true;
        sessionError(failure);
    }
    // Once the favourites generation has moved on, the flag may belong to a newer run, so an
    // overtaken run leaves it alone. Activity is not tested, so a run that ends while the
    // workspace is inactive still clears it.
    if (self && m_generation == generation && m_favouritesGeneration == favouritesGeneration)
        m_favouriteCountsLoading = false;
    if (self)
        emit dataChanged();
}

QCoro::Task<> AssetControlWorkspace::changeFavouritesOnly(bool on)
{
    if (on == m_favouritesOnly)
        co_return;
    QPointer<AssetControlWorkspace> self(this);
    if (on) {
        QPointer<AssetControlFavourites> favourites(m_favourites.get());
        if (!favourites)
            co_return;
        // The stars are read before the filter changes. If that fails, the filter stays off and
        // the present list stays in place.
        co_await favourites->refresh();
        if (!self || !isActive() || !favourites || m_favourites.get() != favourites.data() || !favourites->isLoaded())
            co_return;
    }
    m_searchTimer->stop();
    m_favouritesOnly = on;
    m_detailOpen = false;
    if (on) {
        // Turning the filter on discards cached answers, and the new generation keeps loads
        // already running from refilling the cache.
        ++m_favouritesGeneration;
        forgetFavouriteQueries();
    }
    emit filtersChanged();
    emit selectionChanged();
    saveViewPreferences();
    // QCoro tasks start at once, so the list load is under way before the counts begin, and the
    // two overlap. The list alone is awaited.
    QCoro::Task<> listing = loadList();
    if (on)
        loadFavouriteHierarchyCounts();
    co_await std::move(listing);
}

QCoro::Task<> AssetControlWorkspace::toggleFavourite(AssetControlAsset asset)
{
    QPointer<AssetControlFavourites> favourites(m_favourites.get());
    if (!favourites)
        co_return;
    const quint64 generation = m_generation;
    QPointer<AssetControlWorkspace> self(this);
    const bool saved = co_await favourites->toggle(asset.id, asset.clientId);
    // Success needs nothing here. A failure is announced if the workspace is still active in the
    // same generation.
    if (!self || !isActive() || m_generation != generation || saved || !favourites)
        co_return;
    if (const std::optional<AssetControlException>& failure = favourites->lastFailure())
        emit notice(failure->message());
}

} // namespace vantorel
