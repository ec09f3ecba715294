#include "sim/asset_control_ledger.h"
#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/route_values.h"
#include "sim/routes.h"

#include <QSet>

#include <variant>

namespace vantorel::sim {
namespace {

using nlohmann::json;

constexpr int maxBulkAssets = 100;
const QStringList editableFields{QStringLiteral("category_ids"), QStringLiteral("site_id")};

std::string idText(int id)
{
    return std::to_string(id);
}

/// The id of a JSON value that must be an id in text form.
std::optional<int> textId(const json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const auto id = route_values::id(QString::fromStdString(value.get<std::string>()));
    return id ? std::optional<int>(int(*id)) : std::nullopt;
}

json envelope(const RequestContext& ctx)
{
    return {{"version", 1}, {"website_user_id", ctx.account()->websiteUserId}};
}

json sitesJson(const RequestContext& ctx, int clientId)
{
    json list = json::array();
    const FleetClient* client = ctx.sim.fleet().client(clientId);
    for (const FleetSite& site : ctx.sim.fleet().sites()) {
        if (site.clientId != clientId)
            continue;
        list.push_back({{"id", idText(site.id)},
                        {"name", site.name.toStdString()},
                        {"customer_name", client ? client->customerName.toStdString() : std::string()},
                        {"client_name", client ? client->name.toStdString() : std::string()}});
    }
    return list;
}

json categoriesJson(const RequestContext& ctx)
{
    json list = json::array();
    for (const FleetCategory& category : ctx.sim.fleet().categories())
        list.push_back({{"id", idText(category.id)}, {"name", category.name.toStdString()}});
    return list;
}

json assignedCategories(const RequestContext& ctx, const AssetControlRecord& record)
{
    json list = json::array();
    for (const int id : record.categoryIds) {
        const FleetCategory* category = ctx.sim.fleet().category(id);
        list.push_back({{"id", idText(id)}, {"name", category ? category->name.toStdString() : std::string()}});
    }
    return list;
}

json capabilities(bool move)
{
    json fields = json::array();
    for (const QString& field : editableFields)
        fields.push_back(field.toStdString());
    return {{"editable_fields", fields},
            {"move", move},
            {"activate", false},
            {"deactivate", false},
            {"activation_ready", false}};
}

std::optional<SimResponse> unavailable(const RequestContext& ctx)
{
    const int status = ctx.sim.assetControl().unavailableStatus;
    if (status == 0)
        return std::nullopt;
    return SimResponse::jsonError(status, QStringLiteral("Native asset control is not available on this platform."));
}

/// The asset of an id the account sees, or the refusal.
std::variant<FleetAsset*, SimResponse> visibleAsset(RequestContext& ctx, int id)
{
    FleetAsset* asset = ctx.sim.fleet().asset(id);
    if (!asset)
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    if (!ctx.account()->seesClient(asset->clientId))
        return SimResponse::jsonError(403, QStringLiteral("This asset is not in your fleet."));
    return asset;
}

/// The assets of a body's "assets" list of {"id", "expected_revision"}, each at the revision it
/// names; otherwise the refusal (409 when one was changed since).
std::variant<QList<FleetAsset*>, SimResponse> assetsAtRevision(RequestContext& ctx, const json& body)
{
    const auto it = body.find("assets");
    if (it == body.end() || !it->is_array() || it->empty() || it->size() > maxBulkAssets)
        return route_values::badRequest(QStringLiteral("assets must list 1 to 100 assets."));
    QList<FleetAsset*> assets;
    QSet<int> seen;
    json conflicts = json::array();
    for (const json& entry : *it) {
        if (!entry.is_object() || entry.size() != 2 || !entry.contains("id") || !entry.contains("expected_revision")
            || !entry["expected_revision"].is_string())
            return route_values::badRequest(QStringLiteral("Each asset needs an id and its expected revision."));
        const std::optional<int> id = textId(entry["id"]);
        if (!id || seen.contains(*id))
            return route_values::badRequest(QStringLiteral("Asset ids must be distinct asset ids."));
        seen.insert(*id);
        auto found = visibleAsset(ctx, *id);
        if (std::holds_alternative<SimResponse>(found))
            return std::get<SimResponse>(found);
        FleetAsset* asset = std::get<FleetAsset*>(found);
        if (QString::fromStdString(entry["expected_revision"].get<std::string>())
            != ctx.sim.assetControl().revisionText(*asset))
            conflicts.push_back(idText(asset->id));
        assets.append(asset);
    }
    if (!conflicts.empty())
        return SimResponse::json(
            {{"detail", "Another change was saved for these assets. Reload and try again."}, {"conflicts", conflicts}},
            409);
    return assets;
}

/// The client every asset belongs to, or 0 when they belong to several.
int sharedClient(const QList<FleetAsset*>& assets)
{
    const int client = assets.first()->clientId;
    for (const FleetAsset* asset : assets)
        if (asset->clientId != client)
            return 0;
    return client;
}

/// The asset of the path's id, when asset control is served and the account sees it.
std::variant<FleetAsset*, SimResponse> pathAsset(RequestContext& ctx)
{
    if (auto refused = unavailable(ctx))
        return *refused;
    const auto id = route_values::id(ctx.captures.value(0));
    if (!id)
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    return visibleAsset(ctx, int(*id));
}

SimResponse editor(RequestContext& ctx)
{
    auto found = pathAsset(ctx);
    if (std::holds_alternative<SimResponse>(found))
        return std::get<SimResponse>(found);
    const FleetAsset& asset = *std::get<FleetAsset*>(found);
    AssetControlLedger& ledger = ctx.sim.assetControl();
    const AssetControlRecord& record = ledger.record(asset);
    json categoryIds = json::array();
    for (const int category : record.categoryIds)
        categoryIds.push_back(idText(category));
    const json sites = sitesJson(ctx, asset.clientId);
    json reply = envelope(ctx);
    reply["asset_id"] = idText(asset.id);
    reply["revision"] = ledger.revisionText(asset).toStdString();
    reply["values"] = {{"site_id", record.siteId ? json(idText(record.siteId)) : json(nullptr)},
                       {"category_ids", categoryIds}};
    reply["editable_fields"] = capabilities(true)["editable_fields"];
    reply["choices"] = json::object();
    reply["categories"] = categoriesJson(ctx);
    reply["sites"] = sites;
    reply["capabilities"] = capabilities(!sites.empty());
    return SimResponse::json(reply);
}

SimResponse bulkOptions(RequestContext& ctx)
{
    if (auto refused = unavailable(ctx))
        return *refused;
    const auto body = route_values::jsonBody(ctx);
    if (!body)
        return route_values::badRequest(QStringLiteral("The request body must be a JSON object."));
    auto checked = assetsAtRevision(ctx, *body);
    if (std::holds_alternative<SimResponse>(checked))
        return std::get<SimResponse>(checked);
    const QList<FleetAsset*> assets = std::get<QList<FleetAsset*>>(checked);
    // Sites belong to one client: assets of several clients share no destination.
    const int client = sharedClient(assets);
    const json sites = client ? sitesJson(ctx, client) : json::array();
    json ids = json::array();
    for (const FleetAsset* asset : assets)
        ids.push_back(idText(asset->id));
    json reply = envelope(ctx);
    reply["asset_ids"] = ids;
    reply["sites"] = sites;
    reply["capabilities"] = capabilities(!sites.empty());
    reply["categories"] = categoriesJson(ctx);
    reply["editable_fields"] = capabilities(true)["editable_fields"];
    reply["choices"] = json::object();
    return SimResponse::json(reply);
}

/// The category ids of an edit's "fields", when they are distinct known categories.
std::optional<QList<int>> editedCategories(const RequestContext& ctx, const json& fields)
{
    if (!fields.is_object() || fields.size() != 1 || !fields.contains("category_ids")
        || !fields["category_ids"].is_array())
        return std::nullopt;
    QList<int> ids;
    for (const json& value : fields["category_ids"]) {
        const std::optional<int> id = textId(value);
        if (!id || ids.contains(*id) || !ctx.sim.fleet().category(*id))
            return std::nullopt;
        ids.append(*id);
    }
    return ids;
}

SimResponse bulk(RequestContext& ctx)
{
    if (auto refused = unavailable(ctx))
        return *refused;
    const auto body = route_values::jsonBody(ctx);
    if (!body)
        return route_values::badRequest(QStringLiteral("The request body must be a JSON object."));
    const json& b = *body;
    const std::string operation = b.value("operation", json()).is_string() ? b["operation"].get<std::string>() : "";
    if (operation != "edit" && operation != "move")
        return route_values::badRequest(QStringLiteral("This bulk action is not available."));
    auto checked = assetsAtRevision(ctx, b);
    if (std::holds_alternative<SimResponse>(checked))
        return std::get<SimResponse>(checked);
    const QList<FleetAsset*> assets = std::get<QList<FleetAsset*>>(checked);

    std::optional<QList<int>> categories;
    int siteId = 0;
    if (operation == "edit") {
        if (b.contains("site_id") || !b.contains("fields"))
            return route_values::badRequest(QStringLiteral("An edit takes fields and no site."));
        categories = editedCategories(ctx, b["fields"]);
        if (!categories)
            return route_values::badRequest(QStringLiteral("category_ids must list distinct categories."));
    } else {
        if (b.contains("fields") || !b.contains("site_id"))
            return route_values::badRequest(QStringLiteral("A move takes a site and no fields."));
        const std::optional<int> site = textId(b["site_id"]);
        const FleetSite* target = site ? ctx.sim.fleet().site(*site) : nullptr;
        if (!target)
            return route_values::badRequest(QStringLiteral("site_id must be a site."));
        for (const FleetAsset* asset : assets)
            if (asset->clientId != target->clientId)
                return route_values::badRequest(QStringLiteral("The site belongs to another client."));
        siteId = target->id;
    }

    AssetControlLedger& ledger = ctx.sim.assetControl();
    json applied = json::array();
    json items = json::array();
    for (FleetAsset* asset : assets) {
        AssetControlRecord& record = ledger.record(*asset);
        if (categories)
            record.categoryIds = *categories;
        else
            record.siteId = asset->siteId = siteId;
        ++record.revision;
        applied.push_back(idText(asset->id));
        items.push_back({{"id", idText(asset->id)},
                         {"site_id", record.siteId ? json(idText(record.siteId)) : json(nullptr)},
                         {"categories", assignedCategories(ctx, record)}});
    }
    json reply = envelope(ctx);
    reply["operation"] = operation;
    reply["applied_ids"] = applied;
    reply["items"] = items;
    return SimResponse::json(reply);
}

// GET "/native-asset-control/assets/<id>/": the asset, its readings and the pages the account
// may open for it; the settings page is for superusers only.
SimResponse assetDetail(RequestContext& ctx)
{
    auto found = pathAsset(ctx);
    if (std::holds_alternative<SimResponse>(found))
        return std::get<SimResponse>(found);
    const FleetAsset& asset = *std::get<FleetAsset*>(found);
    const Fleet& fleet = ctx.sim.fleet();
    const std::string assetId = idText(asset.id);
    const auto action = [&](const char* key, const char* label, const char* page) {
        return json{{"key", key}, {"label", label}, {"path", std::string(page) + "?asset_id=" + assetId}};
    };
    json actions = json::array({action("web", "Open in Asset Control", "/asset-control-2/")});
    // Every asset of the demo fleet is active, so each has its map page.
    actions.push_back(action("map", "Show on map", "/map/"));
    if (ctx.account()->isSuperuser)
        actions.push_back(action("settings", "Asset settings", "/asset_settings/"));
    if (asset.hasTracker)
        actions.push_back(action("prestart", "Pre-starts", "/pre-start/"));
    json readings = json::object();
    if (asset.hasTracker) {
        readings["battery_voltage"] = asset.batteryV;
        readings["engine_hours"] = asset.engineHours;
    }
    json reply = envelope(ctx);
    reply["asset"] = {{"id", assetId}, {"name", fleet.assetName(asset).toStdString()}, {"active", true}};
    reply["readings"] = readings;
    reply["actions"] = actions;
    return SimResponse::json(reply);
}

} // namespace

void addAssetControlRoutes(Router& router)
{
    router.addPattern(QStringLiteral("^/native-asset-control/assets/([^/]+)/$"), {"GET"}, RouteKind::Json, assetDetail);
    router.addPattern(QStringLiteral("^/native-asset-control/assets/([^/]+)/edit/$"), {"GET"}, RouteKind::Json, editor);
    router.add(QStringLiteral("/native-asset-control/bulk-options/"), {"POST"}, RouteKind::Json, bulkOptions);
    router.add(QStringLiteral("/native-asset-control/bulk/"), {"POST"}, RouteKind::Json, bulk);
}

} // namespace vantorel::sim
