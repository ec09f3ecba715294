/*
 * Answers a posted list of asset ids with the readings of each asset in one JSON reply. The
 * feature switch and the whole list are checked first, then the map scope, and only then are
 * assets read, so one bad id refuses the entire request. The clock is read once per request, so
 * the freshness of all assets is judged at the same instant.
 */
#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/route_values.h"
#include "sim/routes.h"

#include <QSet>
#include <cmath>

namespace vantorel::sim {
namespace {

using nlohmann::json;
using namespace route_values;

// The refusal text in watchlistFacts repeats this number.
constexpr int maxAssetIds = 500;
// How long the platform counts live readings as current.
constexpr int freshnessMinutes = 15;

// Halves round away from zero: 12.25 becomes 12.3.
double round1(double v)
{
    return std::round(v * 10.0) / 10.0;
}

// Zero or less means no time is known and gives null, not a date in 1970.
json timeOrNull(qint64 ms)
{
    return ms > 0 ? json(AssetJson::isoTime(ms)) : json(nullptr);
}

// Engine hours above zero are the sign of CAN data, so a tracker still at zero hours gets no fuel
// reading.
bool hasCanReadings(const FleetAsset& a)
{
    return a.hasTracker && a.engineHours > 0;
}

/// The readings of one asset as the platform has them now.
json factsOf(const FleetAsset& a, qint64 nowMs)
{
    const bool reporting = a.hasLocation() && a.activity != Activity::Silent && a.activity != Activity::NoComms24
        && a.activity != Activity::NoComms72;
    // Freshness goes by the time of receipt, while observed_at below is the time of recording, so
    // a record delivered late can be fresh and old at once. Exactly 15 minutes, 900000 ms, still
    // counts.
    const bool fresh = reporting && nowMs - a.receiveMs <= qint64(freshnessMinutes) * 60 * 1000;
    json facts = {{"asset_id", std::to_string(a.id)}, {"fresh", fresh}};
    if (!a.hasLocation()) {
        // The keys stay in the reply as null, so a reader finds them for an asset without a
        // location too.
        for (const char* key : {"observed_at", "idle_since", "ignition", "movement", "idling", "speed"})
            facts[key] = nullptr;
    } else {
        const bool idling = a.reported() == Activity::Stopped;
        facts["observed_at"] = AssetJson::isoTime(a.recordMs);
        facts["ignition"] = a.ignitionOn();
        facts["movement"] = a.moving();
        facts["idling"] = idling;
        facts["idle_since"] = idling ? timeOrNull(a.idleSinceMs) : json(nullptr);
        facts["speed"] = a.moving() ? round1(a.speedKmh) : 0.0;
    }
    facts["voltage"] = a.hasTracker ? json(round1(a.batteryV)) : json(nullptr);
    // Independent of the location. The "can" key appears only with CAN readings, whereas
    // fuel_percent is present either way.
    if (hasCanReadings(a)) {
        facts["can"] = {{"fresh", fresh}, {"recorded_at", AssetJson::isoTime(a.recordMs)}};
        facts["fuel_percent"] = round1(a.fuelPct);
    } else {
        facts["fuel_percent"] = nullptr;
    }
    return facts;
}

SimResponse watchlistFacts(RequestContext& ctx)
{
    if (!ctx.sim.watchlistsEnabled())
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    const std::optional<json> body = jsonBody(ctx);
    // Points into body, which must therefore outlive it. A body that is not an object contains no
    // key and ends in the same refusal.
    const json* ids = body && body->contains("asset_ids") ? &body->at("asset_ids") : nullptr;
    if (!ids || !ids->is_array() || ids->empty() || ids->size() > maxAssetIds)
        return badRequest(QStringLiteral("asset_ids must list 1 to 500 asset ids."));
    QList<int> wanted;
    QSet<int> seen;
    for (const json& value : *ids) {
        // Ids must be JSON strings: "12" can pass, the number 12 cannot.
        const auto assetId = value.is_string() ? id(QString::fromStdString(value.get<std::string>())) : std::nullopt;
        if (!assetId || seen.contains(int(*assetId)))
            return badRequest(QStringLiteral("asset_ids must be distinct asset ids written as text."));
        // The set only finds duplicates; the list keeps the order of the request for the reply.
        seen.insert(int(*assetId));
        wanted.append(int(*assetId));
    }
    const auto scoped = ctx.mapScope(true, false);
    if (std::holds_alternative<SimResponse>(scoped))
        return std::get<SimResponse>(scoped);
    const MapScope& scope = std::get<MapScope>(scoped);
    const qint64 now = ctx.sim.clock().nowMs();
    json assets = json::array();
    // Assets outside the request's client, or unknown, are left out of the reply.
    for (const int assetId : std::as_const(wanted)) {
        const FleetAsset* a = ctx.sim.fleet().asset(assetId);
        if (a && scope.clients.contains(a->clientId))
            assets.push_back(factsOf(*a, now));
    }
    return SimResponse::json({{"version", 1},
                              {"website_user_id", std::to_string(ctx.account()->websiteUserId)},
                              {"observed_at", AssetJson::isoTime(now)},
                              {"freshness_minutes", freshnessMinutes},
                              {"assets", assets}});
}

} // namespace

void addWatchlistRoutes(Router& router)
{
    // The flag is set on the route that add returns.
    router.add(QStringLiteral("/map-view/native-watchlist-facts/"), {"POST"}, RouteKind::Json, watchlistFacts)
        .mapAccess = true;
}

} // namespace vantorel::sim
