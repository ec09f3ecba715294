/*
 * Serves the live map: its page, its display script, the client switch and the JSON data behind
 * it. addMapRoutes() registers the handlers, which work on the RequestContext they are given and
 * read the shared fleet through ctx.sim. lastLocation() and allOtherData() ask mapScope() which
 * clients to show, and pass on its response when it yields one instead of a scope; the native
 * handlers check the account against each asset's client. JSON bodies pass through jsonBody() and
 * the ids in them through idFrom() before a lookup. setClient() stores the chosen client in the
 * session.
 */
#include "sim/csrf.h"
#include "sim/page_layout.h"
#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/route_values.h"
#include "sim/routes.h"
#include "sim/sim_random.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <thread>
#include <vector>

namespace vantorel::sim {
namespace {

using nlohmann::json;
using route_values::badRequest;

// Shared by the page's script tag and the route in addMapRoutes(), so the two cannot drift apart.
const QString MapScriptPath = QStringLiteral("/static/js/vantorel/map_view/map_view_display.js");
const QString GoogleMapsScriptHost = QStringLiteral("maps.googleapis.com");

// One tile of the stats panel. It holds bare pointers, so the texts must outlive the table; string
// literals do.
struct TileInfo
{
    const char* key;
    const char* title;
    const char* icon;
    // Pairs of metric key and label, in the order the page's JSON lists them.
    std::vector<std::pair<const char*, const char*>> metrics;
};

const std::vector<TileInfo>& statsTiles()
{
    // Built once, on the first call, and handed out by reference afterwards. The order here is the
    // order of the tiles in the HTML and of the rows in the JSON.
    static const std::vector<TileInfo> tiles = {
        {"fleet_status",
         "Fleet status",
         "fa-solid fa-truck",
         {{"operating", "Operating"},
          {"idling", "Idling"},
          {"moving", "Moving"},
          {"parked", "Parked"},
          {"immobilised", "Immobilised"},
          {"not_reporting", "Not reporting"},
          {"no_data", "No data received"}}},
        {"device_health",
         "Device health",
         "fa-solid fa-satellite-dish",
         {{"fresh", "Reporting (last 24h)"},
          {"stale", "Going quiet (24-72h)"},
          {"lost", "Lost (72h+)"},
          {"never", "Never reported"},
          {"no_device", "No tracker linked"}}},
        {"battery_health",
         "Battery health",
         "fa-solid fa-car-battery",
         {{"wired_no_power", "No external power"},
          {"low_internal", "Low backup battery"},
          {"healthy", "Battery healthy"},
          {"no_internal_reading", "No battery reading"}}},
        {"trackers_not_installed",
         "Tracker installs",
         "fa-solid fa-screwdriver-wrench",
         {{"not_installed", "Awaiting install"}, {"installed", "Installed"}}},
        {"active_faults",
         "Active faults",
         "fa-solid fa-triangle-exclamation",
         {{"total", "Active CANbus faults"},
          {"sev_1", "Severity 1 faults"},
          {"sev_2", "Severity 2 faults"},
          {"sev_3", "Severity 3 faults"},
          {"sev_none", "Ungraded faults"}}},
        {"low_fuel", "Low fuel", "fa-solid fa-gas-pump", {{"low", "Low fuel"}}},
        {"engine_hours", "Engine hours", "fa-solid fa-clock", {{"reporting", "Reporting engine hours (7 days)"}}},
    };
    return tiles;
}

QString statsPanel()
{
    QString tiles;
    json buckets = json::array();
    for (const TileInfo& t : statsTiles()) {
        // The texts go in as they stand, so a title containing < or & would have to be written
        // here as HTML.
        tiles +=
            QStringLiteral("<div class=\"ac2-stat-tile\" data-tile=\"%1\"><div class=\"ac2-stat-tile__head\">"
                           "<i class=\"%2\"></i><span>%3</span></div><div class=\"ac2-stat-tile__body\"></div></div>")
                .arg(QLatin1String(t.key), QLatin1String(t.icon), QLatin1String(t.title));
        // The rows are flat, one per metric with its tile's key repeated: the seven tiles give 7 +
        // 5 + 4 + 2 + 5 + 1 + 1 = 25 rows. The first has tile "fleet_status", metric "operating"
        // and label "Operating".
        for (const auto& [metric, label] : t.metrics)
            buckets.push_back({{"tile", t.key}, {"metric", metric}, {"label", label}});
    }
    // "</" never occurs in the JSON, so the script element cannot be closed early.
    return QStringLiteral("<div id=\"map_stats_panel\" class=\"map-stats\">%1</div>"
                          "<script id=\"map-stats-buckets\" type=\"application/json\">%2</script>")
        .arg(tiles, QString::fromStdString(buckets.dump()));
}

/// Seeded text in the alphabet of the map services' keys, so a seed always hands out the same keys.
QString keyText(quint64 seed, int length)
{
    SimRandom r(seed);
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
    QString text;
    // The alphabet has 26 + 26 + 10 + 2 = 64 characters, so the bound given to below() has to
    // change with it. The array's closing null is a 65th element and must not be drawn.
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(alphabet[r.below(64)]);
    return text;
}

QString googleKey(quint32 seed)
{
    // The seed is widened before the multiplication, so a large one does not wrap at 32 bits.
    // mapboxToken() uses another multiplier and offset: seed 1 draws from 17 + 3 = 20 here and
    // from 31 + 7 = 38 there, so the two keys do not share their characters.
    return QStringLiteral("AIza") + keyText(quint64(seed) * 17 + 3, 35);
}

SimResponse mapPage(RequestContext& ctx)
{
    ctx.sendCsrfCookie();
    const QString token = ctx.sim.mapPageToken();
    PageContent c;
    c.title = QStringLiteral("Live Map");
    c.currentApp = QStringLiteral("Live Map");
    c.mainClass = QStringLiteral("page map-page");
    // Set in the head, so the token is in place before the scripts in the page's body run. The
    // "||" keeps a mapboxgl object that already exists.
    c.headHtml =
        QStringLiteral("<script>window.mapboxgl = window.mapboxgl || {}; mapboxgl.accessToken = '%1';</script>")
            .arg(token);
    // The page's scripts post with this token; it is there whether or not a client form is.
    c.mainHtml = QStringLiteral("<div id=\"the_map_interface\" class=\"map-interface\"></div>"
                                "<input type=\"hidden\" name=\"csrfmiddlewaretoken\" value=\"%1\">%2"
                                "<script src=\"%3?v=3\"></script>")
                     .arg(ctx.formToken(), statsPanel(), MapScriptPath);
    // Where the platform has a Google Maps key, its page loads the Maps script with it.
    if (ctx.sim.options().googleMapsKey)
        c.mainHtml +=
            QStringLiteral("<script async src=\"https://%1/maps/api/js?key=%2&amp;callback=initMap\"></script>")
                .arg(GoogleMapsScriptHost, googleKey(ctx.sim.options().seed));
    return SimResponse::html(PageLayout::signedIn(ctx, c));
}

SimResponse mapScript(RequestContext& ctx)
{
    const QString body = QStringLiteral("// Live map display\nwindow.mapboxgl = window.mapboxgl || {};\n"
                                        "mapboxgl.accessToken = '%1';\nvar GoogleApiKey = '%2';\n")
                             .arg(ctx.sim.mapPageToken(), googleKey(ctx.sim.options().seed));
    return SimResponse::text(body.toUtf8(), "application/javascript; charset=utf-8");
}

// Reads an id given as a JSON string or integer; 0 is allowed, and callers that need a real id
// refuse it themselves. Both forms go through the same text pattern, so "7" and 7 are equal while
// "007", "-7", 7.0 and true give nothing.
std::optional<int> idFrom(const json& value)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("(0|[1-9][0-9]{0,9})")));
    QString text;
    if (value.is_string())
        text = QString::fromStdString(value.get<std::string>());
    else if (value.is_number_integer())
        text = QString::number(value.get<qint64>());
    else
        return std::nullopt;
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const qint64 n = text.toLongLong();
    // Ten digits can exceed an int: 2147483648 matches the pattern but is refused here, before the
    // narrowing cast.
    if (n > 2147483647)
        return std::nullopt;
    return int(n);
}

// Gives the body only if it is declared as JSON and is an object; a list or a bare value counts as
// no body. The prefix test lets a charset follow the content type.
std::optional<json> jsonBody(const RequestContext& ctx)
{
    if (!ctx.request.header("content-type").startsWith("application/json"))
        return std::nullopt;
    // The last argument turns exceptions off, so malformed text comes back as a discarded value,
    // which the next check catches.
    json j = json::parse(ctx.request.body.constBegin(), ctx.request.body.constEnd(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return std::nullopt;
    return j;
}

// Marks a response that covers all clients with a header; with a narrower scope the response
// passes through unchanged.
SimResponse withScope(SimResponse r, const MapScope& scope)
{
    if (scope.allClients)
        r.header("x-vantorel-express-scope", "all");
    return r;
}

SimResponse setClient(RequestContext& ctx)
{
    // Switches the session to another client. Needs a signed-in session, since account() and
    // session() are dereferenced directly.
    const QString value = ctx.request.form().queryItemValue(QStringLiteral("client"), QUrl::FullyDecoded);
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]{0,9}")));
    // The pattern admits ten digits, but toInt() returns 0 for a number beyond int, so 9999999999
    // is looked up as client 0.
    if (!pattern.match(value).hasMatch() || !ctx.sim.fleet().client(value.toInt()))
        return SimResponse::htmlError(400, QStringLiteral("Bad request"), QStringLiteral("Choose a valid client."));
    const int id = value.toInt();
    const Account* a = ctx.account();
    // A superuser may pick any existing client. Others need the client among their visible ones
    // and at least two of those, so an account with a single client is refused even for its own.
    if (!a->isSuperuser && !(ctx.visibleClients().contains(id) && ctx.visibleClients().size() > 1))
        return SimResponse::htmlError(403, QStringLiteral("Forbidden"),
                                      QStringLiteral("You cannot switch to this client."));
    ctx.session()->selectedClientId = id;
    // Back to the page the form was on, as the platform does; the map page by default.
    QString location = QStringLiteral("/map/");
    const QString referer = QString::fromLatin1(ctx.request.header("referer"));
    // Only a referer of the same origin is followed, and only its path and query are kept, so the
    // redirect stays on this host. A referer with path /reports/, query page=2 and a fragment
    // leads to /reports/?page=2.
    if (!referer.isEmpty() && ctx.isSameOrigin(referer)) {
        const QUrl u(referer);
        location =
            u.path(QUrl::FullyEncoded) + (u.hasQuery() ? QLatin1Char('?') + u.query(QUrl::FullyEncoded) : QString());
    }
    return SimResponse::redirect(location);
}

/// `"id":{record}` of each asset, comma-separated. A whole fleet of 100,000 takes seconds on
/// one thread, so large ones are written in slices on a few threads and joined in order.
std::string fleetMembers(const std::vector<const FleetAsset*>& assets, const AssetJson& aj)
{
    // Writes the range from "from" up to but not including "to". The comma test compares with
    // "from", not 0, so each slice begins without a comma and the join below can add it.
    const auto write = [&](std::size_t from, std::size_t to) {
        std::string out;
        for (std::size_t i = from; i < to; ++i) {
            if (i > from)
                out += ',';
            out += '"' + std::to_string(assets[i]->id) + "\":" + aj.full(*assets[i]).dump();
        }
        return out;
    };
    constexpr std::size_t perSlice = 2000;
    // One slice per started 2000 assets, but no more than the hardware's threads; max() covers
    // hardware_concurrency() returning 0. With 8 threads, 5000 assets make (5000 + 1999) / 2000 =
    // 3 slices, and an empty list makes 0.
    const std::size_t slices =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), (assets.size() + perSlice - 1) / perSlice);
    if (slices <= 1)
        return write(0, assets.size());
    // Sized before any thread starts, so that no element moves while the threads write, each to
    // its own.
    std::vector<std::string> parts(slices);
    std::vector<std::thread> threads;
    // Rounded up so that the slices cover the whole list. For 5000 assets in 3 slices the step is
    // 1667, giving 0-1667, 1667-3334 and 3334-5000; min() cuts the last end from 5001.
    const std::size_t step = (assets.size() + slices - 1) / slices;
    // The slice number is captured by value because the loop goes on changing it. The rest is
    // shared by reference, so aj.full() must bear being called from several threads at once.
    for (std::size_t s = 0; s < slices; ++s)
        threads.emplace_back([&, s] { parts[s] = write(std::min(assets.size(), s * step), std::min(assets.size(), (s + 1) * step)); });
    // All threads must finish before parts is read, and before the locals they refer to go away.
    for (std::thread& thread : threads)
        thread.join();
    // Starts at the number of parts to leave room for the commas between them.
    std::size_t size = parts.size();
    for (const std::string& part : parts)
        size += part.size();
    std::string out;
    out.reserve(size);
    for (const std::string& part : parts) {
        // A comma around an empty part would make the joined text invalid JSON.
        if (part.empty())
            continue;
        if (!out.empty())
            out += ',';
        out += part;
    }
    return out;
}

SimResponse lastLocation(RequestContext& ctx)
{
    // Answers with one object keyed by asset id. An asset that is unknown or out of scope gives an
    // empty object, not an error.
    const auto body = jsonBody(ctx);
    if (!body)
        return badRequest("The request body must be a JSON object.");
    // A missing asset_id means 0, which lists the whole scope, while null is refused. contains()
    // must come first, since reading an absent key of a const object is undefined.
    const auto assetId = body->contains("asset_id") ? idFrom((*body)["asset_id"]) : std::optional<int>(0);
    if (!assetId)
        return badRequest("asset_id must be 0 or an asset id.");
    QString search;
    // Text of spaces only is trimmed to nothing and so filters nothing. The search applies to the
    // list alone, not to a single asset.
    if (body->contains("search_text") && !(*body)["search_text"].is_null()) {
        if (!(*body)["search_text"].is_string())
            return badRequest("search_text must be text or null.");
        search = QString::fromStdString((*body)["search_text"].get<std::string>()).trimmed();
    }
    const auto scoped = ctx.mapScope(true, true);
    if (std::holds_alternative<SimResponse>(scoped))
        return std::get<SimResponse>(scoped);
    const MapScope& scope = std::get<MapScope>(scoped);
    const Fleet& fleet = ctx.sim.fleet();
    const AssetJson& aj = ctx.sim.assetJson();
    std::vector<const FleetAsset*> listed;
    if (*assetId != 0) {
        const FleetAsset* a = fleet.asset(*assetId);
        if (a && scope.clients.contains(a->clientId))
            listed.push_back(a);
    } else {
        // The addresses taken here are used after the loop, so assets() must hand out the fleet's
        // own storage.
        for (const FleetAsset& a : fleet.assets()) {
            if (!scope.clients.contains(a.clientId))
                continue;
            if (!search.isEmpty() && !fleet.assetName(a).contains(search, Qt::CaseInsensitive)
                && !fleet.assetReference(a).contains(search, Qt::CaseInsensitive))
                continue;
            listed.push_back(&a);
        }
    }
    const std::string members = fleetMembers(listed, aj);
    QByteArray out;
    out.reserve(qsizetype(members.size()) + 2);
    // The members are already JSON text, so the braces are put round them by hand instead of
    // parsing and writing them again.
    out.append('{').append(members.data(), qsizetype(members.size())).append('}');
    return withScope(SimResponse::text(std::move(out), "application/json"), scope);
}

// The query-string counterpart of idFrom(): text only, and 0 is refused. The range is tested as a
// 64-bit number, so toInt() cannot fail afterwards.
std::optional<int> nativeId(const QString& text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]{0,9}")));
    if (!pattern.match(text).hasMatch() || text.toLongLong() > 2147483647)
        return std::nullopt;
    return text.toInt();
}

SimResponse nativeAsset(RequestContext& ctx)
{
    const auto id = nativeId(ctx.request.query.queryItemValue(QStringLiteral("asset_id")));
    if (!id)
        return badRequest("asset_id must be an asset id.");
    const FleetAsset* a = ctx.sim.fleet().asset(*id);
    // An unknown asset and one of a client the account does not see get the same 404, so the
    // answer does not tell them apart.
    if (!a || !ctx.account()->seesClient(a->clientId))
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    const FleetClient* client = ctx.sim.fleet().client(a->clientId);
    return SimResponse::json({{"version", 1},
                              {"asset_id", std::to_string(a->id)},
                              {"client_id", std::to_string(a->clientId)},
                              {"client_name", client ? client->name.toStdString() : std::string()},
                              {"data", ctx.sim.assetJson().full(*a)}});
}

SimResponse nativeFavourites(RequestContext& ctx)
{
    const auto body = jsonBody(ctx);
    if (!body || !body->contains("assets") || !(*body)["assets"].is_array())
        return badRequest("assets must be a list of asset references.");
    const json& refs = (*body)["assets"];
    // Counted before duplicates are dropped, so 501 copies of one reference are refused.
    if (refs.size() > 500)
        return badRequest("At most 500 assets per request.");
    json assets = json::array();
    json unavailable = json::array();
    QSet<QString> seen;
    // One malformed reference refuses the whole request, even after good ones. A well-formed one
    // that cannot be served goes to the unavailable list, and the rest are still answered.
    for (const json& ref : refs) {
        if (!ref.is_object() || !ref.contains("asset_id") || !ref.contains("client_id"))
            return badRequest("Each reference has asset_id and client_id.");
        const auto assetId = idFrom(ref["asset_id"]);
        std::optional<int> clientId;
        // A null client_id means that no particular client is asked for; leaving the key out is an
        // error.
        if (!ref["client_id"].is_null()) {
            clientId = idFrom(ref["client_id"]);
            if (!clientId || *clientId == 0)
                return badRequest("client_id must be null or a client id.");
        }
        if (!assetId || *assetId == 0)
            return badRequest("asset_id must be an asset id.");
        // The client is part of the key, so asset 7 asked for as "12:7" and as "account:7" is
        // answered twice, while a second "12:7" is skipped.
        const QString key = QStringLiteral("%1:%2")
                                .arg(clientId ? QString::number(*clientId) : QStringLiteral("account"))
                                .arg(*assetId);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        const json requested = clientId ? json(std::to_string(*clientId)) : json(nullptr);
        const FleetAsset* a = ctx.sim.fleet().asset(*assetId);
        // The last test catches an asset that exists and is visible but belongs to a client other
        // than the one named.
        if (!a || !ctx.account()->seesClient(a->clientId) || (clientId && *clientId != a->clientId)) {
            unavailable.push_back({{"asset_id", std::to_string(*assetId)}, {"client_id", requested}});
            continue;
        }
        const FleetClient* client = ctx.sim.fleet().client(a->clientId);
        assets.push_back({{"asset_id", std::to_string(a->id)},
                          {"client_name", client ? client->name.toStdString() : std::string()},
                          {"data", ctx.sim.assetJson().full(*a)},
                          {"requested_client_id", requested},
                          {"client_id", std::to_string(a->clientId)}});
    }
    return SimResponse::json(
        {{"version", 1}, {"assets", assets}, {"unavailable", unavailable}, {"refresh_interval_seconds", 30}});
}

SimResponse allOtherData(RequestContext& ctx)
{
    const auto scoped = ctx.mapScope(true, true);
    if (std::holds_alternative<SimResponse>(scoped))
        return std::get<SimResponse>(scoped);
    const MapScope& scope = std::get<MapScope>(scoped);
    const Fleet& fleet = ctx.sim.fleet();
    // Starting from object() makes an empty result {} where a default json value would be null.
    // Categories are sent whatever the scope; sites and clients are limited to it.
    json categories = json::object();
    for (const FleetCategory& c : fleet.categories())
        categories[std::to_string(c.id)] = {{"name", c.name.toStdString()}};
    json sites = json::object();
    for (const FleetSite& s : fleet.sites())
        if (scope.clients.contains(s.clientId))
            sites[std::to_string(s.id)] = {{"name", s.name.toStdString()},
                                           {"client_id", s.clientId},
                                           {"latitude", s.latitude},
                                           {"longitude", s.longitude}};
    json clients = json::object();
    // An id in the scope that the fleet does not know is left out.
    for (int id : scope.clients)
        if (const FleetClient* c = fleet.client(id))
            clients[std::to_string(id)] = {{"name", c->name.toStdString()},
                                           {"customer_name", c->customerName.toStdString()}};
    return withScope(SimResponse::json({{"categories", categories}, {"sites", sites}, {"clients", clients}}), scope);
}

} // namespace

// Outside the unnamed namespace because the search routes compare each request's access token with
// it. It depends on the seed alone.
QString mapboxToken(quint32 seed)
{
    return QStringLiteral("pk.eyJ1IjoidmFudG9yZWwtc2ltIiwiYSI6ImRlbW8ifQ.") + keyText(quint64(seed) * 31 + 7, 22);
}

void addMapRoutes(Router& router)
{
    // add() gives back the new route, on which mapAccess is then set. The display script and the
    // client switch are registered without it.
    router.add(QStringLiteral("/map/"), {"GET"}, RouteKind::Page, mapPage).mapAccess = true;
    router.add(MapScriptPath, {"GET"}, RouteKind::Public, mapScript);
    router.add(QStringLiteral("/telematics/set-client/"), {"POST"}, RouteKind::Page, setClient);
    router.add(QStringLiteral("/map-view/last-location/"), {"POST"}, RouteKind::Json, lastLocation).mapAccess = true;
    router.add(QStringLiteral("/map-view/native-asset/"), {"GET"}, RouteKind::Json, nativeAsset).mapAccess = true;
    router.add(QStringLiteral("/map-view/native-favourites/"), {"POST"}, RouteKind::Json, nativeFavourites).mapAccess =
        true;
    router.add(QStringLiteral("/map-view/all-other-data/"), {"GET"}, RouteKind::Json, allOtherData).mapAccess = true;
}

} // namespace vantorel::sim
