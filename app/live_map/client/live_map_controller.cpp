/*
 * Keeps the set of map assets current for one scope at a time: a fixed selection, a focused asset,
 * a searched client, all clients, or a live client fed by a socket. A load reads the bootstrap and
 * then the assets, replaces the set, and either opens the socket or arms a timer for the next
 * poll. Stream messages are merged by place, the asset's position in m_assets, and simple ones are
 * deferred until a reader asks for the record. Changes to the set raise m_revision, by which the
 * cached list, the snapshot and the change histories are matched. Work that waits carries a
 * generation token, and a step that resumes with an outdated one stops without changing state.
 */
#include "live_map/client/live_map_controller.h"

#include "core/clock.h"
#include "core/freed_memory.h"
#include "core/validation.h"
#include "live_map/client/asset_values.h"
#include "core/release_off_thread.h"

#include <QRegularExpression>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace vantorel {

namespace {

// Ids asked for in one fetchFavourites() call when a superuser loads a selection: 25,000 ids make
// three calls of 10,000, 10,000 and 5,000, one after another.
constexpr int selectionChunk = 10000;
// Assets read side by side when the account is not a superuser, with one request per asset: 20 ids
// go out as 8, 8 and 4, the next batch starting once the last has been awaited.
constexpr int selectionBatch = 8;
constexpr int beaconPageSize = 100;

// Rethrows the error to learn its type, as an exception_ptr cannot be inspected directly. The
// pointer must hold an exception: rethrowing a null one is undefined.
bool isFormatError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapFormatError&) {
        return true;
    } catch (const JsonDecodeError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Gives back a copy of the failure, so it outlives the handler; details a derived class might add
// are cut off by that copy. Needs a non-null pointer, as isFormatError() does.
std::optional<LiveMapException> asLiveMapException(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException& failure) {
        return failure;
    } catch (...) {
        return std::nullopt;
    }
}

/// A 401 in a polling scope means the session is gone even when the failure does not say so.
std::exception_ptr signInOn401(std::exception_ptr error)
{
    const std::optional<LiveMapException> failure = asLiveMapException(error);
    if (failure && failure->statusCode() == 401 && !failure->needsSignIn())
        return std::make_exception_ptr(failure->withSignIn());
    return error;
}

// Sets `next` once this socket is closed and the stop before it is done, so waiting for the latest
// stop covers the earlier ones too. The arguments are taken by value because stopConnection() does
// not await this task, whose frame must own what it uses after a suspension.
QCoro::Task<> closeAndChain(OneShot<> previous, std::unique_ptr<LiveMapSocket> socket, OneShot<> next)
{
    auto closing = closeAndRelease(std::move(socket));
    co_await closing;
    co_await previous;
    next.set();
}

/// How the steps of a load failed (a task cannot carry a bare exception_ptr).
struct StepsFailure
{
    // Null when the steps ended without throwing.
    std::exception_ptr error;
};

/// Runs the steps of a load and hands back how they failed, or nothing.
QCoro::Task<StepsFailure> failureOf(QCoro::Task<> steps)
{
    try {
        co_await steps;
    } catch (...) {
        co_return StepsFailure{std::current_exception()};
    }
    co_return StepsFailure{};
}

// Doubles the wait with each failed attempt up to a ceiling: attempts 0, 1, 2, 3, 4 give 1, 2, 4,
// 8, 16 seconds, and 5 or more give 32. The cap also keeps the shift in range; the attempt must
// not be negative.
std::chrono::milliseconds reconnectDelay(int attempt)
{
    return std::chrono::seconds(1LL << std::min(attempt, 5));
}

} // namespace

LiveMapController::LiveMapController(LiveMapControllerClient& client, std::optional<QStringList> assetIds,
                                     std::optional<MapFavouriteRef> focusedAsset, Clock* clock, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_clock(clock ? clock : &Clock::system())
    , m_focusedAsset(std::move(focusedAsset))
    , m_assetIds(std::move(assetIds))
    , m_reconnectTimer(m_clock->createTimer(this))
    , m_staleTimer(m_clock->createTimer(this))
    , m_liveNotifyTimer(m_clock->createTimer(this))
{
    // Nothing has been stopped yet. Without this the first load would wait in waitForStop() for a
    // close that nobody started.
    m_pendingStop.set();
    // The reconnect and notify timers fire once per start, while the stale timer is left repeating
    // for the sweep.
    m_reconnectTimer->setSingleShot(true);
    m_liveNotifyTimer->setSingleShot(true);
    connect(m_liveNotifyTimer, &Timer::timeout, this, &LiveMapController::liveWindowEnded);
    connect(m_staleTimer, &Timer::timeout, this, &LiveMapController::sweep);
    if (m_focusedAsset)
        m_client.setMapClientScope(m_focusedAsset->clientId());
}

LiveMapController::~LiveMapController()
{
    dispose();
}

bool LiveMapController::isCurrent(const LiveMapController* controller, const Token& token)
{
    // Static, and the token first: a load resumed after the controller is gone (its client
    // aborted on close) asks here without touching the freed object.
    return token.isCurrent() && controller->m_running && !controller->m_disposed;
}

void LiveMapController::notify()
{
    if (!m_disposed)
        emit changed();
}

qint64 LiveMapController::nowMs() const
{
    return m_clock->nowMs();
}

// Builds the list lazily, once per revision, so a burst of messages between two reads costs one
// update of the list. It is const for its callers but writes the cached list and, through
// settle(), the stored records.
QList<LiveMapAsset> LiveMapController::assets() const
{
    if (m_assetListRevision != m_revision) {
        // Comes first, as settling writes the deferred records and adds their places to
        // m_listStale, which is read below.
        settle();
        if (m_assetList.isDetached() && m_assetList.size() == m_assets.size()) {
            // Nobody holds the last list any more: only the records that changed are written
            // into it, with no fleet-sized copy (whose allocation alone costs more than the merge).
            std::vector<LiveMapAsset> replaced;
            LiveMapAsset* rows = m_assetList.data();
            auto take = [&](qsizetype place) {
                if (rows[place].isSameRecord(m_assets[place]))
                    return;
                LiveMapAsset old = std::exchange(rows[place], m_assets[place]);
                if (old.isOnlyHandle())
                    replaced.push_back(std::move(old));
            };
            if (m_listStaleAll) {
                for (qsizetype place = 0; place < m_assets.size(); ++place)
                    take(place);
            } else {
                for (const qsizetype place : m_listStale)
                    take(place);
            }
            releaseOffThread(std::move(replaced));
        } else {
            // A copy element by element: sharing the set itself would make the next merge copy
            // it. The list of the last revision may hold the only handles of the records merges
            // replaced.
            releaseOffThread(std::exchange(m_assetList, QList<LiveMapAsset>(m_assets.cbegin(), m_assets.cend())));
        }
        // Must run before the stale marks are cleared and the list revision is moved on, as it
        // reads both.
        noteListChanges();
        m_assetListRevision = m_revision;
        m_listStale.clear();
        m_listStaleAll = false;
    }
    return m_assetList;
}

// Records which places differ between the last list and this one. After a full rebuild, or for the
// first list, there is nothing to compare with, so the history starts over at the current revision
// and readers of older lists are sent to a full pass.
void LiveMapController::noteListChanges() const
{
    if (m_listStaleAll || !m_assetListRevision) {
        m_listChanges.clear();
        m_listChangesSize = 0;
        m_listChangesFrom = m_revision;
        return;
    }
    m_listChanges.push_back({m_revision, uniquePlaces({&m_listStale})});
    m_listChangesSize += m_listChanges.back().places.size();
    // Beyond a set's worth a view's own full pass costs no more than reading these.
    while (m_listChanges.size() > 1 && m_listChangesSize > std::size_t(m_assets.size())) {
        // Dropping an entry moves the start of the history to that entry's own revision: with
        // entries at 5, 9 and 12, dropping 5 still serves a reader whose list is from 5, as it
        // needs just 9 and 12. One of revision 4 can no longer be served.
        m_listChangesSize -= m_listChanges.front().places.size();
        m_listChangesFrom = m_listChanges.front().revision;
        m_listChanges.pop_front();
    }
}

// Brings the list up to date first, so the number returned belongs to the list that assets() hands
// out.
qint64 LiveMapController::listRevision() const
{
    assets();
    return m_revision;
}

// Tells a reader of an older list which places to look at again. No value means the history does
// not reach back that far, or the revision is ahead of this one, and the whole list must be gone
// through; an empty vector means nothing changed.
std::optional<std::vector<qsizetype>> LiveMapController::placesChangedSince(qint64 listRevision) const
{
    assets();
    if (!m_listChangesFrom || listRevision < *m_listChangesFrom || listRevision > m_revision)
        return std::nullopt;
    std::vector<const std::vector<qsizetype>*> lists;
    for (const ListChange& change : m_listChanges) {
        if (change.revision > listRevision && !change.places.empty())
            lists.push_back(&change.places);
    }
    // A single entry was already freed of duplicates when noteListChanges() stored it, so the
    // merging pass is skipped.
    if (lists.size() == 1)
        return *lists.front();
    return uniquePlaces(lists);
}

// The same question for values drawn on the map, answered from the stream's own history without
// settling deferred records or building the list. No value again asks the caller for a full pass.
std::optional<std::vector<qsizetype>> LiveMapController::drawnPlacesSince(qint64 listRevision) const
{
    if (listRevision == m_revision)
        return std::vector<qsizetype>();
    if (listRevision > m_revision || m_drawnChanges.empty())
        return std::nullopt;
    // One entry per revision since, each a message of drawn values alone.
    const auto first = std::upper_bound(m_drawnChanges.cbegin(), m_drawnChanges.cend(), listRevision,
                                        [](qint64 revision, const ListChange& change) { return revision < change.revision; });
    // Revisions rise by one, so a complete history has as many entries as revisions passed. At
    // revision 12 a reader from 9 needs 10, 11 and 12; if 11 was a sweep or a replaced set, two
    // entries are found instead of three and the partial answer is withheld.
    if (m_drawnChanges.cend() - first != m_revision - listRevision)
        return std::nullopt;
    std::vector<const std::vector<qsizetype>*> lists;
    for (auto it = first; it != m_drawnChanges.cend(); ++it)
        lists.push_back(&it->places);
    return uniquePlaces(lists);
}

// Joins the lists in order of first appearance, without duplicates: {3, 7} and {7, 9} give 3, 7,
// 9. Places outside the present set are dropped.
std::vector<qsizetype> LiveMapController::uniquePlaces(const std::vector<const std::vector<qsizetype>*>& lists) const
{
    // Marked by a stamp per place rather than sorted: a message writes thousands of places.
    if (m_placeStamps.size() != std::size_t(m_assets.size()))
        m_placeStamps.assign(std::size_t(m_assets.size()), 0);
    // A new stamp value makes the old marks void without clearing them. When the counter wraps to
    // 0 it would meet the value of unmarked places, so the marks are wiped once and counting
    // restarts at 1.
    if (++m_placeStamp == 0) {
        std::fill(m_placeStamps.begin(), m_placeStamps.end(), 0);
        m_placeStamp = 1;
    }
    std::vector<qsizetype> places;
    for (const std::vector<qsizetype>* list : lists) {
        for (const qsizetype place : *list) {
            const std::size_t at = std::size_t(place);
            if (place < 0 || at >= m_placeStamps.size() || m_placeStamps[at] == m_placeStamp)
                continue;
            m_placeStamps[at] = m_placeStamp;
            places.push_back(place);
        }
    }
    return places;
}

// Built from the hot values and ids rather than the records, so taking one does not force deferred
// updates to be merged. The same object is returned until the revision changes.
std::shared_ptr<const FleetSnapshot> LiveMapController::snapshot() const
{
    if (!m_snapshot || m_snapshot->revision() != m_revision)
        m_snapshot = std::make_shared<const FleetSnapshot>(m_revision, m_hotValues.shared(), m_hotIds);
    return m_snapshot;
}

std::optional<LiveMapAsset> LiveMapController::assetById(const QString& assetId) const
{
    const auto it = m_index.constFind(assetId);
    if (it == m_index.cend())
        return std::nullopt;
    // The record may lag behind a deferred update. Settling this one place brings it up to date
    // and leaves the rest of the fleet deferred.
    settleAt(*it);
    return m_assets[*it];
}

// True when the plain live scope has to wait for a choice: the account is a superuser or has more
// than one client, and none is chosen. Before the bootstrap has been read the answer is false, as
// the choices are not known.
bool LiveMapController::needsClientSelection() const
{
    if (m_focusedAsset || m_assetIds || m_searchClientId || m_showingAllClients)
        return false;
    return m_preparedBootstrap && (m_preparedBootstrap->isSuperuser || m_preparedBootstrap->clients.size() > 1)
        && !m_chosenClientId;
}

// Follows the precedence of the scopes: a focused asset answers with its own client even when that
// is empty, then the searched client, then the chosen one.
std::optional<QString> LiveMapController::selectedClientId() const
{
    if (m_focusedAsset)
        return m_focusedAsset->clientId();
    if (m_searchClientId)
        return m_searchClientId;
    return m_chosenClientId;
}

// Finds the name for the selected id among the bootstrap's choices. An id that is not listed
// there, as a searched client's may be, gives no value although selectedClientId() has one.
std::optional<LiveMapClient> LiveMapController::selectedClient() const
{
    const std::optional<QString> id = selectedClientId();
    if (!m_preparedBootstrap || !id)
        return std::nullopt;
    for (const LiveMapClient& client : m_preparedBootstrap->clients) {
        if (client.value == *id)
            return client;
    }
    return std::nullopt;
}

std::optional<QDateTime> LiveMapController::lastUpdated() const
{
    if (!m_lastUpdatedMs)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*m_lastUpdatedMs, Qt::UTC);
}

// ---- life ----------------------------------------------------------------------------------

QCoro::Task<> LiveMapController::start()
{
    // A second start while running is ignored: taking a new token here would abandon the load
    // already under way.
    if (m_disposed || m_running)
        co_return;
    m_running = true;
    ensureStaleSweep();
    auto loaded = load(m_generation.next(), false, std::nullopt);
    co_await loaded;
}

QCoro::Task<> LiveMapController::resume()
{
    auto started = start();
    co_await started;
}

// Stops the work but keeps the assets and the scope, so a later start() loads into a map that
// still shows the old set.
void LiveMapController::pause()
{
    if (m_disposed || !m_running)
        return;
    m_running = false;
    // Outdates the tokens held by loads and socket handlers in flight; they find out at their next
    // isCurrent() check.
    m_generation.next();
    stopConnection();
    cancelStaleSweep();
    m_loading = false;
    m_connected = false;
    m_selectingClient = false;
    notify();
}

// Also starts a paused controller, since m_running is set without asking. The attempt count goes
// back to 0, so a failure of this load is retried after one second rather than after the wait
// reached before.
QCoro::Task<> LiveMapController::refresh()
{
    if (m_disposed)
        co_return;
    m_running = true;
    m_reconnectAttempts = 0;
    const Token token = m_generation.next();
    stopConnection();
    ensureStaleSweep();
    auto loaded = load(token, true, std::nullopt);
    co_await loaded;
}

void LiveMapController::dispose()
{
    if (m_disposed)
        return;
    // Set before the rest, so that notify() stays silent from here on. The destructor calls
    // dispose() as well, so a second call has to be harmless.
    m_disposed = true;
    m_running = false;
    m_showingAllClients = false;
    // The client is held by reference and may be used further, so the all-clients switch is turned
    // back.
    m_client.setAllClients(false);
    m_generation.next();
    stopConnection();
    cancelStaleSweep();
}

// ---- loads ---------------------------------------------------------------------------------

QCoro::Task<> LiveMapController::load(Token token, bool forceBootstrap, std::optional<LiveMapBootstrap> prepared)
{
    if (!isCurrent(this, token))
        co_return;
    // The order decides which scope wins when several are set: selection, focused asset, searched
    // client, all clients, then the live map. Of these the live load alone uses the prepared
    // bootstrap.
    if (m_assetIds) {
        auto loaded = selectionLoad(token, forceBootstrap);
        co_await loaded;
    } else if (m_focusedAsset) {
        auto loaded = focusedLoad(token, forceBootstrap);
        co_await loaded;
    } else if (m_searchClientId) {
        auto loaded = pollingLoad(token, forceBootstrap, true);
        co_await loaded;
    } else if (m_showingAllClients) {
        auto loaded = pollingLoad(token, forceBootstrap, false);
        co_await loaded;
    } else {
        auto loaded = liveLoad(token, forceBootstrap, std::move(prepared));
        co_await loaded;
    }
}

// Uses up the one-time request left by clearFixedScope(). It is cleared before the read starts, so
// a read that fails does not leave the next one forced on its account.
QCoro::Task<LiveMapBootstrap> LiveMapController::bootstrapStep(bool force)
{
    const bool forced = force || m_forceNextBootstrap;
    m_forceNextBootstrap = false;
    auto read = m_client.bootstrap(forced);
    co_return co_await read;
}

QCoro::Task<> LiveMapController::waitForStop()
{
    // Waits on a local copy, because stopConnection() may replace m_pendingStop while this is
    // suspended.
    OneShot<> stopped = m_pendingStop;
    co_await stopped;
}

// Accepts the reply to a client switch when the account is a superuser, the platform reports the
// requested id as selected and the id is among the choices. Otherwise it throws, so assets of
// another client are not loaded under this one's name.
LiveMapBootstrap LiveMapController::confirmedChoice(const LiveMapBootstrap& bootstrap, const QString& clientId) const
{
    if (!bootstrap.isSuperuser || bootstrap.selectedClientId != clientId || !bootstrap.hasClient(clientId))
        throw LiveMapException(live_map_text::clientNotConfirmed.toString());
    return bootstrap;
}

// Runs a load's steps and passes an exception to `failed`, but just while the token is current.
// The error of a load that was paused or replaced is dropped, and the handler, which uses the
// controller, is not called after its end.
QCoro::Task<> LiveMapController::scopeLoad(Token token, QCoro::Task<> steps,
                                           std::function<void(std::exception_ptr)> failed)
{
    auto run = failureOf(std::move(steps));
    const std::exception_ptr failure = (co_await run).error;
    if (failure && isCurrent(this, token))
        failed(failure);
}

// Clears the last error and announces it before waiting, so the view does not keep the old message
// while a socket closes. The result tells whether the load may go on; callers must return on false
// without using the controller further.
QCoro::Task<bool> LiveMapController::beginLoadAfterStop(Token token)
{
    m_needsSignIn = false;
    m_error.reset();
    notify();
    auto stopped = waitForStop();
    co_await stopped;
    co_return isCurrent(this, token);
}

QCoro::Task<> LiveMapController::liveLoad(Token token, bool forceBootstrap, std::optional<LiveMapBootstrap> prepared)
{
    return scopeLoad(token, liveLoadSteps(token, forceBootstrap, std::move(prepared)),
                     [this, token](std::exception_ptr failure) {
                         // A failure while the platform switches clients drops the choice and is
                         // not retried. Other failures keep the present assets on the map and
                         // schedule a reconnect.
                         if (m_selectingClient)
                             clientChoiceFailed(failure);
                         else
                             loadFailed(token, failure, false);
                     });
}

QCoro::Task<> LiveMapController::liveLoadSteps(Token token, bool forceBootstrap,
                                               std::optional<LiveMapBootstrap> prepared)
{
    m_loading = true;
    m_connected = false;
    auto beginning = beginLoadAfterStop(token);
    if (!co_await beginning)
        co_return;
    if (!prepared) {
        // With a client chosen the bootstrap is read afresh, because its selectedClientId is
        // compared with the choice below to decide whether the platform must be switched.
        auto read = bootstrapStep(forceBootstrap || m_chosenClientId.has_value());
        LiveMapBootstrap bootstrap = co_await read;
        if (!isCurrent(this, token))
            co_return;
        m_preparedBootstrap = std::move(bootstrap);
    } else {
        m_preparedBootstrap = *prepared;
    }
    const LiveMapBootstrap bootstrap = *m_preparedBootstrap;
    if (bootstrap.isSuperuser || bootstrap.clients.size() > 1) {
        // Just a superuser's choice counts here. Another account with several clients ends with
        // none requested, so the load stops without assets and without an error, and
        // needsClientSelection() turns true.
        const std::optional<QString> requested = bootstrap.isSuperuser ? m_chosenClientId : std::nullopt;
        if (!requested) {
            m_chosenClientId.reset();
            m_loading = false;
            m_selectingClient = false;
            notify();
            co_return;
        }
        if (!bootstrap.hasClient(*requested)) {
            // The chosen client is no longer offered. The choice is dropped and the set cleared
            // without a reconnect, as a retry would ask for the same missing client.
            clientChoiceFailed(std::make_exception_ptr(LiveMapException(live_map_text::selectedClientGone.toString())));
            co_return;
        }
        if (bootstrap.selectedClientId != requested) {
            // Marks the phase in which an exception counts as a failed choice, as read by the
            // handler in liveLoad(). It is reset once the reply is confirmed, so a failing asset
            // read after that is an ordinary load failure.
            m_selectingClient = true;
            notify();
            auto select = m_client.selectClient(*requested);
            const LiveMapBootstrap selected = co_await select;
            if (!isCurrent(this, token))
                co_return;
            m_preparedBootstrap = confirmedChoice(selected, *requested);
            m_selectingClient = false;
        }
    } else {
        m_chosenClientId.reset();
        m_selectingClient = false;
    }
    notify();
    auto fetch = m_client.fetchAssets();
    const QList<LiveMapAsset> fetched = co_await fetch;
    if (!isCurrent(this, token))
        co_return;
    // The set goes in before the socket opens: replaceSet() publishes the index that startSocket()
    // hands to the socket, and the map can show the assets while the connection is still being
    // made.
    replaceSet(fetched, true);
    m_loading = false;
    notify();
    afterLargeSet();
    auto open = m_client.connectFleet();
    std::unique_ptr<LiveMapSocket> socket = co_await open;
    // This socket was not yet handed to m_socket, so stopConnection() could not have closed it and
    // the outdated load does so itself.
    if (!isCurrent(this, token)) {
        closeAndRelease(std::move(socket));
        co_return;
    }
    startSocket(token, std::move(socket));
    m_reconnectAttempts = 0;
    m_connected = true;
    m_error.reset();
    notify();
}

// Unlike the live load, a failure here empties the set, and a 401 is turned into a sign-in
// request, which also ends the retries.
QCoro::Task<> LiveMapController::pollingLoad(Token token, bool forceBootstrap, bool searchScope)
{
    return scopeLoad(token, pollingLoadSteps(token, forceBootstrap, searchScope),
                     [this, token](std::exception_ptr failure) { loadFailed(token, signInOn401(failure), true); });
}

QCoro::Task<> LiveMapController::pollingLoadSteps(Token token, bool forceBootstrap, bool searchScope)
{
    // A repeated poll leaves the loading state alone while assets are on the map; just an empty
    // map shows it.
    if (m_assets.isEmpty())
        m_loading = true;
    if (searchScope || m_assets.isEmpty() || forceBootstrap)
        m_connected = false;
    auto beginning = beginLoadAfterStop(token);
    if (!co_await beginning)
        co_return;
    LiveMapBootstrap bootstrap;
    QList<LiveMapAsset> fetched;
    // Without a forced read, or with no bootstrap yet, the fleet is read after the bootstrap has
    // arrived and been stored.
    if (!forceBootstrap || !m_preparedBootstrap) {
        auto read = bootstrapStep(forceBootstrap);
        bootstrap = co_await read;
        if (!isCurrent(this, token))
            co_return;
        m_preparedBootstrap = bootstrap;
        if (!searchScope)
            notify();
        auto fetch = m_client.fetchAssets();
        fetched = co_await fetch;
    } else {
        // A forced bootstrap and the fleet read go out together.
        auto read = bootstrapStep(true);
        auto fetch = m_client.fetchAssets();
        bootstrap = co_await read;
        fetched = co_await fetch;
    }
    if (!isCurrent(this, token))
        co_return;
    m_preparedBootstrap = bootstrap;
    if (searchScope) {
        const QString client = *m_searchClientId;
        QList<LiveMapAsset> scoped;
        // Holds the fleet to the searched client. In a search for 42, an asset without a client is
        // stamped with 42, while one that names 43 fails the whole load, so the assets of two
        // clients are not mixed on the map.
        for (const LiveMapAsset& asset : std::as_const(fetched)) {
            const std::optional<QString> assetClient = asset.clientId();
            if (assetClient && *assetClient != client)
                throw LiveMapException(live_map_text::searchClientChanged.toString());
            scoped.append(asset.merge(Json{{"client_id", client.toStdString()}}));
        }
        fetched = scoped;
    }
    replaceSet(fetched, true);
    m_loading = false;
    if (!searchScope)
        m_connected = true;
    m_reconnectAttempts = 0;
    if (!searchScope)
        m_error.reset();
    notify();
    afterLargeSet();
    // The next poll is armed after this one has finished, so a slow reply delays the following
    // poll instead of overlapping it.
    armReload(token, pollInterval);
}

QCoro::Task<> LiveMapController::focusedLoad(Token token, bool forceBootstrap)
{
    return scopeLoad(token, focusedLoadSteps(token, forceBootstrap), [this, token](std::exception_ptr failure) {
        // The client the asset's read chose is dropped with it.
        if (!m_focusedAsset->clientId()) {
            m_chosenClientId.reset();
            m_client.setMapClientScope(std::nullopt);
        }
        loadFailed(token, failure, true);
    });
}

// Common start of the focused and selection loads. It does not wait for a stop, as neither of them
// opens a socket. False means the load is outdated; a failed bootstrap read throws instead.
QCoro::Task<bool> LiveMapController::beginScopeLoad(Token token, bool forceBootstrap)
{
    m_connected = false;
    m_needsSignIn = false;
    m_error.reset();
    notify();
    auto read = bootstrapStep(forceBootstrap);
    LiveMapBootstrap bootstrap = co_await read;
    if (!isCurrent(this, token))
        co_return false;
    m_preparedBootstrap = std::move(bootstrap);
    co_return true;
}

// Sets the state after a successful fixed-scope load. With the attempt count back at 0, the next
// failure is retried after one second.
void LiveMapController::scopeLoaded()
{
    m_loading = false;
    m_connected = true;
    m_reconnectAttempts = 0;
    notify();
}

QCoro::Task<> LiveMapController::focusedLoadSteps(Token token, bool forceBootstrap)
{
    m_loading = true;
    auto begin = beginScopeLoad(token, forceBootstrap);
    if (!co_await begin)
        co_return;
    // A copy, as m_focusedAsset can be reset by clearFocusedAsset() while the read is awaited.
    const MapFavouriteRef ref = *m_focusedAsset;
    auto fetch = m_client.fetchAsset(ref);
    const LiveMapAsset asset = co_await fetch;
    if (!isCurrent(this, token))
        co_return;
    // When the reference names no client, the asset's own client becomes the scope for later
    // requests. The failure handler in focusedLoad() takes it back in the same case.
    if (!ref.clientId()) {
        m_chosenClientId = asset.clientId();
        m_client.setMapClientScope(asset.clientId());
    }
    replaceSet({asset}, true);
    scopeLoaded();
    armReload(token, pollInterval);
}

QCoro::Task<> LiveMapController::selectionLoad(Token token, bool forceBootstrap)
{
    return scopeLoad(token, selectionLoadSteps(token, forceBootstrap), [this, token](std::exception_ptr failure) {
        m_unavailableAssetIds.clear();
        loadFailed(token, failure, true);
    });
}

// Reads the chosen assets into local containers and swaps them in once every id is accounted for,
// so a failure halfway does not leave a partly filled set. Superusers read in large chunks, others
// with one request per asset.
QCoro::Task<> LiveMapController::selectionLoadSteps(Token token, bool forceBootstrap)
{
    const QStringList selection = *m_assetIds;
    if (m_assets.isEmpty() && !selection.isEmpty())
        m_loading = true;
    auto begin = beginScopeLoad(token, forceBootstrap);
    if (!co_await begin)
        co_return;
    const bool superuser = m_preparedBootstrap->isSuperuser;
    const qint64 now = nowMs();
    QList<LiveMapAsset> loaded;
    QHash<QString, qsizetype> loadedIndex;
    QSet<QString> unavailable;
    std::chrono::milliseconds interval = pollInterval;
    const LiveMapFormatError invalidSnapshot(QStringLiteral("Invalid asset selection snapshot."));
    if (superuser) {
        for (qsizetype start = 0; start < selection.size(); start += selectionChunk) {
            const QStringList chunk = selection.mid(start, selectionChunk);
            const QSet<QString> chunkIds(chunk.cbegin(), chunk.cend());
            QList<MapFavouriteRef> refs;
            for (const QString& id : chunk)
                refs.append(MapFavouriteRef(id));
            auto fetch = m_client.fetchFavourites(refs);
            const MapFavouritesSnapshot snapshot = co_await fetch;
            if (!isCurrent(this, token))
                co_return;
            for (const MapFavouriteAsset& entry : snapshot.entries()) {
                const QString& id = entry.asset.assetId();
                // An entry must have been asked for in this chunk, agree with its reference, carry
                // the same client as its asset and not have been loaded before. As loadedIndex
                // spans the chunks, an asset repeated by a later chunk is caught too.
                if (!chunkIds.contains(id) || entry.ref.assetId() != id || entry.ref.clientId()
                    || entry.asset.clientId() != entry.clientId || loadedIndex.contains(id))
                    throw invalidSnapshot;
                demotedInto(loaded, loadedIndex, entry.asset, now);
            }
            for (const MapFavouriteRef& ref : snapshot.unavailable()) {
                if (!chunkIds.contains(ref.assetId()) || ref.clientId())
                    throw LiveMapFormatError(QStringLiteral("Invalid unavailable asset."));
                unavailable.insert(ref.assetId());
            }
            // The longest interval named by the chunks wins, and none of them can bring it below
            // pollInterval.
            interval = std::max<std::chrono::milliseconds>(interval, snapshot.refreshInterval());
        }
    } else {
        for (qsizetype start = 0; start < selection.size(); start += selectionBatch) {
            const QStringList batch = selection.mid(start, selectionBatch);
            std::vector<QCoro::Task<LiveMapAsset>> reads;
            for (const QString& id : batch)
                reads.push_back(m_client.fetchAsset(MapFavouriteRef(id)));
            // The first failure is kept while the rest of the batch is still awaited, and it is
            // thrown afterwards, so no read of the batch is left unawaited.
            std::exception_ptr failure;
            for (std::size_t i = 0; i < reads.size(); ++i) {
                const QString& id = batch[qsizetype(i)];
                try {
                    auto& fetch = reads[i];
                    const LiveMapAsset asset = co_await fetch;
                    if (asset.assetId() != id) {
                        if (!failure)
                            failure = std::make_exception_ptr(invalidSnapshot);
                    } else {
                        demotedInto(loaded, loadedIndex, asset, now);
                    }
                } catch (const LiveMapException& error) {
                    // A 403 or 404 that does not ask for sign-in concerns this asset alone: it is
                    // listed as unavailable and the others still load. Other errors fail the
                    // selection.
                    if ((error.statusCode() == 403 || error.statusCode() == 404) && !error.needsSignIn())
                        unavailable.insert(id);
                    else if (!failure)
                        failure = std::current_exception();
                } catch (...) {
                    if (!failure)
                        failure = std::current_exception();
                }
            }
            if (!isCurrent(this, token))
                co_return;
            if (failure)
                std::rethrow_exception(failure);
        }
    }
    if (!isCurrent(this, token))
        co_return;
    // Loaded and unavailable ids together must be exactly the selection, with no id in both. For
    // a, b and c, loading a and b with c unavailable passes; if c is missing from both, the load
    // fails.
    QSet<QString> accounted = unavailable;
    for (const LiveMapAsset& asset : std::as_const(loaded)) {
        if (unavailable.contains(asset.assetId()))
            throw LiveMapFormatError(QStringLiteral("Incomplete asset selection snapshot."));
        accounted.insert(asset.assetId());
    }
    if (accounted != QSet<QString>(selection.cbegin(), selection.cend()))
        throw LiveMapFormatError(QStringLiteral("Incomplete asset selection snapshot."));
    // The places in m_index, the hot values and the deferred list belong to the new list from here
    // on, so they are rebuilt together, with no suspension in between.
    releaseOffThread(std::exchange(m_assets, std::move(loaded)));
    m_index = loadedIndex;
    rebuildHotValues();
    publishIndex();
    ++m_revision;
    m_lastUpdatedMs = nowMs();
    m_unavailableAssetIds = unavailable;
    scopeLoaded();
    // Checked again because scopeLoaded() notifies the views, and a handler may pause or change
    // the scope. An empty selection has nothing to poll for.
    if (isCurrent(this, token) && !selection.isEmpty())
        armReload(token, interval);
}

// ---- the set -------------------------------------------------------------------------------

void LiveMapController::demotedInto(QList<LiveMapAsset>& target, QHash<QString, qsizetype>& index,
                                    const LiveMapAsset& asset, qint64 now) const
{
    // Adds a record, demoted if stale, under one place per id. A repeated id overwrites its
    // earlier place: a, b, a gives two records, with the later a at place 0 and b at place 1.
    const LiveMapAsset demoted = asset.demoteStale(now);
    const auto it = index.constFind(asset.assetId());
    if (it != index.cend()) {
        target[*it] = demoted;
        return;
    }
    index.insert(asset.assetId(), target.size());
    target.append(demoted);
}

// Swaps in a whole new set. Records and index are built aside first, then the values derived from
// them are rebuilt and the index is published, and the revision moves last so that readers see one
// change.
void LiveMapController::replaceSet(QList<LiveMapAsset> assets, bool stamp)
{
    const qint64 now = nowMs();
    QList<LiveMapAsset> list;
    QHash<QString, qsizetype> index;
    list.reserve(assets.size());
    index.reserve(assets.size());
    for (const LiveMapAsset& asset : std::as_const(assets))
        demotedInto(list, index, asset, now);
    // A fleet's worth of records is let go at once here: not on the UI thread either.
    releaseOffThread(std::exchange(m_assets, std::move(list)));
    m_index = std::move(index);
    rebuildHotValues();
    publishIndex();
    ++m_revision;
    if (stamp)
        m_lastUpdatedMs = now;
}

void LiveMapController::afterLargeSet()
{
    // The views have built from the set: what the old one and their first builds let go of is
    // handed back, after the old set's release queued before it. Once more a little later, as
    // the views let go of the old set's records off the UI thread too, on threads of their own.
    constexpr qsizetype large = 5000;
    if (m_assets.size() < large)
        return;
    QThreadPool::globalInstance()->start(returnFreedMemory);
    // The controller is the timer's context, so the call is dropped if the controller is destroyed
    // within the three seconds.
    QTimer::singleShot(std::chrono::seconds(3), this, [] { QThreadPool::globalInstance()->start(returnFreedMemory); });
}

// Empties the set by the same steps as replaceSet() but leaves the time of the last update as it
// was.
void LiveMapController::clearSet()
{
    releaseOffThread(std::exchange(m_assets, {}));
    m_index.clear();
    rebuildHotValues();
    publishIndex();
    ++m_revision;
}

void LiveMapController::settle() const
{
    if (m_deferred.empty())
        return;
    // Only the records nobody else holds are kept to be freed elsewhere: the list handed out
    // last usually still holds the rest, and a fleet-sized vector would be one more large
    // allocation.
    std::vector<LiveMapAsset> replaced;
    for (const Deferred& deferred : m_deferred) {
        // A negative place marks an entry already settled on its own, by assetById() for one; its
        // record is up to date.
        if (deferred.place >= 0)
            settleAt(deferred.place, &replaced);
    }
    m_deferred.clear();
    m_deferredSettled = 0;
    releaseOffThread(std::move(replaced));
}

// Removes settled entries from the deferred list once they number at least 1,024 and half of it.
// Of 3,000 entries, 1,200 settled ones are left alone, while 1,600 are removed and 1,400 remain. A
// full pass ignores the limits. Pointers into the list do not survive this.
void LiveMapController::compactDeferred(bool full)
{
    if (!full && (m_deferredSettled < 1024 || m_deferredSettled < m_deferred.size() / 2))
        return;
    std::erase_if(m_deferred, [](const Deferred& deferred) { return deferred.place < 0; });
    // The entries that remain have moved, so the link from each place to its entry is written
    // anew.
    for (std::size_t at = 0; at < m_deferred.size(); ++at)
        m_deferredAt[std::size_t(m_deferred[at].place)] = std::int32_t(at);
    m_deferredSettled = 0;
}

// Merges the deferred update of one place into its record; a place without one is left alone. The
// hot values and the revision took the update in when it was deferred, so neither changes here.
// Replaced records go to `replaced` if given, which lets a caller release many at once.
void LiveMapController::settleAt(qsizetype place, std::vector<LiveMapAsset>* replaced) const
{
    if (std::size_t(place) >= m_deferredAt.size() || m_deferredAt[std::size_t(place)] < 0)
        return;
    Deferred& deferred = m_deferred[std::size_t(m_deferredAt[std::size_t(place)])];
    m_deferredAt[std::size_t(place)] = -1;
    deferred.place = -1;
    ++m_deferredSettled;
    LiveMapAsset& stored = m_assets[place];
    // Staleness is judged at the time the update arrived, not at the time of settling, so the
    // result does not depend on when somebody reads the record.
    LiveMapAsset merged = stored.mergeLiveUpdate(deferred.update).demoteStale(deferred.nowMs);
    LiveMapAsset old = std::exchange(stored, std::move(merged));
    m_mergeFacts[std::size_t(place)].record = stored.mergeFacts();
    listStaleAt(place);
    // Where somebody else still holds the old record, dropping this handle frees nothing and can
    // happen right here.
    if (!old.isOnlyHandle())
        return;
    if (replaced)
        replaced->push_back(std::move(old));
    else
        releaseOffThread(std::vector<LiveMapAsset>{std::move(old)});
}

// Notes a place to be rewritten in the next list. Duplicates are allowed; once the notes number as
// many as the assets, they are replaced by a mark for the whole list, which bounds their memory.
void LiveMapController::listStaleAt(qsizetype place) const
{
    if (m_listStaleAll)
        return;
    if (m_listStale.size() >= std::size_t(m_assets.size())) {
        m_listStale.clear();
        m_listStaleAll = true;
        return;
    }
    m_listStale.push_back(place);
}

// Rebuilds what is derived from the records, place by place. Deferred updates are thrown away
// here, so a caller that edits the existing records must call settle() first or lose them.
void LiveMapController::rebuildHotValues()
{
    // The set was replaced or every record rewritten: what was deferred went with it or was
    // settled before.
    m_listStale.clear();
    m_listStale.reserve(std::size_t(m_assets.size()));
    m_listStaleAll = true;
    m_deferred.clear();
    m_deferredSettled = 0;
    // A place has one entry at most, and settled ones wait for compactDeferred(), which a full
    // list calls at once: room for a quarter more, so that the list never moves while a stream
    // fills it and a full one is rare.
    const std::size_t room = m_deferred.capacity();
    // For 100,000 assets this is 100,000 + 25,000 + 1,024 = 126,024 entries.
    m_deferred.reserve(std::size_t(m_assets.size()) + std::size_t(m_assets.size()) / 4 + 1024);
    if (m_deferred.capacity() != room) {
        // Its pages are taken here, with the set: else every merge that reaches fresh ones
        // takes them (a hundred a message at 100,000 assets).
        m_deferred.resize(m_deferred.capacity());
        m_deferred.clear();
    }
    m_deferredAt.assign(std::size_t(m_assets.size()), -1);
    std::vector<AssetHotValues> values;
    auto ids = std::make_shared<QStringList>();
    values.reserve(std::size_t(m_assets.size()));
    ids->reserve(m_assets.size());
    m_mergeFacts.clear();
    m_mergeFacts.reserve(std::size_t(m_assets.size()));
    for (const LiveMapAsset& asset : std::as_const(m_assets)) {
        values.push_back(AssetHotValues::of(asset));
        ids->append(asset.assetId());
        m_mergeFacts.push_back({asset.mergeFacts(), {}});
    }
    // A new id list replaces the old one instead of changing it, so a snapshot that holds the old
    // list keeps the ids that match its places.
    m_hotValues.reset(std::move(values));
    m_hotIds = std::move(ids);
}

// Brings the derived values in line after a record was rewritten. The place must have no deferred
// update left, or its newer values would be overwritten with those of the older record.
void LiveMapController::storeHotValues(qsizetype place)
{
    m_hotValues.set(std::size_t(place), AssetHotValues::of(m_assets[place]));
    m_mergeFacts[std::size_t(place)].record = m_assets[place].mergeFacts();
}

// Must follow a change of m_index. The new revision lets mergeMessage() tell whether the places in
// a message were looked up in the present index, and a running socket is given the new index at
// once.
void LiveMapController::publishIndex()
{
    // Shares m_index's table, which is only ever replaced, never changed in place.
    auto index = std::make_shared<LiveFleetIndex>();
    index->places = m_index;
    index->revision = ++m_indexRevision;
    m_fleetIndex = std::move(index);
    if (m_socket)
        m_socket->setFleetIndex(m_fleetIndex);
}

// The error is recorded before the reconnect is planned, because scheduleReconnect() makes no
// attempt when the error asks for sign-in.
void LiveMapController::loadFailed(Token token, std::exception_ptr error, bool emptySet)
{
    if (emptySet)
        clearSet();
    m_loading = false;
    if (emptySet)
        m_connected = false;
    recordError(error);
    notify();
    scheduleReconnect(token);
}

// Returns to the state without a chosen client and plans no reconnect, so the error stays until
// another choice or load is made.
void LiveMapController::clientChoiceFailed(std::exception_ptr error)
{
    m_chosenClientId.reset();
    m_selectingClient = false;
    clearSet();
    m_loading = false;
    m_connected = false;
    recordError(error);
    notify();
}

// Picks the message to show: the platform's own for a LiveMapException, a general one for
// unreadable data, and a third for the rest. An error that needs sign-in also wipes the account's
// state, including the client's scope, but leaves a focused asset or fixed selection in place.
void LiveMapController::recordError(std::exception_ptr error)
{
    const std::optional<LiveMapException> failure = asLiveMapException(error);
    if (failure)
        m_error = failure->message();
    else if (isFormatError(error))
        m_error = live_map_text::unexpectedLiveUpdate.toString();
    else
        m_error = live_map_text::couldNotConnectLiveMap.toString();
    m_needsSignIn = failure && failure->needsSignIn();
    if (m_needsSignIn) {
        // The account is gone: nothing of it stays on the map.
        clearSet();
        m_preparedBootstrap.reset();
        m_showingAllClients = false;
        m_chosenClientId.reset();
        m_searchClientId.reset();
        m_client.setMapClientScope(std::nullopt);
        m_client.setAllClients(false);
        m_selectingClient = false;
    }
}

bool LiveMapController::hasSightings() const
{
    return std::any_of(m_assets.cbegin(), m_assets.cend(),
                       [](const LiveMapAsset& asset) { return !asset.bluetoothBeacons().isEmpty(); });
}

// ---- the stream ----------------------------------------------------------------------------

void LiveMapController::startSocket(Token token, std::unique_ptr<LiveMapSocket> socket)
{
    m_socket = std::move(socket);
    LiveMapSocket* live = m_socket.get();
    live->setFrames(LiveMapSocket::Frames::fleet);
    live->setFleetIndex(m_fleetIndex);
    // The handlers carry the token of the load that opened the socket, so what arrives after a
    // pause or scope change is ignored.
    connect(live, &LiveMapSocket::fleetMessageReceived, this,
            [this, token](const LiveFleetMessage& message) { mergeMessage(message, token); });
    connect(live, &LiveMapSocket::messageError, this,
            [this, token](const QString& error) { connectionLost(token, error); });
    connect(live, &LiveMapSocket::ended, this, [this, token] { connectionLost(token, std::nullopt); });
    if (live->isEnded())
        connectionLost(token, std::nullopt);
}

// Applies one message to the set. Where hotValuesAfter() can give the new values from the stored
// facts alone, the update is deferred and just the drawn values change; otherwise the record is
// merged at once. The revision rises once per message, and not at all when no entry matched a
// known asset.
void LiveMapController::mergeMessage(const LiveFleetMessage& message, Token token)
{
    if (!isCurrent(this, token))
        return;
    const qint64 now = nowMs();
    // A message read against the current index comes with its places found.
    const bool placed = m_fleetIndex && message.indexRevision() == m_fleetIndex->revision;
    const std::vector<LiveFleetMessage::Entry>& entries = message.entries();
    // A message read against an older index has places that may belong to other assets now, so its
    // entries are looked up by id. An unknown asset gives -1 and is skipped.
    auto placeOf = [&](const LiveFleetMessage::Entry& entry) {
        if (placed)
            return entry.place;
        const auto it = m_index.constFind(entry.assetId());
        return it == m_index.cend() ? qsizetype(-1) : *it;
    };
    // The places the updates write lie all over memory: each is asked for some entries ahead,
    // so that their loads overlap instead of waiting one after another; the deferred entry,
    // found through its place, half as far ahead. (What is read of the updates themselves lies
    // in the entries, in order.)
    constexpr std::size_t ahead = 6;
    auto prefetch = [&](std::size_t i) {
        if (!placed || i >= entries.size())
            return;
        const LiveFleetMessage::Entry& entry = entries[i];
        if (entry.place >= 0 && entry.place < m_assets.size()) {
            __builtin_prefetch(&m_mergeFacts[std::size_t(entry.place)]);
            __builtin_prefetch(&m_deferredAt[std::size_t(entry.place)]);
            m_hotValues.prefetch(std::size_t(entry.place));
        }
    };
    auto prefetchDeferred = [&](std::size_t i) {
        if (!placed || i >= entries.size())
            return;
        const qsizetype place = entries[i].place;
        if (place >= 0 && place < m_assets.size() && m_deferredAt[std::size_t(place)] >= 0)
            __builtin_prefetch(&m_deferred[std::size_t(m_deferredAt[std::size_t(place)])]);
    };
    for (std::size_t i = 0; i < ahead; ++i)
        prefetch(i);
    for (std::size_t i = 0; i < ahead / 2; ++i)
        prefetchDeferred(i);
    std::vector<LiveMapAsset> replaced;
    // A deferred update overtaken by a newer one may hold its fix's last handle: let go of with
    // the replaced records, off this thread.
    std::vector<LiveMapUpdate> overtaken;
    bool changed = false;
    bool drawnOnly = true;
    std::vector<qsizetype> drawn;
    drawn.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        prefetch(i + ahead);
        prefetchDeferred(i + ahead / 2);
        const LiveFleetMessage::Entry& entry = entries[i];
        const qsizetype place = placeOf(entry);
        if (place < 0)
            continue;
        // A reference into m_deferredAt stays valid through compactDeferred(), which rewrites the
        // elements but does not resize the vector.
        std::int32_t& deferredAt = m_deferredAt[std::size_t(place)];
        Deferred* earlier = deferredAt >= 0 ? &m_deferred[std::size_t(deferredAt)] : nullptr;
        PlaceFacts& facts = m_mergeFacts[std::size_t(place)];
        if (const std::optional<AssetHotValues> hot = LiveMapAsset::hotValuesAfter(
                facts.record, entry.facts, entry.drawn, now, earlier ? &facts.deferred : nullptr)) {
            facts.deferred = entry.facts;
            if (earlier) {
                // The newer update takes over the entry, so a place has one at most: three
                // deferrable updates in a row for one asset cost a single merge when it is
                // settled.
                overtaken.push_back(std::exchange(earlier->update, entry.keptUpdate()));
                earlier->nowMs = now;
            } else {
                // Nothing here points into the list while it is compacted: this place has no entry.
                if (m_deferred.size() == m_deferred.capacity())
                    compactDeferred(true);
                deferredAt = std::int32_t(m_deferred.size());
                m_deferred.push_back({place, entry.keptUpdate(), now});
            }
            m_hotValues.set(std::size_t(place), *hot);
            drawn.push_back(place);
            changed = true;
            continue;
        }
        // The full way. An earlier deferred update is settled first, so that the two are merged in
        // the order they came, and the hot values are then taken from the finished record.
        drawnOnly = false;
        settleAt(place, &replaced);
        LiveMapAsset& stored = m_assets[place];
        LiveMapAsset merged = stored.mergeLiveUpdate(entry.update).demoteStale(now);
        replaced.push_back(std::exchange(stored, std::move(merged)));
        listStaleAt(place);
        storeHotValues(place);
        changed = true;
    }
    if (!changed)
        return;
    compactDeferred();
    releaseOffThread(std::move(replaced));
    releaseOffThread(std::move(overtaken));
    ++m_revision;
    // The history for drawnPlacesSince() holds messages in which each applied entry was deferred.
    // One full merge ends it, and readers of older revisions must then do a full pass.
    if (drawnOnly) {
        m_drawnChangesSize += drawn.size();
        m_drawnChanges.push_back({m_revision, std::move(drawn)});
        // The newest entry is kept whatever its size; older ones go once the places noted
        // outnumber the assets.
        while (m_drawnChanges.size() > 1 && m_drawnChangesSize > std::size_t(m_assets.size())) {
            m_drawnChangesSize -= m_drawnChanges.front().places.size();
            m_drawnChanges.pop_front();
        }
    } else {
        m_drawnChanges.clear();
        m_drawnChangesSize = 0;
    }
    m_lastUpdatedMs = now;
    scheduleLiveNotification();
}

// Limits how often the stream notifies. The first message is announced at once and opens a window;
// those that come within it are joined into one notification at its end. Messages at 0, 0.2 and
// 0.5 of the interval give notifications at 0 and 1.
void LiveMapController::scheduleLiveNotification()
{
    if (m_liveNotifyTimer->isActive()) {
        m_liveNotifyPending = true;
        return;
    }
    m_liveNotifyPending = false;
    notify();
    m_liveNotifyTimer->start(liveNotifyInterval);
}

// Announces what was held back and opens another window, so a steady stream keeps to one
// notification per interval. A window without news closes, and the next message is announced at
// once.
void LiveMapController::liveWindowEnded()
{
    if (m_running && !m_disposed && m_liveNotifyPending) {
        m_liveNotifyPending = false;
        notify();
        m_liveNotifyTimer->start(liveNotifyInterval);
        return;
    }
    m_liveNotifyPending = false;
}

// Drops the stream and plans a new load, keeping the assets on the map unless the error needs
// sign-in.
void LiveMapController::connectionLost(Token token, std::optional<QString> streamError)
{
    if (!isCurrent(this, token) || m_reconnectTimer->isActive())
        return;
    // The new token makes further signals of the same socket outdated, so an error followed by its
    // end counts as one loss. The reconnect must be planned with this token, as the old one no
    // longer passes.
    const Token next = m_generation.next();
    stopConnection();
    m_connected = false;
    m_loading = false;
    if (streamError)
        recordError(std::make_exception_ptr(LiveMapFormatError(*streamError)));
    else
        m_error = live_map_text::liveLost.toString();
    notify();
    scheduleReconnect(next);
}

// Starts a load with this token after the delay. The earlier connection is removed first;
// otherwise one timeout would also run the load armed before it.
void LiveMapController::armReload(Token token, std::chrono::milliseconds delay)
{
    QObject::disconnect(m_reconnectConnection);
    m_reconnectConnection = connect(m_reconnectTimer, &Timer::timeout, this, [this, token] {
        QObject::disconnect(m_reconnectConnection);
        if (isCurrent(this, token))
            load(token, false, std::nullopt);
    });
    m_reconnectTimer->start(delay);
}

// Does nothing while a reconnect is already waiting, so several failures in a row do not push it
// back. The delay is taken from the count before it is raised, which makes the first retry come
// after one second.
void LiveMapController::scheduleReconnect(Token token)
{
    if (m_disposed || !m_running || !token.isCurrent() || m_needsSignIn || m_reconnectTimer->isActive())
        return;
    const std::chrono::milliseconds delay = reconnectDelay(m_reconnectAttempts);
    ++m_reconnectAttempts;
    armReload(token, delay);
}

void LiveMapController::stopConnection()
{
    m_liveNotifyTimer->stop();
    m_liveNotifyPending = false;
    m_reconnectTimer->stop();
    QObject::disconnect(m_reconnectConnection);
    // Moved out so that m_socket is empty at once, and cut off from the controller so that the
    // closing socket reports nothing back.
    std::unique_ptr<LiveMapSocket> socket = std::move(m_socket);
    if (socket)
        socket->disconnect(this);
    // Links this stop behind the one before. The new m_pendingStop has to be in place before
    // closeAndChain() receives it, and a load that calls waitForStop() after this waits for both
    // closes. This also holds with no socket to close.
    const OneShot<> previous = m_pendingStop;
    m_pendingStop = OneShot<>();
    closeAndChain(previous, std::move(socket), m_pendingStop);
}

// ---- stale sweep and Bluetooth sightings ---------------------------------------------------

void LiveMapController::ensureStaleSweep()
{
    // Restarting a running timer would put off the next sweep, which repeated refreshes could do
    // again and again.
    if (m_staleSweepRunning)
        return;
    m_staleSweepRunning = true;
    m_staleTimer->start(staleSweepInterval);
}

void LiveMapController::cancelStaleSweep()
{
    m_staleSweepRunning = false;
    m_staleTimer->stop();
}

// Demotes the records that have gone stale since the last sweep and then asks for fresh Bluetooth
// sightings. The revision rises when a record was demoted; merely settling a deferred update
// changes nothing the views have not been told.
void LiveMapController::sweep()
{
    if (!m_running || m_disposed)
        return;
    const qint64 now = nowMs();
    bool demoted = false;
    std::vector<LiveMapAsset> settled;
    for (qsizetype place = 0; place < m_assets.size(); ++place) {
        if (m_deferredAt[std::size_t(place)] >= 0) {
            // A deferred update's record is demoted only once its last update is stale.
            const std::optional<qint64>& updated = m_hotValues.at(std::size_t(place)).lastUpdatedMs;
            if (updated && now - *updated < LiveMapAsset::staleAfterMs)
                continue;
            settleAt(place, &settled);
        }
        LiveMapAsset& asset = m_assets[place];
        LiveMapAsset swept = asset.demoteStale(now);
        if (!swept.isSameRecord(asset)) {
            asset = std::move(swept);
            listStaleAt(place);
            storeHotValues(place);
            demoted = true;
        }
    }
    releaseOffThread(std::move(settled));
    if (demoted) {
        ++m_revision;
        notify();
    } else if (hasSightings()) {
        // Relative ages of the sightings move on even when nothing else does.
        notify();
    }
    refreshBeaconSightings(m_generation.current());
}

// Reads the linked beacons page by page and writes them into the records. It runs for the
// connected live map alone, and just when some asset has sightings, a reader or a reader history.
QCoro::Task<> LiveMapController::refreshBeaconSightings(Token token)
{
    const bool plainLive = !m_focusedAsset && !m_assetIds && !m_searchClientId && !m_showingAllClients && m_connected;
    const bool wanted = std::any_of(m_assets.cbegin(), m_assets.cend(), [](const LiveMapAsset& asset) {
        return !asset.bluetoothBeacons().isEmpty() || asset.bluetoothReaderCapable()
            || asset.bluetoothReaderHasHistory();
    });
    // The mark allows one read per generation at a time: a sweep that comes while pages are still
    // being fetched leaves it to finish. A new generation has another token value and is not held
    // up by the old mark.
    if (!plainLive || !wanted || m_tagRefreshGeneration == token.value() || !isCurrent(this, token))
        co_return;
    m_tagRefreshGeneration = token.value();
    const std::optional<QString> client = m_chosenClientId;
    QHash<QString, Json> tools;
    std::exception_ptr failure;
    try {
        static const QRegularExpression digits = validation::wholeStringPattern(QStringLiteral("\\d+"));
        // A chosen client id that is not made of digits ends the read before a request is sent.
        if (client && !digits.match(*client).hasMatch())
            throw LiveMapFormatError(QStringLiteral("Invalid Bluetooth page."));
        qint64 offset = 0;
        for (;;) {
            auto page = m_client.getJson(QStringLiteral("/map-view/beacons/"),
                                         {{QStringLiteral("assignment"), QStringLiteral("linked")},
                                          {QStringLiteral("limit"), QString::number(beaconPageSize)},
                                          {QStringLiteral("offset"), QString::number(offset)}},
                                         client);
            const Json reply = co_await page;
            // A page of an older generation is dropped; its mark no longer blocks anything.
            if (!isCurrent(this, token))
                co_return;
            if (const Json* list = jsonMember(reply, "tools"); list && list->is_array()) {
                for (const Json& tool : *list) {
                    const Json* owner = jsonMember(tool, "asset_id");
                    const QString assetId = owner ? asset_values::text(owner) : QString();
                    // Tools are gathered by asset, and those without an owner or with an owner
                    // outside the set are left out.
                    if (!owner || !m_index.contains(assetId))
                        continue;
                    Json& assetTools = tools[assetId];
                    if (assetTools.is_null())
                        assetTools = Json::array();
                    assetTools.push_back(tool);
                }
            }
            const Json* next = jsonMember(reply, "next_offset");
            if (!next || next->is_null())
                break;
            const std::optional<qint64> nextOffset = isJsonInteger(*next) ? jsonInt64(*next) : std::nullopt;
            // The offset has to grow, or a reply that repeats itself would keep the loop going:
            // after a page at offset 100, a next_offset of 100 is an error, 200 goes on, and a
            // missing or null one ends the read.
            if (!nextOffset || *nextOffset <= offset)
                throw LiveMapFormatError(QStringLiteral("Invalid Bluetooth page."));
            offset = *nextOffset;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isCurrent(this, token))
        co_return;
    m_tagRefreshGeneration.reset();
    if (failure) {
        const std::optional<LiveMapException> error = asLiveMapException(failure);
        // Other failures keep the sightings already shown, and the next sweep tries again now that
        // the mark is cleared. A 401 or 403 removes them.
        if (!error || (error->statusCode() != 401 && error->statusCode() != 403))
            co_return;
        // The sightings can no longer be vouched for.
        settle();
        for (LiveMapAsset& asset : m_assets) {
            if (!asset.bluetoothBeacons().isEmpty())
                asset = asset.merge(Json{{"bluetooth_beacons", Json::array()}});
        }
        rebuildHotValues();
        ++m_revision;
        notify();
        co_return;
    }
    // The records are rewritten directly and rebuildHotValues() throws deferred updates away, so
    // these must be merged first.
    settle();
    for (LiveMapAsset& asset : m_assets) {
        const auto found = tools.constFind(asset.assetId());
        // An asset that had sightings but appears on none of the pages gets an empty list, so old
        // ones do not linger. One that has none and is not listed is left untouched.
        if (found == tools.cend() && asset.bluetoothBeacons().isEmpty())
            continue;
        asset = asset.merge(Json{{"bluetooth_beacons", found == tools.cend() ? Json::array() : *found}});
    }
    rebuildHotValues();
    ++m_revision;
    notify();
}

// ---- scope changes -------------------------------------------------------------------------

LiveMapController::Token LiveMapController::resetForScopeChange()
{
    // Common start of a scope change: it outdates running work, stops the connection and empties
    // the map. The caller sets the new scope afterwards and loads with the returned token, or
    // leaves the token unused when nothing is to be loaded.
    const Token token = m_generation.next();
    stopConnection();
    clearSet();
    m_reconnectAttempts = 0;
    m_connected = false;
    m_needsSignIn = false;
    m_selectingClient = false;
    m_error.reset();
    // A paused controller shows no loading state, because load() returns at once until start() or
    // refresh() is called.
    m_loading = m_running;
    return token;
}

// Announces the emptied map before waiting for the old socket to close. If the scope changes again
// meanwhile, load() finds the token outdated and does nothing.
QCoro::Task<> LiveMapController::reloadAfterStop(Token token, bool forceBootstrap)
{
    notify();
    auto stopped = waitForStop();
    co_await stopped;
    auto loaded = load(token, forceBootstrap, std::nullopt);
    co_await loaded;
}

// Switches to polling the assets of all clients. With a focused asset or a fixed selection it sets
// an error and leaves the scope as it is. The client is told of the new scope before the reload
// sends its first request.
QCoro::Task<> LiveMapController::showAllClients()
{
    if (m_disposed)
        co_return;
    if (m_focusedAsset || m_assetIds) {
        m_error = (m_focusedAsset ? live_map_text::singleAssetAllAssets : live_map_text::selectionAllAssets).toString();
        notify();
        co_return;
    }
    const Token token = resetForScopeChange();
    m_showingAllClients = true;
    m_chosenClientId.reset();
    m_searchClientId.reset();
    m_client.setMapClientScope(std::nullopt);
    m_client.setAllClients(true);
    auto reloaded = reloadAfterStop(token, false);
    co_await reloaded;
}

// Limits the map to one client by id, for accounts that are not superusers and once a bootstrap
// has been read. Other callers get an error and keep their present map.
QCoro::Task<> LiveMapController::showSearchClient(QString clientId)
{
    if (m_disposed)
        co_return;
    if (m_focusedAsset || m_assetIds || !m_preparedBootstrap || m_preparedBootstrap->isSuperuser) {
        m_error = live_map_text::cannotSearchClient.toString();
        notify();
        co_return;
    }
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("[1-9][0-9]{0,9}"));
    // Accepts 1 to 2147483647 without leading zeros: 042 fails the pattern, and 2147483648 matches
    // it but fails the comparison. Ten digits at most fit a 64-bit number, so the conversion
    // cannot overflow.
    if (!pattern.match(clientId).hasMatch() || clientId.toLongLong() >= 2147483648LL) {
        m_error = live_map_text::invalidSearchClient.toString();
        notify();
        co_return;
    }
    const Token token = resetForScopeChange();
    m_showingAllClients = false;
    m_searchClientId = clientId;
    m_client.setAllClients(false);
    m_client.setMapClientScope(clientId);
    auto reloaded = reloadAfterStop(token, true);
    co_await reloaded;
}

// Leaves the search and returns to the live map with a fresh bootstrap; without a search it does
// nothing.
QCoro::Task<> LiveMapController::clearSearchClient()
{
    if (m_disposed || !m_searchClientId)
        co_return;
    const Token token = resetForScopeChange();
    m_showingAllClients = false;
    m_searchClientId.reset();
    m_client.setAllClients(false);
    m_client.setMapClientScope(std::nullopt);
    auto reloaded = reloadAfterStop(token, true);
    co_await reloaded;
}

// Switches a superuser to one of the offered clients. A refusal sets the error and changes nothing
// else.
QCoro::Task<> LiveMapController::selectClient(QString clientId)
{
    if (m_disposed)
        co_return;
    std::optional<QStringView> refusal;
    if (m_focusedAsset)
        refusal = live_map_text::singleAssetChangeClients;
    else if (m_assetIds)
        refusal = live_map_text::selectionChangeClients;
    else if (!m_preparedBootstrap || !m_preparedBootstrap->isSuperuser || !m_preparedBootstrap->hasClient(clientId))
        refusal = live_map_text::chooseAvailableClient;
    if (refusal) {
        m_error = refusal->toString();
        notify();
        co_return;
    }
    const Token token = resetForScopeChange();
    m_showingAllClients = false;
    m_searchClientId.reset();
    m_client.setMapClientScope(std::nullopt);
    m_client.setAllClients(false);
    m_chosenClientId = clientId;
    m_selectingClient = m_running;
    notify();
    auto stopped = waitForStop();
    co_await stopped;
    // While paused, this returns with the choice kept in m_chosenClientId; the next live load
    // compares it with the platform's selection and makes the switch then.
    if (!isCurrent(this, token))
        co_return;
    auto chosen = chooseClient(token, clientId);
    co_await chosen;
}

// Asks the platform to switch and loads the client once the switch is confirmed. The token is
// checked before either result is used, so a late reply or error does not disturb a newer choice.
QCoro::Task<> LiveMapController::chooseClient(Token token, QString clientId)
{
    std::optional<LiveMapBootstrap> confirmed;
    std::exception_ptr failure;
    try {
        auto select = m_client.selectClient(clientId);
        const LiveMapBootstrap selected = co_await select;
        if (isCurrent(this, token))
            confirmed = confirmedChoice(selected, clientId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isCurrent(this, token))
        co_return;
    if (failure) {
        clientChoiceFailed(failure);
        co_return;
    }
    m_preparedBootstrap = confirmed;
    m_selectingClient = false;
    // Passing the confirmed bootstrap on spares a second read and, as its selected client equals
    // the choice, a second switch.
    auto loaded = liveLoad(token, false, confirmed);
    co_await loaded;
}

QCoro::Task<> LiveMapController::clearClientSelection()
{
    if (m_disposed || m_focusedAsset || m_assetIds)
        co_return;
    // An account without a choice of clients has just a search to leave, so that is all that is
    // cleared.
    if (!m_preparedBootstrap || (!m_preparedBootstrap->isSuperuser && m_preparedBootstrap->clients.size() <= 1)) {
        auto cleared = clearSearchClient();
        co_await cleared;
        co_return;
    }
    resetForScopeChange();
    m_showingAllClients = false;
    m_chosenClientId.reset();
    m_searchClientId.reset();
    m_client.setMapClientScope(std::nullopt);
    m_client.setAllClients(false);
    // No load follows, as the map waits for a choice, so the loading state set by
    // resetForScopeChange() is taken back.
    m_loading = false;
    notify();
    auto stopped = waitForStop();
    co_await stopped;
}

QCoro::Task<> LiveMapController::clearFocusedAsset()
{
    if (m_disposed || !m_focusedAsset)
        co_return;
    auto cleared = clearFixedScope();
    co_await cleared;
}

QCoro::Task<> LiveMapController::clearAssetSelection()
{
    if (m_disposed || !m_assetIds)
        co_return;
    auto cleared = clearFixedScope();
    co_await cleared;
}

// Turns a focused or selection map into the plain live map, dropping every scope setting before
// the reload picks its way by them.
QCoro::Task<> LiveMapController::clearFixedScope()
{
    const Token token = resetForScopeChange();
    m_focusedAsset.reset();
    m_assetIds.reset();
    m_unavailableAssetIds.clear();
    m_showingAllClients = false;
    m_chosenClientId.reset();
    m_searchClientId.reset();
    m_client.setMapClientScope(std::nullopt);
    m_client.setAllClients(false);
    // A flag rather than an argument to the reload: if the controller is paused, load() returns
    // before reading, and the request for a fresh bootstrap is still there at the next start.
    m_forceNextBootstrap = true;
    auto reloaded = reloadAfterStop(token, false);
    co_await reloaded;
}

} // namespace vantorel
