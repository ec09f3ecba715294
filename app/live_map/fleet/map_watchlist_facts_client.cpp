/*
 * Fetches the watchlist facts of a list of assets and returns them as a snapshot that keeps its
 * own running time. fetchFacts groups the assets by client, notes the current web session, settles
 * the website user id and then posts one batch after another. The session is compared again before
 * and after each batch, and each reply must fit the user, the batch and the first reply's
 * freshness window, so one snapshot cannot mix accounts. The result is all or nothing: a failure
 * on the way throws and the readings collected so far are dropped.
 */
#include "live_map/fleet/map_watchlist_facts_client.h"

#include "core/clock.h"
#include "core/validation.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_exception.h"

#include <QSet>

namespace vantorel {

namespace {

constexpr qint64 maxEntityId = 2147483647;
// One day. verifiedHeader accepts a window from 1 up to and including this.
constexpr qint64 maxFreshnessMinutes = 1440;
const QString factsPath = QStringLiteral("/map-view/native-watchlist-facts/");

/// The ids of one client (or of no client), in list order.
struct ClientGroup
{
    std::optional<QString> clientId;
    QStringList assetIds;
};

/// What one fetch needs, copied into it: the fetch goes on after its client object is gone.
struct FetchScope
{
    QPointer<LiveMapApi> api;
    std::optional<QString> websiteUserId;
    NativeWatchlistFactsApi::IsActive isActive;

    // Needed again after each co_await, since the API object may have been destroyed or the load
    // given up meanwhile; the QPointer turns null in the first case. The returned reference should
    // not be kept across a suspension without a new check.
    LiveMapApi& ensureActive() const
    {
        if (!api || !isActive())
            throw LiveMapException(watchlist_text::noLongerActive.toString());
        return *api;
    }
};

[[noreturn]] void refuseFactsClient(QStringView sentence)
{
    throw LiveMapFormatError(sentence.toString());
}

// Groups appear in the order their client is first met: assets a, b and c of clients 7, none and 7
// give {a, c} and {b}. One bad or repeated id refuses the whole list, before a request is sent.
QList<ClientGroup> groupByClient(const QList<LiveMapAsset>& assets)
{
    const LiveMapException unverified(watchlist_text::scopeNotVerified.toString());
    QList<ClientGroup> groups;
    // Keyed by the client id, the empty text for the assets without one.
    QHash<QString, qsizetype> groupOf;
    // Spans the groups, so an asset listed under two clients counts as a repeat too.
    QSet<QString> seen;
    for (const LiveMapAsset& asset : assets) {
        const QString& assetId = asset.assetId();
        const std::optional<QString> clientId = asset.clientId();
        if (!validation::isEntityId(assetId, maxEntityId) || seen.contains(assetId)
            || (clientId && !validation::isEntityId(*clientId, maxEntityId)))
            throw unverified;
        seen.insert(assetId);
        const QString key = clientId.value_or(QString());
        const auto found = groupOf.constFind(key);
        if (found == groupOf.cend()) {
            // The size before the append is the new group's index. An index stays valid when the
            // list grows and moves its elements, which a pointer would not.
            groupOf.insert(key, groups.size());
            groups.append({clientId, {assetId}});
        } else {
            groups[*found].assetIds.append(assetId);
        }
    }
    return groups;
}

/// The web session now, or none when there is none to send.
QCoro::Task<std::optional<QString>> readWebSession(LiveMapApi& api)
{
    try {
        auto read = api.readSession();
        const QString session = co_await read;
        co_return session.isEmpty() ? std::nullopt : std::optional<QString>(session);
    } catch (const LiveMapException& failure) {
        // Only the need to sign in is read as "no session"; other failures, such as a lost
        // connection, go on to the caller.
        if (!failure.needsSignIn())
            throw;
    }
    co_return std::nullopt;
}

// `scope` is a reference, so the caller has to keep it alive until the task ends; fetchFacts does
// so by awaiting the task while holding the scope in its own frame.
QCoro::Task<> verifySession(const FetchScope& scope, QString expected)
{
    LiveMapApi& api = scope.ensureActive();
    auto read = readWebSession(api);
    const std::optional<QString> session = co_await read;
    scope.ensureActive();
    // A session that has ended reads as none, which differs from the expected text, so signing out
    // counts as a changed account too.
    if (session != expected)
        throw LiveMapException(watchlist_text::accountChanged.toString());
}

/// The reply's "freshness_minutes" and "observed_at" once it answers the request's shape.
struct ReplyHeader
{
    qint64 freshnessMinutes = 0;
    MapWatchlistTime observedAt;
};

ReplyHeader verifiedHeader(const Json& reply, const QString& websiteUserId, qsizetype batchSize,
                           std::optional<qint64> firstFreshness)
{
    const Json* version = jsonMember(reply, "version");
    const Json* account = jsonMember(reply, "website_user_id");
    const Json* observed = jsonMember(reply, "observed_at");
    const Json* freshness = jsonMember(reply, "freshness_minutes");
    const Json* assets = jsonMember(reply, "assets");
    // 0 stands for a window that is missing or not an integer: both are refused below.
    const qint64 minutes = freshness ? jsonInt64(*freshness).value_or(0) : 0;
    // The order matters: each pointer is tested before it is dereferenced. A reply may hold fewer
    // assets than the batch but not more, and its window must equal the first batch's, as the
    // snapshot's facts share one window.
    const bool shaped = version && version->is_number() && *version == 1 && account
        && jsonString(*account) == websiteUserId && observed && observed->is_string() && minutes >= 1
        && minutes <= maxFreshnessMinutes && (!firstFreshness || minutes == *firstFreshness) && assets
        && assets->is_array() && qsizetype(assets->size()) <= batchSize;
    if (!shaped)
        refuseFactsClient(watchlist_text::responseNotVerified);
    std::optional<MapWatchlistTime> observedAt;
    // A malformed time stamp is caught so that it ends in the same "not verified" sentence as the
    // other header faults.
    try {
        observedAt = readMapWatchlistTime(observed);
    } catch (const LiveMapFormatError&) {
    }
    if (!observedAt)
        refuseFactsClient(watchlist_text::responseNotVerified);
    return {minutes, *observedAt};
}

QCoro::Task<NativeWatchlistFactsSnapshot> fetchFacts(FetchScope scope, RequestContext context,
                                                     QList<LiveMapAsset> assets)
{
    LiveMapApi& api = scope.ensureActive();
    const QList<ClientGroup> groups = groupByClient(assets);
    // Nothing to ask for, so no session is needed and no request is made; the local clock supplies
    // the snapshot's time.
    if (groups.isEmpty())
        co_return NativeWatchlistFactsSnapshot(mapWatchlistTime(api.clock().now()), {}, api.clock());

    auto readExpected = readWebSession(api);
    const std::optional<QString> expected = co_await readExpected;
    scope.ensureActive();
    if (!expected)
        throw LiveMapException(watchlist_text::signInForReadings.toString(), {.needsSignIn = true});
    const QString session = *expected;

    QString websiteUserId;
    // An id given at construction saves the profile request.
    if (scope.websiteUserId) {
        websiteUserId = *scope.websiteUserId;
    } else {
        auto readProfile = scope.ensureActive().fetchOwnProfileId(context);
        websiteUserId = QString::number(co_await readProfile);
    }

    // The profile lookup may have suspended for long, so the session is compared before bootstrap
    // and again after it; otherwise the user id and the prepared state could belong to different
    // accounts.
    scope.ensureActive();
    auto before = verifySession(scope, session);
    co_await before;
    auto prepare = scope.ensureActive().bootstrap(context);
    co_await prepare;
    auto prepared = verifySession(scope, session);
    co_await prepared;

    QHash<QString, MapWatchlistFacts> facts;
    std::optional<qint64> freshness;
    std::optional<MapWatchlistTime> newest;
    for (const ClientGroup& group : groups) {
        // mid() cuts the last batch short at the end of the list, so a group of two and a half
        // batches takes three requests.
        for (qsizetype start = 0; start < group.assetIds.size(); start += NativeWatchlistFactsApi::maxBatch) {
            const QStringList batch = group.assetIds.mid(start, NativeWatchlistFactsApi::maxBatch);
            auto beforeBatch = verifySession(scope, session);
            co_await beforeBatch;

            LiveMapApi& client = scope.ensureActive();
            Json ids = Json::array();
            for (const QString& id : batch)
                ids.push_back(id.toStdString());
            std::optional<Json> reply;
            // C++ does not allow co_await inside a catch block, so the failure is parked here
            // until the session check below has run.
            std::exception_ptr failure;
            try {
                auto sent = client.postJson(client.withMapClient(context, group.clientId), factsPath,
                                            Json{{"asset_ids", std::move(ids)}});
                reply = co_await sent;
            } catch (const LiveMapException&) {
                failure = std::current_exception();
            }
            // A changed account or a load no longer wanted wins over the request's own failure.
            auto afterBatch = verifySession(scope, session);
            co_await afterBatch;
            // Past this line `reply` is set, which makes dereferencing it valid.
            if (failure)
                std::rethrow_exception(failure);

            const ReplyHeader header = verifiedHeader(*reply, websiteUserId, batch.size(), freshness);
            freshness = header.freshnessMinutes;
            // The latest time among the batches becomes the snapshot's start, so facts from
            // earlier batches are aged from that later moment.
            if (!newest || header.observedAt > *newest)
                newest = header.observedAt;
            const QSet<QString> asked(batch.cbegin(), batch.cend());
            for (const Json& element : reply->at("assets")) {
                if (!element.is_object())
                    refuseFactsClient(watchlist_text::invalidReadings);
                MapWatchlistFacts read = MapWatchlistFacts::fromJson(element, header.freshnessMinutes);
                // An id outside this batch or one already stored refuses the reply. An id that was
                // asked for but left out is accepted, and factsFor() then returns null for it.
                if (!asked.contains(read.assetId()) || facts.contains(read.assetId()))
                    refuseFactsClient(watchlist_text::unrequestedReadings);
                facts.insert(read.assetId(), std::move(read));
            }
        }
    }
    // `newest` is set by now: there is at least one group, each group holds at least one id, and
    // so at least one header was read.
    co_return NativeWatchlistFactsSnapshot(*newest, std::move(facts), scope.ensureActive().clock());
}

} // namespace

// Copies of a snapshot share one immutable hash. The clock is kept as a pointer and has to outlive
// them.
NativeWatchlistFactsSnapshot::NativeWatchlistFactsSnapshot(MapWatchlistTime observedAt,
                                                           QHash<QString, MapWatchlistFacts> facts, const Clock& clock)
    : m_observedAt(observedAt)
    , m_facts(std::make_shared<const QHash<QString, MapWatchlistFacts>>(std::move(facts)))
    , m_clock(&clock)
    , m_startedMs(clock.monotonicMs())
{ }

// The pointer leads into the shared hash and stays valid only while some copy of the snapshot
// lives.
const MapWatchlistFacts* NativeWatchlistFactsSnapshot::factsFor(const QString& assetId) const
{
    const auto found = m_facts->constFind(assetId);
    return found == m_facts->cend() ? nullptr : &*found;
}

// Adds the monotonic time since construction to the reply's time, so a change of the device's wall
// clock does not age the facts. Observed at 12:00:00 and asked 90000 ms later, it gives 12:01:30.
MapWatchlistTime NativeWatchlistFactsSnapshot::now() const
{
    return m_observedAt + std::chrono::milliseconds(m_clock->monotonicMs() - m_startedMs);
}

NativeWatchlistFactsApi::NativeWatchlistFactsApi(LiveMapApi& api, std::optional<QString> websiteUserId,
                                                 IsActive isActive)
    : m_api(&api)
    , m_websiteUserId(std::move(websiteUserId))
    , m_isActive(std::move(isActive))
{ }

QCoro::Task<NativeWatchlistFactsSnapshot> NativeWatchlistFactsApi::fetch(RequestContext context,
                                                                         QList<LiveMapAsset> assets) const
{
    // This is a plain function rather than a coroutine, so the running task holds copies of the
    // members and not `this`.
    return fetchFacts({m_api, m_websiteUserId, m_isActive}, std::move(context), std::move(assets));
}

QString mapWatchlistRefreshFailure(std::exception_ptr failure)
{
    try {
        // Rethrowing is how the type behind an exception_ptr is examined; the pointer must not be
        // null. Status 404 gets the server update sentence, and anything else falls through to the
        // general one.
        std::rethrow_exception(failure);
    } catch (const LiveMapException& error) {
        if (error.statusCode() == 404)
            return watchlist_text::needsServerUpdate.toString();
    } catch (...) {
    }
    return watchlist_text::couldNotRefresh.toString();
}

} // namespace vantorel
