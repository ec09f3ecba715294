#pragma once

#include "live_map/client/live_map_asset.h"
#include "live_map/fleet/map_watchlist_facts.h"
#include "transport/request_context.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class Clock;
class LiveMapApi;

/// The readings of one facts fetch: each asset's facts and the platform's time when they were
/// read. Never changes; now() moves on with the device's monotonic clock, so a change of the
/// wall clock does not move it. The clock must outlive the snapshot.
class NativeWatchlistFactsSnapshot
{
public:
    NativeWatchlistFactsSnapshot(MapWatchlistTime observedAt, QHash<QString, MapWatchlistFacts> facts,
                                 const Clock& clock);

    /// The newest "observed_at" of the replies, or the device's time when nothing was asked.
    MapWatchlistTime observedAt() const { return m_observedAt; }
    const QHash<QString, MapWatchlistFacts>& facts() const { return *m_facts; }
    /// The facts of one asset, or null when the replies had none for it.
    const MapWatchlistFacts* factsFor(const QString& assetId) const;
    /// The platform's current time as estimated here: observedAt() plus the monotonic time
    /// elapsed since the snapshot was made.
    MapWatchlistTime now() const;

    /// The same fetch's readings: snapshots share their facts, so this compares no facts.
    bool operator==(const NativeWatchlistFactsSnapshot& other) const
    {
        return m_facts == other.m_facts && m_observedAt == other.m_observedAt;
    }

private:
    MapWatchlistTime m_observedAt;
    std::shared_ptr<const QHash<QString, MapWatchlistFacts>> m_facts;
    const Clock* m_clock;
    qint64 m_startedMs;
};

/// Fetches the watchlist readings of the map's assets for one load: per client, in batches of
/// at most 500 ids, one request at a time, checking after every wait that the load is still
/// wanted and that the web session is the one it started with, and accepting a reply only when
/// it answers exactly what was asked. The map makes one for each load and drops it after.
class NativeWatchlistFactsApi
{
public:
    /// Whether the load that made this client is still wanted.
    using IsActive = std::function<bool()>;

    static constexpr qsizetype maxBatch = 500;

    /// `api` is not owned (the client never closes it); `websiteUserId` is the account's id as
    /// decimal text, or none to read it from the platform.
    NativeWatchlistFactsApi(LiveMapApi& api, std::optional<QString> websiteUserId, IsActive isActive);

    /// The facts of `assets` (their ids and "client_id"s). Fails with a LiveMapException (load
    /// no longer wanted, asset scope, sign-in, account change, or the request's own failure) or
    /// a LiveMapFormatError (a reply that does not answer the request); never gives part of a
    /// fetch.
    QCoro::Task<NativeWatchlistFactsSnapshot> fetch(RequestContext context, QList<LiveMapAsset> assets) const;

private:
    QPointer<LiveMapApi> m_api;
    std::optional<QString> m_websiteUserId;
    IsActive m_isActive;
};

/// What the map says when a watchlist load fails: a platform without watchlists (404) asks for
/// the server update, anything else could not refresh.
QString mapWatchlistRefreshFailure(std::exception_ptr failure);

namespace watchlist_text {
inline constexpr QStringView noLongerActive = u"The watchlist is no longer active.";
inline constexpr QStringView scopeNotVerified = u"The watchlist asset scope could not be verified.";
inline constexpr QStringView signInForReadings = u"Sign in again to load watchlist readings.";
inline constexpr QStringView accountChanged = u"Your account changed. Reload the watchlist.";
inline constexpr QStringView responseNotVerified = u"The watchlist response could not be verified.";
inline constexpr QStringView invalidReadings = u"Invalid watchlist readings.";
inline constexpr QStringView unrequestedReadings = u"Unrequested or duplicate watchlist readings.";
inline constexpr QStringView needsServerUpdate = u"Watchlists need the server update.";
inline constexpr QStringView couldNotRefresh = u"Could not refresh watchlist readings.";
} // namespace watchlist_text

} // namespace vantorel
