/*
 * Keeps the map's assets up to date and emits changed() when there is something new to show.
 * load() picks one of five scopes: a fixed selection, one focused asset, a search client, all
 * clients, or the plain live scope; the first four poll, the last reads once and then follows a
 * socket. Each load carries a token of generation_, and pausing, refreshing, disposing, losing the
 * stream or changing scope moves the generation on, so that work still suspended stops at its next
 * isCurrent() check. A scope change runs in a fixed order: new generation, stop the connection,
 * empty the set, set the new scope, wait for the old socket to close, load. assets_, index_ and
 * revision_ belong together and change together.
 */
#include "live_map/live_map_controller.h"

#include "core/clock.h"
#include "live_map/asset_values.h"
#include "live_map/completion.h"

#include <QRegularExpression>

#include <algorithm>

namespace vantorel {

namespace {

// The largest number of ids in one favourites request of a superuser's selection.
constexpr int selectionChunk = 10000;
// How many single-asset reads of a selection are under way at once for other users.
constexpr int selectionBatch = 8;
constexpr int beaconPageSize = 100;

// An exception_ptr cannot be inspected, only rethrown, so the type is found by catching it. The
// pointer must not be null, which std::rethrow_exception does not allow.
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

// Gives back a copy, so that the caller can read the status and message after the handler has
// ended. Failures of another type give nullopt. As above, the pointer must not be null.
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
    // A 401 that does not ask for sign-in is replaced by one that does; a 401 that already asks,
    // another status or another exception type comes back unchanged. The flag matters because
    // recordError() then drops the account's state and scheduleReconnect() stops retrying.
    const std::optional<LiveMapException> failure = asLiveMapException(error);
    if (failure && failure->statusCode() == 401 && !failure->needsSignIn())
        return std::make_exception_ptr(failure->withSignIn());
    return error;
}

// Completes next when this socket has closed and the stop before it has completed too. With two
// stops in quick succession, a waiter on the second therefore waits for both sockets. It works on
// its own parameters and uses no controller members, so it can run on without being awaited. The
// socket is null when there was nothing to close.
QCoro::Task<> closeAndChain(std::shared_ptr<Completion> previous, std::unique_ptr<LiveMapSocket> socket,
                            std::shared_ptr<Completion> next)
{
    auto closing = closeAndRelease(std::move(socket));
    co_await closing;
    auto earlier = Completion::wait(previous);
    co_await earlier;
    next->complete();
}

/// How the steps of a load failed (a task cannot carry a bare exception_ptr).
struct StepsFailure
{
    // Null when the steps ran to their end or returned early on a stale token.
    std::exception_ptr error;
};

/// Runs the steps of a load and hands back how they failed, or nothing.
QCoro::Task<StepsFailure> failureOf(QCoro::Task<> steps)
{
    // Turning the exception into a value lets the load wrappers check the token first and drop a
    // failure that belongs to a superseded load.
    try {
        co_await steps;
    } catch (...) {
        co_return StepsFailure{std::current_exception()};
    }
    co_return StepsFailure{};
}

// Doubles from one second and stays at 32: attempt 0 waits 1 s, attempt 3 waits 8 s, and attempts
// 5 and 9 both wait 32 s. The cap also keeps the shift in range however often a reconnect fails.
std::chrono::milliseconds reconnectDelay(int attempt)
{
    return std::chrono::seconds(1LL << std::min(attempt, 5));
}

} // namespace

// Only wires things up; nothing is read until start() or refresh(). If both a selection and a
// focused asset are given, load() goes by the selection.
LiveMapController::LiveMapController(LiveMapControllerClient& client, std::optional<QStringList> assetIds,
                                     std::optional<MapFavouriteRef> focusedAsset, Clock* clock, QObject* parent)
    : QObject(parent)
    , client_(client)
    , clock_(clock ? clock : &Clock::system())
    , focusedAsset_(std::move(focusedAsset))
    , assetIds_(std::move(assetIds))
    , reconnectTimer_(clock_->createTimer(this))
    , staleTimer_(clock_->createTimer(this))
    , liveNotifyTimer_(clock_->createTimer(this))
    , pendingStop_(std::make_shared<Completion>())
{
    // No socket has been open yet, so the first waitForStop() has to find a completed stop or it
    // would wait for ever.
    pendingStop_->complete();
    reconnectTimer_->setSingleShot(true);
    liveNotifyTimer_->setSingleShot(true);
    connect(liveNotifyTimer_, &Timer::timeout, this, &LiveMapController::liveWindowEnded);
    connect(staleTimer_, &Timer::timeout, this, &LiveMapController::sweep);
    if (focusedAsset_)
        client_.setMapClientScope(focusedAsset_->clientId());
}

// Moves the generation on through dispose(), so loads that are still suspended hold a stale token
// from here on.
LiveMapController::~LiveMapController()
{
    dispose();
}

// Asked again after an await, because a pause, refresh or scope change may have run in the
// meantime. A paused controller has no current token, even if the generation has not moved since.
bool LiveMapController::isCurrent(const Token& token) const
{
    // The token first: it stays safe to ask after the controller is gone.
    return token.isCurrent() && running_ && !disposed_;
}

// Directly connected slots run before emit returns and may call back into the controller, so state
// should be consistent before this is called.
void LiveMapController::notify()
{
    if (!disposed_)
        emit changed();
}

qint64 LiveMapController::nowMs() const
{
    return clock_->nowMs();
}

// The list is rebuilt only when revision_ has moved since the last call. Code that changes assets_
// must therefore raise revision_, or callers go on getting the old list.
QList<LiveMapAsset> LiveMapController::assets() const
{
    if (assetListRevision_ != revision_) {
        // A copy element by element: sharing the set itself would make the next merge copy it.
        assetList_ = QList<LiveMapAsset>(assets_.cbegin(), assets_.cend());
        assetListRevision_ = revision_;
    }
    return assetList_;
}

// index_ holds the place of each id in assets_, so the two must be replaced together; a place from
// another index would read the wrong asset or run past the end.
std::optional<LiveMapAsset> LiveMapController::assetById(const QString& assetId) const
{
    const auto it = index_.constFind(assetId);
    if (it == index_.cend())
        return std::nullopt;
    return assets_[*it];
}

// True once a bootstrap has been read that offers a choice and nothing is chosen yet. A superuser
// has to choose even with a single client; another user only when there are two or more. The
// scopes checked first settle the client in their own way.
bool LiveMapController::needsClientSelection() const
{
    if (focusedAsset_ || assetIds_ || searchClientId_ || showingAllClients_)
        return false;
    return preparedBootstrap_ && (preparedBootstrap_->isSuperuser || preparedBootstrap_->clients.size() > 1)
           && !chosenClientId_;
}

// The order follows the scopes: a focused asset answers first, even when its reference has no
// client id, then the search client, then the chosen one.
std::optional<QString> LiveMapController::selectedClientId() const
{
    if (focusedAsset_)
        return focusedAsset_->clientId();
    if (searchClientId_)
        return searchClientId_;
    return chosenClientId_;
}

// Also gives nullopt when the selected id is not among the clients of the last bootstrap.
std::optional<LiveMapClient> LiveMapController::selectedClient() const
{
    const std::optional<QString> id = selectedClientId();
    if (!preparedBootstrap_ || !id)
        return std::nullopt;
    for (const LiveMapClient& client : preparedBootstrap_->clients) {
        if (client.value == *id)
            return client;
    }
    return std::nullopt;
}

// The time of the last successful load or merged stream message. Clearing the set, stale demotion
// and Bluetooth refreshes leave it as it was.
std::optional<QDateTime> LiveMapController::lastUpdated() const
{
    if (!lastUpdatedMs_)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*lastUpdatedMs_, Qt::UTC);
}

// ---- life ----------------------------------------------------------------------------------

QCoro::Task<> LiveMapController::start()
{
    if (disposed_ || running_)
        co_return;
    // Set before the load, since isCurrent() refuses every token while the controller is not
    // running.
    running_ = true;
    ensureStaleSweep();
    auto loaded = load(generation_.next(), false, std::nullopt);
    co_await loaded;
}

// The same as start(): the set kept by pause() stays available while a new load runs.
QCoro::Task<> LiveMapController::resume()
{
    auto started = start();
    co_await started;
}

// Keeps the assets, scope and error text, so the map can go on showing its last state. Moving the
// generation on first makes a suspended load stale before its connection is taken down.
void LiveMapController::pause()
{
    if (disposed_ || !running_)
        return;
    running_ = false;
    generation_.next();
    stopConnection();
    cancelStaleSweep();
    loading_ = false;
    connected_ = false;
    selectingClient_ = false;
    notify();
}

// Also wakes a paused controller. The retry count starts again at zero, so a failure of this load
// is retried after one second however long the waits had become.
QCoro::Task<> LiveMapController::refresh()
{
    if (disposed_)
        co_return;
    running_ = true;
    reconnectAttempts_ = 0;
    const Token token = generation_.next();
    stopConnection();
    ensureStaleSweep();
    auto loaded = load(token, true, std::nullopt);
    co_await loaded;
}

// Can be called more than once, as the destructor calls it again. disposed_ is set first, which
// silences notify() and makes start(), refresh() and the scope changes return at once.
void LiveMapController::dispose()
{
    if (disposed_)
        return;
    disposed_ = true;
    running_ = false;
    showingAllClients_ = false;
    client_.setAllClients(false);
    generation_.next();
    stopConnection();
    cancelStaleSweep();
}

// ---- loads ---------------------------------------------------------------------------------

QCoro::Task<> LiveMapController::load(Token token, bool forceBootstrap, std::optional<LiveMapBootstrap> prepared)
{
    if (!isCurrent(token))
        co_return;
    // The order of these branches is the precedence of the scopes. A prepared bootstrap is passed
    // on to the live load alone.
    if (assetIds_) {
        auto loaded = selectionLoad(token, forceBootstrap);
        co_await loaded;
    } else if (focusedAsset_) {
        auto loaded = focusedLoad(token, forceBootstrap);
        co_await loaded;
    } else if (searchClientId_) {
        auto loaded = pollingLoad(token, forceBootstrap, true);
        co_await loaded;
    } else if (showingAllClients_) {
        auto loaded = pollingLoad(token, forceBootstrap, false);
        co_await loaded;
    } else {
        auto loaded = liveLoad(token, forceBootstrap, std::move(prepared));
        co_await loaded;
    }
}

QCoro::Task<LiveMapBootstrap> LiveMapController::bootstrapStep(bool force)
{
    // forceNextBootstrap_ counts once. It is spent before the request goes out, so it does not
    // carry over to a retry if this read fails.
    const bool forced = force || forceNextBootstrap_;
    forceNextBootstrap_ = false;
    auto read = client_.bootstrap(forced);
    co_return co_await read;
}

// Waits for the stop that is the latest at this moment. A further stopConnection() meanwhile comes
// with a new generation, so the token check after this call ends the waiting load.
QCoro::Task<> LiveMapController::waitForStop()
{
    auto stopped = Completion::wait(pendingStop_);
    co_await stopped;
}

// Accepts the reply to a client choice only if it is still a superuser's, names the requested
// client as selected and lists it. If "7" was requested and the reply has "3" selected, this
// throws, and both callers end in clientChoiceFailed().
LiveMapBootstrap LiveMapController::confirmedChoice(const LiveMapBootstrap& bootstrap, const QString& clientId) const
{
    if (!bootstrap.isSuperuser || bootstrap.selectedClientId != clientId || !bootstrap.hasClient(clientId))
        throw LiveMapException(live_map_text::clientNotConfirmed.toString());
    return bootstrap;
}

QCoro::Task<> LiveMapController::liveLoad(Token token, bool forceBootstrap, std::optional<LiveMapBootstrap> prepared)
{
    auto steps = failureOf(liveLoadSteps(token, forceBootstrap, std::move(prepared)));
    const std::exception_ptr failure = (co_await steps).error;
    if (!failure || !isCurrent(token))
        co_return;
    // Still set when selecting the client was the step that failed. That ends the choice without a
    // retry, while other failures keep the current assets and schedule a reconnect.
    if (selectingClient_) {
        clientChoiceFailed(failure);
        co_return;
    }
    loadFailed(token, failure, false);
}

QCoro::Task<> LiveMapController::liveLoadSteps(Token token, bool forceBootstrap,
                                               std::optional<LiveMapBootstrap> prepared)
{
    loading_ = true;
    connected_ = false;
    needsSignIn_ = false;
    error_.reset();
    notify();
    // The previous socket has to be closed before this load goes on to open another.
    auto stopped = waitForStop();
    co_await stopped;
    if (!isCurrent(token))
        co_return;
    if (!prepared) {
        // With a client chosen the bootstrap is read with force, because the choice is checked
        // below against its client list and selected client.
        auto read = bootstrapStep(forceBootstrap || chosenClientId_.has_value());
        LiveMapBootstrap bootstrap = co_await read;
        if (!isCurrent(token))
            co_return;
        preparedBootstrap_ = std::move(bootstrap);
    } else {
        preparedBootstrap_ = *prepared;
    }
    // A local copy, as preparedBootstrap_ is a member and can be replaced while the requests below
    // are awaited.
    const LiveMapBootstrap bootstrap = *preparedBootstrap_;
    if (bootstrap.isSuperuser || bootstrap.clients.size() > 1) {
        const std::optional<QString> requested = bootstrap.isSuperuser ? chosenClientId_ : std::nullopt;
        // Nothing is fetched, connected or retried until a client is chosen. A user who is not a
        // superuser but has several clients always ends here, because requested stays empty, and
        // goes on through a search client or all clients.
        if (!requested) {
            chosenClientId_.reset();
            loading_ = false;
            selectingClient_ = false;
            notify();
            co_return;
        }
        // Handled here and not thrown: selectingClient_ may be false at this point, and liveLoad()
        // would then schedule a reconnect for a client that is no longer listed.
        if (!bootstrap.hasClient(*requested)) {
            clientChoiceFailed(std::make_exception_ptr(LiveMapException(live_map_text::selectedClientGone.toString())));
            co_return;
        }
        // Skipped when the bootstrap already has the client selected, as it does after
        // chooseClient() has confirmed it.
        if (bootstrap.selectedClientId != requested) {
            selectingClient_ = true;
            notify();
            // selectingClient_ stays set across this request and the confirmation, which is how
            // liveLoad() recognises a failed choice.
            auto select = client_.selectClient(*requested);
            const LiveMapBootstrap selected = co_await select;
            if (!isCurrent(token))
                co_return;
            preparedBootstrap_ = confirmedChoice(selected, *requested);
            selectingClient_ = false;
        }
    } else {
        chosenClientId_.reset();
        selectingClient_ = false;
    }
    notify();
    auto fetch = client_.fetchAssets();
    const QList<LiveMapAsset> fetched = co_await fetch;
    if (!isCurrent(token))
        co_return;
    // The assets are shown before the stream opens. If connecting then fails, loadFailed() leaves
    // them on the map.
    replaceSet(fetched, true);
    loading_ = false;
    notify();
    auto open = client_.connectFleet();
    std::unique_ptr<LiveMapSocket> socket = co_await open;
    // This socket never reached socket_, so stopConnection() does not know of it and it has to be
    // closed here.
    if (!isCurrent(token)) {
        closeAndRelease(std::move(socket));
        co_return;
    }
    startSocket(token, std::move(socket));
    reconnectAttempts_ = 0;
    connected_ = true;
    error_.reset();
    notify();
}

QCoro::Task<> LiveMapController::pollingLoad(Token token, bool forceBootstrap, bool searchScope)
{
    auto steps = failureOf(pollingLoadSteps(token, forceBootstrap, searchScope));
    const std::exception_ptr failure = (co_await steps).error;
    if (!failure || !isCurrent(token))
        co_return;
    // Polling scopes empty the map on failure, so it does not go on showing assets that could not
    // be confirmed.
    loadFailed(token, signInOn401(failure), true);
}

QCoro::Task<> LiveMapController::pollingLoadSteps(Token token, bool forceBootstrap, bool searchScope)
{
    // Later polls leave the assets on display and do not show the loading state again.
    if (assets_.isEmpty())
        loading_ = true;
    // A routine poll of all clients keeps connected_ as it is, so the state does not flicker at
    // each poll.
    if (searchScope || assets_.isEmpty() || forceBootstrap)
        connected_ = false;
    needsSignIn_ = false;
    error_.reset();
    notify();
    auto stopped = waitForStop();
    co_await stopped;
    if (!isCurrent(token))
        co_return;
    LiveMapBootstrap bootstrap;
    QList<LiveMapAsset> fetched;
    if (!forceBootstrap || !preparedBootstrap_) {
        auto read = bootstrapStep(forceBootstrap);
        bootstrap = co_await read;
        if (!isCurrent(token))
            co_return;
        preparedBootstrap_ = bootstrap;
        // All clients can show the new bootstrap at once; a search scope waits until its assets
        // have been checked.
        if (!searchScope)
            notify();
        auto fetch = client_.fetchAssets();
        fetched = co_await fetch;
    } else {
        // A forced bootstrap and the fleet read go out together.
        auto read = bootstrapStep(true);
        // A QCoro task starts at the call, not at co_await, so this read is under way before the
        // bootstrap is awaited.
        auto fetch = client_.fetchAssets();
        bootstrap = co_await read;
        fetched = co_await fetch;
    }
    if (!isCurrent(token))
        co_return;
    preparedBootstrap_ = bootstrap;
    if (searchScope) {
        // There is a value here: scope changes that reset searchClientId_ also move the generation
        // on, and the check above has just passed.
        const QString client = *searchClientId_;
        QList<LiveMapAsset> scoped;
        for (const LiveMapAsset& asset : std::as_const(fetched)) {
            const std::optional<QString> assetClient = asset.clientId();
            // An asset without a client is taken to belong to the search client and is given its
            // id; one of another client fails the whole load. With client "12", an asset without
            // an id gets "12", while one with "15" throws.
            if (assetClient && *assetClient != client)
                throw LiveMapException(live_map_text::searchClientChanged.toString());
            scoped.append(asset.merge(Json{{"client_id", client.toStdString()}}));
        }
        fetched = scoped;
    }
    replaceSet(fetched, true);
    loading_ = false;
    // A search scope loads and polls without ever reporting itself as connected.
    if (!searchScope)
        connected_ = true;
    reconnectAttempts_ = 0;
    if (!searchScope)
        error_.reset();
    notify();
    armReload(token, pollInterval);
}

QCoro::Task<> LiveMapController::focusedLoad(Token token, bool forceBootstrap)
{
    auto steps = failureOf(focusedLoadSteps(token, forceBootstrap));
    const std::exception_ptr failure = (co_await steps).error;
    if (!failure || !isCurrent(token))
        co_return;
    // For a reference without a client, the client learned from an earlier load is dropped, so
    // that the retry looks the asset up without a client scope.
    if (!focusedAsset_->clientId()) {
        chosenClientId_.reset();
        client_.setMapClientScope(std::nullopt);
    }
    loadFailed(token, failure, true);
}

// Opens no socket, so unlike the live and polling loads it does not wait for an earlier one to
// close.
QCoro::Task<> LiveMapController::focusedLoadSteps(Token token, bool forceBootstrap)
{
    loading_ = true;
    connected_ = false;
    needsSignIn_ = false;
    error_.reset();
    notify();
    auto read = bootstrapStep(forceBootstrap);
    LiveMapBootstrap bootstrap = co_await read;
    if (!isCurrent(token))
        co_return;
    preparedBootstrap_ = std::move(bootstrap);
    // Copied because clearFocusedAsset() may reset the member while the asset is being fetched.
    const MapFavouriteRef ref = *focusedAsset_;
    auto fetch = client_.fetchAsset(ref);
    const LiveMapAsset asset = co_await fetch;
    if (!isCurrent(token))
        co_return;
    // The asset itself tells its client, which becomes the scope for later requests.
    if (!ref.clientId()) {
        chosenClientId_ = asset.clientId();
        client_.setMapClientScope(asset.clientId());
    }
    replaceSet({asset}, true);
    loading_ = false;
    connected_ = true;
    reconnectAttempts_ = 0;
    notify();
    armReload(token, pollInterval);
}

QCoro::Task<> LiveMapController::selectionLoad(Token token, bool forceBootstrap)
{
    auto steps = failureOf(selectionLoadSteps(token, forceBootstrap));
    const std::exception_ptr failure = (co_await steps).error;
    if (!failure || !isCurrent(token))
        co_return;
    // The set is emptied as well, so ids reported as unavailable must not outlast the load that
    // found them.
    unavailableAssetIds_.clear();
    loadFailed(token, failure, true);
}

QCoro::Task<> LiveMapController::selectionLoadSteps(Token token, bool forceBootstrap)
{
    // Copied because clearAssetSelection() may reset the member during the many awaits below.
    const QStringList selection = *assetIds_;
    // An empty selection has nothing to wait for: it shows no loading state, succeeds with an
    // empty set and arms no reload.
    if (assets_.isEmpty() && !selection.isEmpty())
        loading_ = true;
    connected_ = false;
    needsSignIn_ = false;
    error_.reset();
    notify();
    auto read = bootstrapStep(forceBootstrap);
    LiveMapBootstrap bootstrap = co_await read;
    if (!isCurrent(token))
        co_return;
    preparedBootstrap_ = bootstrap;
    const qint64 now = nowMs();
    // Results collect in locals and reach the members only after the completeness check, so a
    // half-read selection is never shown.
    QList<LiveMapAsset> loaded;
    QHash<QString, qsizetype> loadedIndex;
    QSet<QString> unavailable;
    // Starts at pollInterval and can only grow. If two chunks ask for more than that, say 45 s and
    // then 60 s, the next load comes after 60 s.
    std::chrono::milliseconds interval = pollInterval;
    const LiveMapFormatError invalidSnapshot(QStringLiteral("Invalid asset selection snapshot."));
    if (bootstrap.isSuperuser) {
        // One request after another: 25000 ids give chunks starting at 0, 10000 and 20000, the
        // last with 5000 ids, since mid() stops at the end of the list.
        for (qsizetype start = 0; start < selection.size(); start += selectionChunk) {
            const QStringList chunk = selection.mid(start, selectionChunk);
            const QSet<QString> chunkIds(chunk.cbegin(), chunk.cend());
            QList<MapFavouriteRef> refs;
            for (const QString& id : chunk)
                refs.append(MapFavouriteRef(id));
            auto fetch = client_.fetchFavourites(refs);
            const MapFavouritesSnapshot snapshot = co_await fetch;
            if (!isCurrent(token))
                co_return;
            for (const MapFavouriteAsset& entry : snapshot.entries()) {
                const QString& id = entry.asset.assetId();
                // The references were sent without a client, so the reply must carry none either.
                // An entry also has to be one asked for in this chunk, agree with itself on asset
                // and client, and not have been loaded already; loadedIndex covers the earlier
                // chunks too.
                if (!chunkIds.contains(id) || entry.ref.assetId() != id || entry.ref.clientId()
                    || entry.asset.clientId() != entry.clientId || loadedIndex.contains(id))
                    throw invalidSnapshot;
                demotedInto(loaded, loadedIndex, entry.asset, now);
            }
            for (const MapFavouriteRef& ref : snapshot.unavailable()) {
                // Held to the same rule as the entries: asked for in this chunk, and with no
                // client in the reference.
                if (!chunkIds.contains(ref.assetId()) || ref.clientId())
                    throw LiveMapFormatError(QStringLiteral("Invalid unavailable asset."));
                unavailable.insert(ref.assetId());
            }
            interval = std::max<std::chrono::milliseconds>(interval, snapshot.refreshInterval());
        }
    } else {
        // The reads of one batch run side by side, and the next batch waits for all of them: 20
        // ids go out as 8, 8 and 4.
        for (qsizetype start = 0; start < selection.size(); start += selectionBatch) {
            const QStringList batch = selection.mid(start, selectionBatch);
            std::vector<QCoro::Task<LiveMapAsset>> reads;
            for (const QString& id : batch)
                reads.push_back(client_.fetchAsset(MapFavouriteRef(id)));
            // Keeps the first failure of the batch and throws it only after every read has been
            // awaited, so no read is dropped halfway.
            std::exception_ptr failure;
            for (std::size_t i = 0; i < reads.size(); ++i) {
                const QString& id = batch[qsizetype(i)];
                try {
                    auto& fetch = reads[i];
                    const LiveMapAsset asset = co_await fetch;
                    // Counts as a failure of the load, not as an unavailable asset, because the
                    // reply cannot be matched to the id asked for.
                    if (asset.assetId() != id) {
                        if (!failure)
                            failure = std::make_exception_ptr(invalidSnapshot);
                    } else {
                        demotedInto(loaded, loadedIndex, asset, now);
                    }
                } catch (const LiveMapException& error) {
                    // A 403 or 404 concerns this asset alone and leaves the rest of the selection
                    // usable. A 401, a 500 or a 403 that asks for sign-in fails the whole load.
                    if ((error.statusCode() == 403 || error.statusCode() == 404) && !error.needsSignIn())
                        unavailable.insert(id);
                    else if (!failure)
                        failure = std::current_exception();
                } catch (...) {
                    if (!failure)
                        failure = std::current_exception();
                }
            }
            // Within the loop only locals are written, so the token is checked once per batch,
            // before a failure is passed on or more requests go out.
            if (!isCurrent(token))
                co_return;
            if (failure)
                std::rethrow_exception(failure);
        }
    }
    if (!isCurrent(token))
        co_return;
    // Each selected id has to be either loaded or unavailable, and never both. For a, b and c,
    // loading a and b with c unavailable passes; leaving c out, or having it in both, throws. The
    // comparison is between sets, so an id selected twice counts once.
    QSet<QString> accounted = unavailable;
    for (const LiveMapAsset& asset : std::as_const(loaded)) {
        if (unavailable.contains(asset.assetId()))
            throw LiveMapFormatError(QStringLiteral("Incomplete asset selection snapshot."));
        accounted.insert(asset.assetId());
    }
    if (accounted != QSet<QString>(selection.cbegin(), selection.cend()))
        throw LiveMapFormatError(QStringLiteral("Incomplete asset selection snapshot."));
    // Does what replaceSet() would do, but the assets were already demoted and indexed as they
    // arrived.
    assets_ = std::move(loaded);
    index_ = loadedIndex;
    publishIndex();
    ++revision_;
    // The clock is read again, as now was taken before the requests and may be well in the past.
    lastUpdatedMs_ = nowMs();
    unavailableAssetIds_ = unavailable;
    loading_ = false;
    connected_ = true;
    reconnectAttempts_ = 0;
    notify();
    // Asked once more because a slot run by notify() may have paused the controller or changed its
    // scope, and a reload must not be armed for the old one.
    if (isCurrent(token) && !selection.isEmpty())
        armReload(token, interval);
}

// ---- the set -------------------------------------------------------------------------------

void LiveMapController::demotedInto(QList<LiveMapAsset>& target, QHash<QString, qsizetype>& index,
                                    const LiveMapAsset& asset, qint64 now) const
{
    const LiveMapAsset demoted = asset.demoteStale(now);
    const auto it = index.constFind(asset.assetId());
    if (it != index.cend()) {
        target[*it] = demoted;
        return;
    }
    index.insert(asset.assetId(), target.size());
    target.append(demoted);
}

// Builds the new list and index aside and then swaps both in, so place and id agree before the
// index is published.
void LiveMapController::replaceSet(QList<LiveMapAsset> assets, bool stamp)
{
    const qint64 now = nowMs();
    QList<LiveMapAsset> list;
    QHash<QString, qsizetype> index;
    list.reserve(assets.size());
    index.reserve(assets.size());
    for (const LiveMapAsset& asset : std::as_const(assets))
        demotedInto(list, index, asset, now);
    assets_ = std::move(list);
    index_ = std::move(index);
    publishIndex();
    ++revision_;
    if (stamp)
        lastUpdatedMs_ = now;
}

// The empty index is published as well, so that places found with the former index are no longer
// accepted.
void LiveMapController::clearSet()
{
    assets_.clear();
    index_.clear();
    publishIndex();
    ++revision_;
}

// Each call gives the index a new revision, even if the ids are unchanged. mergeMessage() compares
// this number to tell whether the places in a message still hold.
void LiveMapController::publishIndex()
{
    // Shares index_'s table, which is only ever replaced, never changed in place.
    fleetIndex_ = std::make_shared<const LiveFleetIndex>(LiveFleetIndex{index_, ++indexRevision_});
    // Without a socket nothing more is needed, as startSocket() hands the latest index over
    // itself.
    if (socket_)
        socket_->setFleetIndex(fleetIndex_);
}

void LiveMapController::loadFailed(Token token, std::exception_ptr error, bool emptySet)
{
    // The live load passes false and keeps its last assets on the map; the other scopes empty it.
    if (emptySet)
        clearSet();
    loading_ = false;
    if (emptySet)
        connected_ = false;
    recordError(error);
    notify();
    // Has to come after recordError(), whose needsSignIn_ decides whether a retry is allowed at
    // all.
    scheduleReconnect(token);
}

// Ends the choice without scheduling a retry. With chosenClientId_ reset, a superuser is asked for
// a client again if the bootstrap is still there.
void LiveMapController::clientChoiceFailed(std::exception_ptr error)
{
    chosenClientId_.reset();
    selectingClient_ = false;
    clearSet();
    loading_ = false;
    connected_ = false;
    recordError(error);
    notify();
}

void LiveMapController::recordError(std::exception_ptr error)
{
    // The text depends on the type: a LiveMapException brings its own message, a malformed reply
    // and everything else get a fixed one.
    const std::optional<LiveMapException> failure = asLiveMapException(error);
    if (failure)
        error_ = failure->message();
    else if (isFormatError(error))
        error_ = live_map_text::unexpectedLiveUpdate.toString();
    else
        error_ = live_map_text::couldNotConnectLiveMap.toString();
    needsSignIn_ = failure && failure->needsSignIn();
    if (needsSignIn_) {
        // The account is gone: nothing of it stays on the map.
        clearSet();
        // A focused asset or fixed selection is left in place. Otherwise the next load starts
        // again in the plain live scope, without a client.
        preparedBootstrap_.reset();
        showingAllClients_ = false;
        chosenClientId_.reset();
        searchClientId_.reset();
        client_.setMapClientScope(std::nullopt);
        client_.setAllClients(false);
        selectingClient_ = false;
    }
}

bool LiveMapController::hasSightings() const
{
    return std::any_of(assets_.cbegin(), assets_.cend(),
                       [](const LiveMapAsset& asset) { return !asset.bluetoothBeacons().isEmpty(); });
}

// ---- the stream ----------------------------------------------------------------------------

void LiveMapController::startSocket(Token token, std::unique_ptr<LiveMapSocket> socket)
{
    socket_ = std::move(socket);
    LiveMapSocket* live = socket_.get();
    live->setFrames(LiveMapSocket::Frames::fleet);
    // Given before the signals are connected, so that messages can be read against the current
    // index from the start.
    live->setFleetIndex(fleetIndex_);
    // The handlers carry the token of their load, so a signal for a superseded one ends at the
    // isCurrent() check.
    connect(live, &LiveMapSocket::fleetMessageReceived, this,
            [this, token](const LiveFleetMessage& message) { mergeMessage(message, token); });
    connect(live, &LiveMapSocket::messageError, this,
            [this, token](const QString& error) { connectionLost(token, error); });
    connect(live, &LiveMapSocket::ended, this, [this, token] { connectionLost(token, std::nullopt); });
    if (live->isEnded())
        connectionLost(token, std::nullopt);
}

// Updates assets already in the set and never adds one; new assets arrive with the next load.
void LiveMapController::mergeMessage(const LiveFleetMessage& message, Token token)
{
    if (!isCurrent(token))
        return;
    const qint64 now = nowMs();
    // A message read against the current index comes with its places found.
    const bool placed = fleetIndex_ && message.indexRevision() == fleetIndex_->revision;
    bool changed = false;
    for (const LiveFleetMessage::Entry& entry : message.entries()) {
        qsizetype place = entry.place;
        // The message was read against another index, or none, so its places may point at other
        // assets. If it carries revision 4 and the index is now at 5, each id is looked up again.
        if (!placed) {
            const auto it = index_.constFind(entry.assetId);
            place = it == index_.cend() ? -1 : *it;
        }
        // A negative place means the asset is not in the set.
        if (place < 0)
            continue;
        LiveMapAsset& stored = assets_[place];
        // Demoted straight after the merge, since an update may itself already be old when it
        // arrives.
        stored = stored.mergeLiveUpdate(entry.update).demoteStale(now);
        changed = true;
    }
    // A message about unknown assets alone leaves the revision and time untouched and sends no
    // signal.
    if (!changed)
        return;
    ++revision_;
    lastUpdatedMs_ = now;
    scheduleLiveNotification();
}

// Limits how often stream messages redraw the map. The first is shown at once and opens a window
// of liveNotifyInterval; later ones only set the pending flag. Three messages within one window
// thus give two signals, one at the start and one at the end. The data itself is merged without
// delay.
void LiveMapController::scheduleLiveNotification()
{
    if (liveNotifyTimer_->isActive()) {
        liveNotifyPending_ = true;
        return;
    }
    liveNotifyPending_ = false;
    notify();
    liveNotifyTimer_->start(liveNotifyInterval);
}

// With something pending it signals and opens another window, so a steady stream keeps its pace.
// With nothing pending the window lapses, and the next message is shown at once.
void LiveMapController::liveWindowEnded()
{
    if (running_ && !disposed_ && liveNotifyPending_) {
        liveNotifyPending_ = false;
        notify();
        liveNotifyTimer_->start(liveNotifyInterval);
        return;
    }
    liveNotifyPending_ = false;
}

// A socket may report an error and then its end. The first report moves the generation on, so the
// second arrives with a stale token and changes nothing. The assets stay on the map.
void LiveMapController::connectionLost(Token token, std::optional<QString> streamError)
{
    if (!isCurrent(token) || reconnectTimer_->isActive())
        return;
    // The reconnect needs this new token, because the one passed in has just been made stale.
    const Token next = generation_.next();
    stopConnection();
    connected_ = false;
    loading_ = false;
    if (streamError)
        recordError(std::make_exception_ptr(LiveMapFormatError(*streamError)));
    else
        error_ = live_map_text::liveLost.toString();
    notify();
    scheduleReconnect(next);
}

// Serves both the regular polls and the retries, which share one timer. The earlier connection is
// removed first, so that a timeout starts a single load, with the latest token.
void LiveMapController::armReload(Token token, std::chrono::milliseconds delay)
{
    QObject::disconnect(reconnectConnection_);
    reconnectConnection_ = connect(reconnectTimer_, &Timer::timeout, this, [this, token] {
        QObject::disconnect(reconnectConnection_);
        // Runs without being awaited; the load functions catch the failures of their steps and
        // report them through loadFailed() or clientChoiceFailed().
        if (isCurrent(token))
            load(token, false, std::nullopt);
    });
    reconnectTimer_->start(delay);
}

// Does nothing while sign-in is needed, as repeating the request would not bring the session back.
// The attempt counts only if the timer is really started, so failures in a row wait 1, 2, 4
// seconds and so on until a load succeeds.
void LiveMapController::scheduleReconnect(Token token)
{
    if (disposed_ || !running_ || !token.isCurrent() || needsSignIn_ || reconnectTimer_->isActive())
        return;
    const std::chrono::milliseconds delay = reconnectDelay(reconnectAttempts_);
    ++reconnectAttempts_;
    armReload(token, delay);
}

void LiveMapController::stopConnection()
{
    liveNotifyTimer_->stop();
    liveNotifyPending_ = false;
    reconnectTimer_->stop();
    QObject::disconnect(reconnectConnection_);
    // Moved out first, so socket_ is empty at once and an index published during the close does
    // not go to the old socket.
    std::unique_ptr<LiveMapSocket> socket = std::move(socket_);
    // Cut off before closing, or the end of this socket would be reported as a lost connection.
    if (socket)
        socket->disconnect(this);
    // Each stop puts a new Completion in place and chains it to the one before, even without a
    // socket, so that waiting for the latest covers all earlier closes. The task is not awaited,
    // and the caller goes on at once.
    const std::shared_ptr<Completion> previous = pendingStop_;
    pendingStop_ = std::make_shared<Completion>();
    closeAndChain(previous, std::move(socket), pendingStop_);
}

// ---- stale sweep and Bluetooth sightings ---------------------------------------------------

void LiveMapController::ensureStaleSweep()
{
    // A sweep already running keeps its rhythm; restarting the timer on each refresh() would push
    // the next sweep back every time.
    if (staleSweepRunning_)
        return;
    staleSweepRunning_ = true;
    staleTimer_->start(staleSweepInterval);
}

void LiveMapController::cancelStaleSweep()
{
    staleSweepRunning_ = false;
    staleTimer_->stop();
}

void LiveMapController::sweep()
{
    if (!running_ || disposed_)
        return;
    const qint64 now = nowMs();
    bool demoted = false;
    for (LiveMapAsset& asset : assets_) {
        LiveMapAsset swept = asset.demoteStale(now);
        // Only a record that really changed is stored and raises the revision, so a quiet sweep
        // does not make assets() rebuild its list.
        if (!swept.isSameRecord(asset)) {
            asset = std::move(swept);
            demoted = true;
        }
    }
    if (demoted) {
        ++revision_;
        notify();
    } else if (hasSightings()) {
        // Relative ages of the sightings move on even when nothing else does.
        notify();
    }
    // The token is taken after notify(), whose slots may have moved the generation on.
    refreshBeaconSightings(generation_.current());
}

QCoro::Task<> LiveMapController::refreshBeaconSightings(Token token)
{
    // Only the connected plain live scope is kept up to date here; the other scopes get their
    // records anew with each poll.
    const bool plainLive = !focusedAsset_ && !assetIds_ && !searchClientId_ && !showingAllClients_ && connected_;
    const bool wanted = std::any_of(assets_.cbegin(), assets_.cend(), [](const LiveMapAsset& asset) {
        return !asset.bluetoothBeacons().isEmpty() || asset.bluetoothReaderCapable() || asset.bluetoothReaderHasHistory();
    });
    // tagRefreshGeneration_ holds the generation of a refresh under way, so a sweep that comes
    // while its pages are still being read does not start a second one.
    if (!plainLive || !wanted || tagRefreshGeneration_ == token.value() || !isCurrent(token))
        co_return;
    tagRefreshGeneration_ = token.value();
    // Kept for all pages, so that every request of this refresh asks for the same client.
    const std::optional<QString> client = chosenClientId_;
    QHash<QString, Json> tools;
    std::exception_ptr failure;
    try {
        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        // Without a client the check is skipped and the request goes out with none.
        if (client && !digits.match(*client).hasMatch())
            throw LiveMapFormatError(QStringLiteral("Invalid Bluetooth page."));
        qint64 offset = 0;
        for (;;) {
            auto page = client_.getJson(QStringLiteral("/map-view/beacons/"),
                                        {{QStringLiteral("assignment"), QStringLiteral("linked")},
                                         {QStringLiteral("limit"), QString::number(beaconPageSize)},
                                         {QStringLiteral("offset"), QString::number(offset)}},
                                        client);
            const Json reply = co_await page;
            // A page of an older generation is dropped; its mark no longer blocks anything.
            if (!isCurrent(token))
                co_return;
            if (const Json* list = jsonMember(reply, "tools"); list && list->is_array()) {
                for (const Json& tool : *list) {
                    const Json* owner = jsonMember(tool, "asset_id");
                    const QString assetId = owner ? asset_values::text(owner) : QString();
                    // Entries without an owner, or with one that is not on the map, are left out.
                    if (!owner || !index_.contains(assetId))
                        continue;
                    Json& assetTools = tools[assetId];
                    // The hash has just created a null value for an asset seen for the first time;
                    // it becomes an array, so that several entries can gather under one asset.
                    if (assetTools.is_null())
                        assetTools = Json::array();
                    assetTools.push_back(tool);
                }
            }
            const Json* next = jsonMember(reply, "next_offset");
            // A missing or null next_offset marks the last page.
            if (!next || next->is_null())
                break;
            const std::optional<qint64> nextOffset = isJsonInteger(*next) ? jsonInt64(*next) : std::nullopt;
            // The offset has to grow with every page, or the loop might never end: after offset
            // 100, a next_offset of 200 goes on, while 100 or 50 throws. A value that is not an
            // integer throws as well.
            if (!nextOffset || *nextOffset <= offset)
                throw LiveMapFormatError(QStringLiteral("Invalid Bluetooth page."));
            offset = *nextOffset;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isCurrent(token))
        co_return;
    // Lets the next sweep refresh again, after a failure as well as after success.
    tagRefreshGeneration_.reset();
    if (failure) {
        const std::optional<LiveMapException> error = asLiveMapException(failure);
        // Other failures, such as a network error, keep the sightings shown so far until a later
        // sweep succeeds.
        if (!error || (error->statusCode() != 401 && error->statusCode() != 403))
            co_return;
        // The sightings can no longer be vouched for.
        for (LiveMapAsset& asset : assets_) {
            if (!asset.bluetoothBeacons().isEmpty())
                asset = asset.merge(Json{{"bluetooth_beacons", Json::array()}});
        }
        ++revision_;
        notify();
        co_return;
    }
    for (LiveMapAsset& asset : assets_) {
        const auto found = tools.constFind(asset.assetId());
        // An asset that has sightings but no entry in the reply goes on to the merge and gets an
        // empty array, which removes the old ones.
        if (found == tools.cend() && asset.bluetoothBeacons().isEmpty())
            continue;
        asset = asset.merge(Json{{"bluetooth_beacons", found == tools.cend() ? Json::array() : *found}});
    }
    ++revision_;
    notify();
}

// ---- scope changes -------------------------------------------------------------------------

LiveMapController::Token LiveMapController::resetForScopeChange()
{
    const Token token = generation_.next();
    stopConnection();
    clearSet();
    reconnectAttempts_ = 0;
    connected_ = false;
    needsSignIn_ = false;
    selectingClient_ = false;
    error_.reset();
    // A paused controller will not load now, so it must not show a loading state either.
    loading_ = running_;
    return token;
}

QCoro::Task<> LiveMapController::reloadAfterStop(Token token, bool forceBootstrap)
{
    // Shows the emptied map and the new scope while the old socket is still closing. If the
    // controller is paused, load() returns at once and the scope takes effect on resume.
    notify();
    auto stopped = waitForStop();
    co_await stopped;
    auto loaded = load(token, forceBootstrap, std::nullopt);
    co_await loaded;
}

QCoro::Task<> LiveMapController::showAllClients()
{
    if (disposed_)
        co_return;
    // The fixed scopes refuse with a message and leave the map and its connection as they are;
    // they have to be cleared first.
    if (focusedAsset_ || assetIds_) {
        error_ = (focusedAsset_ ? live_map_text::singleAssetAllAssets : live_map_text::selectionAllAssets).toString();
        notify();
        co_return;
    }
    const Token token = resetForScopeChange();
    showingAllClients_ = true;
    chosenClientId_.reset();
    searchClientId_.reset();
    client_.setMapClientScope(std::nullopt);
    client_.setAllClients(true);
    auto reloaded = reloadAfterStop(token, false);
    co_await reloaded;
}

QCoro::Task<> LiveMapController::showSearchClient(QString clientId)
{
    if (disposed_)
        co_return;
    // Only for users who are not superusers, and only after a bootstrap has told which they are.
    // Superusers go through selectClient().
    if (focusedAsset_ || assetIds_ || !preparedBootstrap_ || preparedBootstrap_->isSuperuser) {
        error_ = live_map_text::cannotSearchClient.toString();
        notify();
        co_return;
    }
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]{0,9}$"));
    // Takes a positive number without leading zeros that fits a signed 32-bit integer:
    // "2147483647" passes, while "0", "007" and "2147483648" do not. The pattern allows at most
    // ten digits, so toLongLong() cannot overflow.
    if (!pattern.match(clientId).hasMatch() || clientId.toLongLong() >= 2147483648LL) {
        error_ = live_map_text::invalidSearchClient.toString();
        notify();
        co_return;
    }
    const Token token = resetForScopeChange();
    showingAllClients_ = false;
    searchClientId_ = clientId;
    client_.setAllClients(false);
    client_.setMapClientScope(clientId);
    auto reloaded = reloadAfterStop(token, true);
    co_await reloaded;
}

QCoro::Task<> LiveMapController::clearSearchClient()
{
    if (disposed_ || !searchClientId_)
        co_return;
    const Token token = resetForScopeChange();
    showingAllClients_ = false;
    searchClientId_.reset();
    client_.setAllClients(false);
    client_.setMapClientScope(std::nullopt);
    // Forced, as the bootstrap held so far was read within the search client's scope.
    auto reloaded = reloadAfterStop(token, true);
    co_await reloaded;
}

QCoro::Task<> LiveMapController::selectClient(QString clientId)
{
    if (disposed_)
        co_return;
    // At most one reason is kept, the fixed scopes first, and it is checked before anything is
    // reset, so a refused choice leaves the current map running.
    std::optional<QStringView> refusal;
    if (focusedAsset_)
        refusal = live_map_text::singleAssetChangeClients;
    else if (assetIds_)
        refusal = live_map_text::selectionChangeClients;
    else if (!preparedBootstrap_ || !preparedBootstrap_->isSuperuser || !preparedBootstrap_->hasClient(clientId))
        refusal = live_map_text::chooseAvailableClient;
    if (refusal) {
        error_ = refusal->toString();
        notify();
        co_return;
    }
    const Token token = resetForScopeChange();
    showingAllClients_ = false;
    searchClientId_.reset();
    client_.setMapClientScope(std::nullopt);
    client_.setAllClients(false);
    chosenClientId_ = clientId;
    selectingClient_ = running_;
    notify();
    auto stopped = waitForStop();
    co_await stopped;
    // A paused controller stops here with chosenClientId_ kept; the live load after resume then
    // selects the client on its own.
    if (!isCurrent(token))
        co_return;
    auto chosen = chooseClient(token, clientId);
    co_await chosen;
}

QCoro::Task<> LiveMapController::chooseClient(Token token, QString clientId)
{
    std::optional<LiveMapBootstrap> confirmed;
    std::exception_ptr failure;
    try {
        auto select = client_.selectClient(clientId);
        const LiveMapBootstrap selected = co_await select;
        // A reply for a superseded choice is dropped without being judged.
        if (isCurrent(token))
            confirmed = confirmedChoice(selected, clientId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isCurrent(token))
        co_return;
    if (failure) {
        clientChoiceFailed(failure);
        co_return;
    }
    preparedBootstrap_ = confirmed;
    // Cleared before the load, so that a later failure counts as an ordinary one and is retried.
    // The confirmed bootstrap is passed along, which spares reading it again.
    selectingClient_ = false;
    auto loaded = liveLoad(token, false, confirmed);
    co_await loaded;
}

QCoro::Task<> LiveMapController::clearClientSelection()
{
    if (disposed_ || focusedAsset_ || assetIds_)
        co_return;
    // There is no client choice to go back to here, so only a search client can be cleared, and
    // without one nothing happens.
    if (!preparedBootstrap_ || (!preparedBootstrap_->isSuperuser && preparedBootstrap_->clients.size() <= 1)) {
        auto cleared = clearSearchClient();
        co_await cleared;
        co_return;
    }
    // Goes back to the choice without loading: the bootstrap is kept, so needsClientSelection()
    // becomes true.
    resetForScopeChange();
    showingAllClients_ = false;
    chosenClientId_.reset();
    searchClientId_.reset();
    client_.setMapClientScope(std::nullopt);
    client_.setAllClients(false);
    // resetForScopeChange() set this for a running controller, but no load follows here to end it.
    loading_ = false;
    notify();
    auto stopped = waitForStop();
    co_await stopped;
}

QCoro::Task<> LiveMapController::clearFocusedAsset()
{
    if (disposed_ || !focusedAsset_)
        co_return;
    auto cleared = clearFixedScope();
    co_await cleared;
}

QCoro::Task<> LiveMapController::clearAssetSelection()
{
    if (disposed_ || !assetIds_)
        co_return;
    auto cleared = clearFixedScope();
    co_await cleared;
}

// Turns a focused asset or a selection into the plain live scope; which of the two was set no
// longer matters.
QCoro::Task<> LiveMapController::clearFixedScope()
{
    const Token token = resetForScopeChange();
    focusedAsset_.reset();
    assetIds_.reset();
    unavailableAssetIds_.clear();
    showingAllClients_ = false;
    chosenClientId_.reset();
    searchClientId_.reset();
    client_.setMapClientScope(std::nullopt);
    client_.setAllClients(false);
    // Kept as a member, so the forced read is not lost when the controller is paused and load()
    // returns at once; the next load that reads a bootstrap uses it.
    forceNextBootstrap_ = true;
    auto reloaded = reloadAfterStop(token, false);
    co_await reloaded;
}

} // namespace vantorel
