/*
 * Fetches the readings that watchlist rules are judged against and holds them in m_watchlist under
 * a key describing the fleet they were asked for. loadWatchlistFacts decides whether a fetch is
 * due, and fetchWatchlistFacts runs it as a coroutine that drops a late answer. Changing the rules
 * first discards held readings through invalidateWatchlist. Each change of rules or readings
 * advances fleetFilterGeneration, so code comparing that number sees that the filtered fleet may
 * differ.
 */
#include "live_map/screen/live_map_screen_state.h"

#include "core/clock.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/fleet/map_watchlist_facts.h"

#include <QPointer>

#include <algorithm>

namespace vantorel {

namespace {

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

void LiveMapScreenState::loadWatchlistFacts(bool force)
{
    // force overrides none of these conditions; with no rules there is nothing to judge, so no
    // readings are requested.
    if (m_released || !m_scope.active || toolsScopeUnavailable() || m_filters.watchlistRules.isEmpty()
        || !m_data->preparedBootstrap() || clientBusy() || assetsLoading() || !m_inputs.fetchWatchlistFacts)
        return;
    QList<LiveMapAsset> paired = assets();
    LiveMapScreenWatchlist::KeyInputs inputs{paired.size(), 0, m_favourites.favouritesOnly,
                                             m_data->showingAllClients(),
                                             m_scope.viewScope ? std::optional(m_scope.viewScope->accountNamespace())
                                                               : std::nullopt};
    // Adding the hashes makes the sum independent of asset order, and it uses each asset's own
    // client, so the comparison below needs no lookups or sorting.
    for (const LiveMapAsset& asset : std::as_const(paired))
        inputs.idSum += qHashMulti(0, asset.assetId(), asset.clientId().value_or(QString()));
    // factsKey is set before a fetch starts and stays after a failure, so a retry needs force, a
    // different key or an invalidation.
    if (!force && inputs == m_watchlist.keyInputs && m_watchlist.factsKey)
        return;
    // Each asset goes with the client its tile shows, which the readings are asked under.
    const FleetAssetLookups lookups = fleetAssetLookups();
    QStringList pairs;
    pairs.reserve(paired.size());
    for (LiveMapAsset& asset : paired) {
        const std::optional<QString> own = asset.clientId();
        std::optional<QString> client = lookups.resolvedClientId(asset);
        if (!client)
            client = own;
        if (client && client != own)
            asset = asset.merge(Json{{"client_id", client->toStdString()}});
        // Asset a7 under client c2 gives "c2:a7"; with no client at all it gives ":a7".
        pairs.append(client.value_or(QString()) + u':' + asset.assetId());
    }
    // Sorted so that the same fleet in another order yields the same key.
    pairs.sort();
    // With no view scope, favourites off and all clients shown, two assets might give
    // "null|false|true|c1:a1,c2:a7".
    const QString key = (m_scope.viewScope ? m_scope.viewScope->accountNamespace() : QStringLiteral("null")) + u'|'
        + flag(m_favourites.favouritesOnly) + u'|' + flag(m_data->showingAllClients()) + u'|' + pairs.join(u',');
    // The new inputs are stored so the next call can leave early. Even a forced call does not
    // start a second fetch while one for this key is running.
    if (key == m_watchlist.factsKey) {
        m_watchlist.keyInputs = inputs;
        if (m_watchlist.loading || !force)
            return;
    }
    // Taking a new token outdates the previous one, so an older fetch still running cannot store
    // its answer.
    const Generation::Token token = m_watchlist.generation.next();
    // A forced reload of the same fleet keeps its readings shown until the new ones come.
    if (key != m_watchlist.factsKey && m_watchlist.facts) {
        m_watchlist.facts.reset();
        m_filters.fleetFilterGeneration.next();
    }
    m_watchlist.factsKey = key;
    m_watchlist.keyInputs = inputs;
    m_watchlist.loading = true;
    m_watchlist.error.reset();
    emitChanged();
    // A QCoro task runs at once up to its first suspension, so the state above must be set first
    // or it could overwrite an early outcome.
    fetchWatchlistFacts(token, std::move(paired));
}

QCoro::Task<> LiveMapScreenState::fetchWatchlistFacts(Generation::Token token, QList<LiveMapAsset> assets)
{
    // The screen may be destroyed while the fetch is suspended, so self is tested before any
    // member is touched afterwards.
    QPointer<LiveMapScreenState> self(this);
    const std::optional<QString> clientId = m_data->selectedClientId();
    const bool allClients = m_data->showingAllClients();
    const std::optional<MapViewScope> scope = m_scope.viewScope;
    // The client, the all-clients flag and the scope are captured by value, so a switch of view
    // during the fetch makes the answer stale even if no new token was issued.
    const auto current = [self, token, clientId, allClients, scope] {
        return self && !self->m_released && self->m_scope.active && token.isCurrent()
            && self->m_data->selectedClientId() == clientId && self->m_data->showingAllClients() == allClients
            && self->m_scope.viewScope == scope;
    };
    const std::optional<QString> websiteUserId =
        scope ? std::optional<QString>(QString::number(scope->websiteUserId())) : std::nullopt;
    try {
        auto fetching = m_inputs.fetchWatchlistFacts(websiteUserId, current, std::move(assets));
        NativeWatchlistFactsSnapshot snapshot = co_await fetching;
        if (!current())
            co_return;
        m_watchlist.facts = std::move(snapshot);
        m_watchlist.loading = false;
        m_filters.fleetFilterGeneration.next();
        emit statsRefreshRequested(false);
    } catch (...) {
        // Unlike current(), this ignores the selected client and scope: a failure is recorded as
        // long as the token is the latest.
        if (!self || m_released || !token.isCurrent())
            co_return;
        const std::exception_ptr failure = std::current_exception();
        m_watchlist.loading = false;
        // Readings kept through a forced reload stay in place beside the error.
        m_watchlist.error = mapWatchlistRefreshFailure(failure);
        // Rethrown only to find its type; other exceptions end here because the error is already
        // stored.
        try {
            std::rethrow_exception(failure);
        } catch (const LiveMapException& map) {
            if (map.needsSignIn())
                reportSessionExpired();
        } catch (...) {
        }
    }
    emitChanged();
}

void LiveMapScreenState::invalidateWatchlist()
{
    // Outdates a running fetch first, so it cannot refill what is cleared below. No signal is
    // emitted here; the callers do that.
    m_watchlist.generation.next();
    if (m_watchlist.facts)
        m_filters.fleetFilterGeneration.next();
    m_watchlist.facts.reset();
    m_watchlist.factsKey.reset();
    m_watchlist.keyInputs.reset();
    m_watchlist.error.reset();
    m_watchlist.loading = false;
}

MapWatchlistTime LiveMapScreenState::watchlistNow() const
{
    // While readings are held, rules are judged at the snapshot's own time rather than the running
    // clock.
    if (m_watchlist.facts)
        return m_watchlist.facts->now();
    return MapWatchlistTime(std::chrono::milliseconds(m_services.clock->nowMs()));
}

int LiveMapScreenState::watchlistUndecidedCount() const
{
    const QList<MapWatchlistRule>& rules = m_filters.watchlistRules;
    if (rules.isEmpty())
        return 0;
    const MapWatchlistTime now = watchlistNow();
    const QList<LiveMapAsset> loaded = assets();
    // An empty result means the rules could decide neither way. If 3 of 5 loaded assets get a
    // verdict, this returns 2.
    return int(std::count_if(loaded.cbegin(), loaded.cend(), [&](const LiveMapAsset& asset) {
        const MapWatchlistFacts* facts = m_watchlist.facts ? m_watchlist.facts->factsFor(asset.assetId()) : nullptr;
        return !mapWatchlistMatches(rules, facts, now).has_value();
    }));
}

void LiveMapScreenState::applyWatchlistRules(QList<MapWatchlistRule> rules)
{
    if (m_released)
        return;
    // The rules must be stored and the old key dropped before loading, since the load leaves early
    // on empty rules or an unchanged key.
    m_filters.watchlistRules = std::move(rules);
    m_filters.fleetFilterGeneration.next();
    invalidateWatchlist();
    viewChanged();
    loadWatchlistFacts();
    emit statsRefreshRequested(false);
    emitChanged();
}

void LiveMapScreenState::clearWatchlist()
{
    if (m_released)
        return;
    m_filters.watchlistRules.clear();
    // Advanced here as well because invalidateWatchlist does so only when readings were held.
    m_filters.fleetFilterGeneration.next();
    invalidateWatchlist();
    viewChanged();
    emit statsRefreshRequested(false);
    emitChanged();
}

} // namespace vantorel
