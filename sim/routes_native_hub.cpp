#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/route_values.h"
#include "sim/routes.h"

#include <QRegularExpression>
#include <QSet>

namespace vantorel::sim {
namespace {

using nlohmann::json;
using namespace route_values;

const QStringList searchTypes{QStringLiteral("asset"), QStringLiteral("client"), QStringLiteral("customer"),
                              QStringLiteral("site")};

std::string str(const QString& text)
{
    return text.toStdString();
}

json textOrNull(const QString& text)
{
    return text.isEmpty() ? json(nullptr) : json(str(text));
}

/// Every word of the query occurs in one of the texts.
bool matches(const QStringList& words, const QStringList& texts)
{
    const QString haystack = texts.join(QLatin1Char(' ')).toLower();
    for (const QString& word : words)
        if (!haystack.contains(word))
            return false;
    return true;
}

json scopedPageAction(const QString& type, int id, int clientId)
{
    return {{"kind", "web"},
            {"client_id", std::to_string(clientId)},
            {"path", "/asset-control-2/?scope=" + str(type) + "&id=" + std::to_string(id)}};
}

// GET "/native-hub/search/": the clients, customers, sites and assets of every client the user
// may see whose texts hold every word of "q". Each client has one customer of the same id.
SimResponse search(RequestContext& ctx)
{
    const QUrlQuery& query = ctx.request.query;
    const QString text = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    if (text.size() < 2 || text.size() > 120)
        return badRequest(QStringLiteral("q must have 2 to 120 characters."));
    int limit = 30;
    if (query.hasQueryItem(QStringLiteral("limit"))) {
        const std::optional<qint64> asked = id(query.queryItemValue(QStringLiteral("limit")), 2, 50);
        if (!asked)
            return badRequest(QStringLiteral("limit must be from 1 to 50."));
        limit = int(*asked);
    }
    QSet<QString> types(searchTypes.cbegin(), searchTypes.cend());
    if (query.hasQueryItem(QStringLiteral("types"))) {
        types.clear();
        for (const QString& type : query.queryItemValue(QStringLiteral("types"), QUrl::FullyDecoded).split(QLatin1Char(','))) {
            if (!searchTypes.contains(type))
                return badRequest(QStringLiteral("types must name asset, client, customer or site."));
            types.insert(type);
        }
    }
    const QStringList words = text.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const Fleet& fleet = ctx.sim.fleet();
    const QList<int> visible = ctx.visibleClients();
    QHash<int, int> assetsOfClient;
    QHash<int, int> assetsOfSite;
    for (const FleetAsset& a : fleet.assets()) {
        if (!visible.contains(a.clientId))
            continue;
        ++assetsOfClient[a.clientId];
        if (a.siteId)
            ++assetsOfSite[a.siteId];
    }

    json results = json::array();
    const auto full = [&] { return int(results.size()) >= limit; };
    for (const int clientId : visible) {
        const FleetClient* c = fleet.client(clientId);
        if (full() || !c || !types.contains(QStringLiteral("client")) || !matches(words, {c->name, c->code}))
            continue;
        results.push_back({{"type", "client"},
                           {"id", std::to_string(c->id)},
                           {"client_id", std::to_string(c->id)},
                           {"title", str(c->name)},
                           {"client_name", str(c->name)},
                           {"asset_count", assetsOfClient.value(c->id)},
                           {"actions", json::array({{{"kind", "map"}, {"client_id", std::to_string(c->id)}}})}});
    }
    for (const int clientId : visible) {
        const FleetClient* c = fleet.client(clientId);
        if (full() || !c || c->customerName.isEmpty() || !types.contains(QStringLiteral("customer"))
            || !matches(words, {c->customerName}))
            continue;
        results.push_back({{"type", "customer"},
                           {"id", std::to_string(c->id)},
                           {"customer_id", std::to_string(c->id)},
                           {"client_id", std::to_string(c->id)},
                           {"title", str(c->customerName)},
                           {"client_name", str(c->name)},
                           {"asset_count", assetsOfClient.value(c->id)},
                           {"actions", json::array({scopedPageAction(QStringLiteral("customer"), c->id, c->id)})}});
    }
    for (const FleetSite& s : fleet.sites()) {
        const FleetClient* c = fleet.client(s.clientId);
        if (full() || !c || !visible.contains(s.clientId) || !types.contains(QStringLiteral("site"))
            || !matches(words, {s.name}))
            continue;
        results.push_back({{"type", "site"},
                           {"id", std::to_string(s.id)},
                           {"site_id", std::to_string(s.id)},
                           {"customer_id", std::to_string(c->id)},
                           {"client_id", std::to_string(c->id)},
                           {"title", str(s.name)},
                           {"client_name", str(c->name)},
                           {"customer_name", str(c->customerName)},
                           {"asset_count", assetsOfSite.value(s.id)},
                           {"actions", json::array({scopedPageAction(QStringLiteral("site"), s.id, c->id)})}});
    }
    for (const FleetAsset& a : fleet.assets()) {
        if (full() || !visible.contains(a.clientId) || !types.contains(QStringLiteral("asset")))
            continue;
        const QString name = fleet.assetName(a);
        const QString reference = fleet.assetReference(a);
        const QString registration = fleet.registration(a);
        const QString serial = fleet.trackerSerial(a);
        const QString imei = fleet.imei(a);
        if (!matches(words, {name, reference, registration, serial, imei}))
            continue;
        const FleetClient* c = fleet.client(a.clientId);
        const FleetSite* s = fleet.site(a.siteId);
        const FleetCategory* cat = fleet.category(a.categoryId);
        const std::string assetId = std::to_string(a.id);
        const std::string clientId = std::to_string(a.clientId);
        json actions = json::array({{{"kind", "map"}, {"asset_id", assetId}, {"client_id", clientId}},
                                    {{"kind", "history"}, {"asset_id", assetId}, {"client_id", clientId}}});
        if (a.hasTracker)
            actions.push_back({{"kind", "prestart"}, {"asset_id", assetId}, {"client_id", clientId}});
        json hit = {{"type", "asset"},
                    {"id", assetId},
                    {"client_id", clientId},
                    {"title", str(name)},
                    {"subtitle", cat ? str(cat->name) : std::string()},
                    {"client_name", c ? str(c->name) : std::string()},
                    {"reference", textOrNull(reference)},
                    {"registration", textOrNull(registration)},
                    {"serial_number", textOrNull(serial)},
                    {"imei", textOrNull(imei)},
                    {"categories", cat ? json::array({str(cat->name)}) : json::array()},
                    {"actions", actions}};
        if (s) {
            hit["site_id"] = std::to_string(s->id);
            hit["site_name"] = str(s->name);
            hit["customer_id"] = clientId;
            hit["customer_name"] = c ? str(c->customerName) : std::string();
        }
        results.push_back(std::move(hit));
    }
    return SimResponse::json(
        {{"version", 1}, {"website_user_id", std::to_string(ctx.account()->websiteUserId)}, {"results", results}});
}

} // namespace

void addNativeHubRoutes(Router& router)
{
    router.add(QStringLiteral("/native-hub/search/"), {"GET"}, RouteKind::Json, search);
}

} // namespace vantorel::sim
