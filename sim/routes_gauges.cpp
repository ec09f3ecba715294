/*
 * Serves the three JSON calls that read, save and reset gauge layouts. Each call first turns
 * asset_id into an asset whose client the account sees; the two writing calls share a further step
 * that settles the scope and the account's right to write to it. The helpers return a variant that
 * holds either the value or the refusal to send, and a handler stops at the first refusal. The
 * layouts are held by the simulator's gauge layout store, so nothing is kept here between
 * requests.
 */
#include "sim/gauge_layouts.h"
#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/route_values.h"
#include "sim/routes.h"

namespace vantorel::sim {
namespace {

using nlohmann::json;
using namespace route_values;

QString clientNameOf(PlatformSimulator& sim, const FleetAsset& asset)
{
    const FleetClient* client = sim.fleet().client(asset.clientId);
    return client ? client->name : QString();
}

/// The asset of an id, when the account sees its client. Layouts are the account's, not the
/// map's, so the map's client choice does not narrow them.
std::variant<const FleetAsset*, SimResponse> gaugeVisibleAsset(RequestContext& ctx, const QString& text)
{
    const auto assetId = id(text);
    if (!assetId)
        return badRequest(QStringLiteral("asset_id must be an asset id written as text."));
    const FleetAsset* asset = ctx.sim.fleet().asset(int(*assetId));
    // An unknown asset and one of a client the account does not see get the same 404, so the reply
    // does not tell them apart.
    if (!asset || !ctx.visibleClients().contains(asset->clientId))
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    return asset;
}

SimResponse readLayout(RequestContext& ctx)
{
    const auto found =
        gaugeVisibleAsset(ctx, ctx.request.query.queryItemValue(QStringLiteral("asset_id"), QUrl::FullyDecoded));
    if (std::holds_alternative<SimResponse>(found))
        return std::get<SimResponse>(found);
    const FleetAsset& asset = *std::get<const FleetAsset*>(found);
    return SimResponse::json(
        ctx.sim.gaugeLayouts().document(*ctx.account(), asset.id, asset.clientId, clientNameOf(ctx.sim, asset)));
}

/// The scope and asset of a save or reset body, or the refusal to send.
struct Target
{
    GaugeLayoutStore::Scope scope;
    const FleetAsset* asset;
    json body;
};

std::variant<Target, SimResponse> writeTarget(RequestContext& ctx)
{
    std::optional<json> body = jsonBody(ctx);
    if (!body)
        return badRequest(QStringLiteral("Send a JSON object."));
    // Indexing a non-const json object adds a null for a missing key, so a body without scope
    // fails the string test and is refused instead of throwing.
    const json& scopeText = (*body)["scope"];
    const auto scope =
        scopeText.is_string() ? GaugeLayoutStore::parseScope(scopeText.get<std::string>()) : std::nullopt;
    if (!scope)
        return badRequest(QStringLiteral("scope must be user_asset, user, shared_asset or client."));
    const json& idText = (*body)["asset_id"];
    const auto found =
        gaugeVisibleAsset(ctx, idText.is_string() ? QString::fromStdString(idText.get<std::string>()) : QString());
    if (std::holds_alternative<SimResponse>(found))
        return std::get<SimResponse>(found);
    const FleetAsset* asset = std::get<const FleetAsset*>(found);
    if (!GaugeLayoutStore::mayWrite(*ctx.account(), *scope))
        return SimResponse::json({{"ok", false}, {"error", "You may not change gauge settings for everyone."}}, 403);
    return Target{*scope, asset, std::move(*body)};
}

SimResponse saveLayout(RequestContext& ctx)
{
    auto target = writeTarget(ctx);
    if (std::holds_alternative<SimResponse>(target))
        return std::get<SimResponse>(target);
    Target& t = std::get<Target>(target);
    json layout = t.body["layout"];
    // Has to pass before the lines below read order and hidden. A body without a layout arrives
    // here as null.
    if (const auto why = GaugeLayoutStore::invalidLayout(t.scope, layout))
        return badRequest(*why);
    // Only a UserAsset layout is stored as sent. For the other scopes it is rebuilt from three
    // keys, so a layout with v, order, hidden and an extra x is saved without x.
    if (t.scope != GaugeLayoutStore::Scope::UserAsset)
        layout = {{"v", 1}, {"order", layout["order"]}, {"hidden", layout["hidden"]}};
    ctx.sim.gaugeLayouts().save(t.scope, ctx.account()->websiteUserId, t.asset->id, t.asset->clientId,
                                std::move(layout));
    return SimResponse::json({{"ok", true}});
}

// Needs only scope and asset_id in the body; a layout sent along is ignored.
SimResponse resetLayout(RequestContext& ctx)
{
    auto target = writeTarget(ctx);
    if (std::holds_alternative<SimResponse>(target))
        return std::get<SimResponse>(target);
    const Target& t = std::get<Target>(target);
    ctx.sim.gaugeLayouts().reset(t.scope, ctx.account()->websiteUserId, t.asset->id, t.asset->clientId);
    return SimResponse::json({{"ok", true}});
}

} // namespace

void addGaugeRoutes(Router& router)
{
    router.add(QStringLiteral("/gauges/layout/"), {"GET"}, RouteKind::Json, readLayout).mapAccess = true;
    router.add(QStringLiteral("/gauges/layout/save/"), {"POST"}, RouteKind::Json, saveLayout).mapAccess = true;
    router.add(QStringLiteral("/gauges/layout/reset/"), {"POST"}, RouteKind::Json, resetLayout).mapAccess = true;
}

} // namespace vantorel::sim
