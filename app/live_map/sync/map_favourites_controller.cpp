/*
 * Keeps the favourite assets of a set of refs up to date by fetching them repeatedly while active.
 * refresh() takes a generation token, fetches, checks the reply, stores it and arms the next
 * refresh, while a second timer ages the stored entries between fetches. pause(), setRefs() and
 * dispose() end the current generation, so a reply still under way is dropped. Entries are
 * replaced through one method that also drops the cached asset list.
 */
#include "live_map/sync/map_favourites_controller.h"

#include "core/clock.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/map_favourites.h"
#include "live_map/client/live_map_exception.h"

#include <QHash>
#include <QPointer>

namespace vantorel {

namespace {

const QString conflicting = QStringLiteral("The platform returned conflicting favourite asset data.");
const QString couldNotRefresh = QStringLiteral("Could not refresh favourites. Try again.");

} // namespace

MapFavouritesController::MapFavouritesController(Fetch fetch, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_fetch(std::move(fetch))
    , m_clock(clock)
{
    if (!m_fetch)
        throw std::invalid_argument("a favourites controller needs a fetch");
    m_refreshTimer = m_clock.createTimer(this);
    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &Timer::timeout, this, [this] { refresh(); });
    m_staleTimer = m_clock.createTimer(this);
    connect(m_staleTimer, &Timer::timeout, this, &MapFavouritesController::ageEntries);
}

// The fetch holds `api` by reference, so the API must outlive the controller's fetching.
MapFavouritesController::MapFavouritesController(LiveMapApi& api, Clock& clock, QObject* parent)
    : MapFavouritesController(
        [&api](QList<MapFavouriteRef> refs) { return api.fetchFavourites(RequestContext{}, std::move(refs)); }, clock,
        parent)
{ }

MapFavouritesController::~MapFavouritesController()
{
    m_generation.close();
}

QCoro::Task<> MapFavouritesController::start()
{
    // Starting while already active does nothing, not even a new fetch; after a pause it fetches
    // at once.
    if (m_disposed || m_active)
        co_return;
    m_active = true;
    m_staleTimer->start(staleCheckInterval);
    auto fetched = refresh();
    co_await fetched;
}

void MapFavouritesController::pause()
{
    if (m_disposed)
        return;
    // Asked on every change of the map: a pause that changes nothing tells nobody.
    const bool changes = m_active || m_loading;
    m_active = false;
    m_generation.invalidate();
    stopTimers();
    m_loading = false;
    if (changes)
        emit changed();
}

void MapFavouritesController::setRefs(const QList<MapFavouriteRef>& refs)
{
    if (m_disposed)
        return;
    QList<MapFavouriteRef> unique;
    QSet<QString> keys;
    for (const MapFavouriteRef& ref : refs) {
        if (!keys.contains(ref.key())) {
            keys.insert(ref.key());
            unique.append(ref);
        }
    }
    // Sets are compared, so order and duplicates do not count: after [a, b], the list [b, a, a]
    // returns here and the earlier order stays.
    if (keys == m_refKeys)
        return;
    m_refs = std::move(unique);
    m_refKeys = keys;
    // A reply for the old refs must not land: an entry whose ref was dropped would fail
    // checkSnapshot() as conflicting.
    m_generation.invalidate();
    // Entries whose refs remain are kept, so they can still be shown while the new list is being
    // fetched.
    QList<MapFavouriteAsset> kept;
    for (const MapFavouriteAsset& entry : std::as_const(m_entries)) {
        if (m_refKeys.contains(entry.ref.key()))
            kept.append(entry);
    }
    replaceEntries(std::move(kept));
    QList<MapFavouriteRef> stillUnavailable;
    for (const MapFavouriteRef& ref : std::as_const(m_unavailable)) {
        if (m_refKeys.contains(ref.key()))
            stillUnavailable.append(ref);
    }
    m_unavailable = std::move(stillUnavailable);
    // refresh() emits changed() itself, so only the inactive case has to do it here.
    if (m_active)
        refresh();
    else
        emit changed();
}

// Throws for an entry whose ref is not held, and for one asset under two clients: asset X with
// client A and then client B is refused, while X twice with client A passes.
void MapFavouritesController::checkSnapshot(const MapFavouritesSnapshot& snapshot) const
{
    QHash<QString, std::optional<QString>> clientOfAsset;
    for (const MapFavouriteAsset& entry : snapshot.entries()) {
        if (!m_refKeys.contains(entry.ref.key()))
            throw LiveMapException(conflicting);
        const QString& assetId = entry.asset.assetId();
        if (const auto earlier = clientOfAsset.constFind(assetId);
            earlier != clientOfAsset.cend() && *earlier != entry.clientId)
            throw LiveMapException(conflicting);
        clientOfAsset.insert(assetId, entry.clientId);
    }
}

QCoro::Task<> MapFavouritesController::refresh()
{
    if (m_disposed || !m_active)
        co_return;
    m_refreshTimer->stop();
    const Generation::Token token = m_generation.next();
    m_loading = !m_refs.isEmpty();
    m_error.reset();
    m_signInRequired = false;
    emit changed();

    // The controller may be destroyed during the fetch, so this pointer is tested before any
    // member is read again.
    QPointer<MapFavouritesController> self(this);
    std::optional<MapFavouritesSnapshot> snapshot;
    std::optional<LiveMapException> platformFailure;
    bool otherFailure = false;
    // Failures are only noted here; they reach the controller's state after the test below has
    // shown that this refresh still counts.
    try {
        if (m_refs.isEmpty()) {
            snapshot = MapFavouritesSnapshot();
        } else {
            auto fetching = m_fetch(m_refs);
            snapshot = co_await fetching;
        }
    } catch (const LiveMapException& error) {
        platformFailure = error;
    } catch (...) {
        otherFailure = true;
    }
    if (!self || !token.isCurrent() || m_disposed || !m_active)
        co_return;

    // A conflicting snapshot is refused as a whole and then handled like a failure reported by the
    // platform.
    if (snapshot) {
        try {
            checkSnapshot(*snapshot);
        } catch (const LiveMapException& error) {
            platformFailure = error;
            snapshot.reset();
        }
    }
    if (snapshot) {
        // One moment serves the whole batch, so all entries are aged against the same time.
        const qint64 now = m_clock.nowMs();
        QList<MapFavouriteAsset> fetched;
        for (const MapFavouriteAsset& entry : snapshot->entries())
            fetched.append({entry.ref, entry.asset.demoteStale(now), entry.clientId, entry.clientName});
        replaceEntries(std::move(fetched));
        m_unavailable = snapshot->unavailable();
        m_refreshInterval = snapshot->refreshInterval();
        m_updatedAt = m_clock.now();
    } else if (platformFailure) {
        m_error = platformFailure->message();
        m_signInRequired = platformFailure->needsSignIn();
        const std::optional<int> status = platformFailure->statusCode();
        // When a sign-in is needed, or on 403 or 404, the stored favourites are cleared. Another
        // status, such as 500, sets the error and leaves the last entries in place.
        if (m_signInRequired || status == 403 || status == 404) {
            replaceEntries({});
            m_unavailable.clear();
        }
    } else if (otherFailure) {
        m_error = couldNotRefresh;
    }

    m_loading = false;
    emit changed();
    // A listener of changed() may have deleted the controller or begun a newer refresh, so both
    // are tested again. No retry is armed while a sign-in is needed or there is nothing to fetch.
    if (!self || !token.isCurrent() || m_signInRequired || m_refs.isEmpty())
        co_return;
    // Other failures get here too and are retried after the interval last stored in
    // m_refreshInterval.
    m_refreshTimer->start(m_refreshInterval);
}

void MapFavouritesController::dispose()
{
    if (m_disposed)
        return;
    // Unlike a pause this is final: start(), setRefs() and refresh() return early from now on,
    // while the stored entries stay readable.
    m_disposed = true;
    m_active = false;
    m_generation.close();
    stopTimers();
    // Listeners are let go: nothing is reported after this.
    disconnect(this, &MapFavouritesController::changed, nullptr, nullptr);
}

void MapFavouritesController::ageEntries()
{
    if (!m_active || m_disposed)
        return;
    const qint64 now = m_clock.nowMs();
    QList<MapFavouriteAsset> aged;
    for (const MapFavouriteAsset& entry : std::as_const(m_entries))
        aged.append({entry.ref, entry.asset.demoteStale(now), entry.clientId, entry.clientName});
    replaceEntries(std::move(aged));
    emit changed();
}

// Changes of m_entries must go through here, or assets() would go on returning a list built from
// the old entries.
void MapFavouritesController::replaceEntries(QList<MapFavouriteAsset> entries)
{
    m_entries = std::move(entries);
    m_assets.reset();
}

void MapFavouritesController::stopTimers()
{
    m_refreshTimer->stop();
    m_staleTimer->stop();
}

// Built on first use after a change, with one item per asset id: the first entry sets the place
// and the last one the data, so X1, Y, X2 gives X2, Y. The returned reference holds only until the
// entries are next replaced.
const QList<LiveMapAsset>& MapFavouritesController::assets() const
{
    if (!m_assets) {
        QList<LiveMapAsset> assets;
        QHash<QString, qsizetype> place;
        for (const MapFavouriteAsset& entry : m_entries) {
            const QString& id = entry.asset.assetId();
            if (const auto found = place.constFind(id); found != place.cend()) {
                assets[*found] = entry.asset;
            } else {
                place.insert(id, assets.size());
                assets.append(entry.asset);
            }
        }
        m_assets = std::move(assets);
    }
    return *m_assets;
}

// Searches in entry order, so when two refs lead to the same asset the earlier entry answers.
std::optional<MapFavouriteAsset> MapFavouritesController::entryForAsset(const QString& assetId) const
{
    for (const MapFavouriteAsset& entry : m_entries) {
        if (entry.asset.assetId() == assetId)
            return entry;
    }
    return std::nullopt;
}

std::optional<LiveMapAsset> MapFavouritesController::assetById(const QString& assetId) const
{
    if (const std::optional<MapFavouriteAsset> entry = entryForAsset(assetId))
        return entry->asset;
    return std::nullopt;
}

} // namespace vantorel
