/*
 * Answers the map's geofence, alert, recipient, site and delivery requests with JSON built from
 * the simulator's fleet and its map tools ledger. List handlers first take the caller's map scope,
 * or return the refusal that came in its place. Changes go through changeBody, which counts the
 * write, seeds the ledger and checks permission and body; updates and deletes of an existing item
 * share changeNamed on top of it. The ledger is the state kept between requests, so what a POST
 * stores is what later lists read. A refused field is answered with status 200 and a sentence,
 * while a missing permission, a body that is no object and an unknown path id give 403, 400 and
 * 404.
 */
#include "sim/map_tools_ledger.h"
#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/route_values.h"
#include "sim/routes.h"

#include <QDate>
#include <QRegularExpression>
#include <functional>

#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace vantorel::sim {
namespace {

using nlohmann::json;
using namespace route_values;

// Seeds the ledger from the fleet before anything reads it, then resolves the caller's scope.
// Handlers that list ledger items start here; those that read only the fleet call mapScope
// directly. The caller must test for the SimResponse alternative before taking the MapScope.
std::variant<MapScope, SimResponse> toolScope(RequestContext& ctx)
{
    ctx.sim.mapTools().seed(ctx.sim.fleet());
    return ctx.mapScope(true, true);
}

// Starts from an explicit array because a default json value is null: an empty id list has to go
// out as [] and not as null.
json idsJson(const QList<int>& ids)
{
    json list = json::array();
    for (int id : ids)
        list.push_back(id);
    return list;
}

// The link to an alert shows in two ways: "standalone" is true when the zone has no alertId, and
// "notification_id" is present only when it has one. A client that the fleet does not know gives
// an empty "client_name" instead of failing the whole list.
json geofenceJson(const RequestContext& ctx, const SimGeofence& zone)
{
    const FleetClient* client = ctx.sim.fleet().client(zone.clientId);
    json object = {{"id", zone.id},
                   {"name", zone.name.toStdString()},
                   {"latitude", zone.latitude},
                   {"longitude", zone.longitude},
                   {"radius", zone.radius},
                   {"standalone", !zone.alertId.has_value()},
                   {"linked_count", ctx.sim.mapTools().linkedCount(zone.id)},
                   {"client_id", zone.clientId},
                   {"client_name", client ? client->name.toStdString() : std::string()}};
    // The key is left out for a standalone zone, not sent as null, so a reader has to test for its
    // presence.
    if (zone.alertId)
        object["notification_id"] = *zone.alertId;
    return object;
}

// Flattens an alert for the list. The zone count is asked of the ledger at this moment, not stored
// in the alert, and the four target lists are nested under "targets", whereas a create or update
// body carries them as separate top-level keys such as "client_ids".
json alertJson(const RequestContext& ctx, const SimGeofenceAlert& alert)
{
    json emails = json::array();
    for (const QString& email : alert.emails)
        emails.push_back(email.toStdString());
    return {{"id", alert.id},
            {"name", alert.name.toStdString()},
            {"zone_count", ctx.sim.mapTools().zoneCount(alert)},
            {"emails", emails},
            {"targets",
             {{"clients", idsJson(alert.clients)},
              {"customers", idsJson(alert.customers)},
              {"sites", idsJson(alert.sites)},
              {"assets", idsJson(alert.assets)}}},
            {"linked_geofence_ids", idsJson(alert.linkedGeofences)}};
}

// Describes what the map may offer this account. Only "geofence_manage" depends on the account;
// the tiles and buckets come from the shared fleet descriptors. The ledger is not seeded here, as
// nothing in the reply is read from it.
SimResponse nativeMapContext(RequestContext& ctx)
{
    const auto scoped = ctx.mapScope(true, true);
    if (std::holds_alternative<SimResponse>(scoped))
        return std::get<SimResponse>(scoped);
    const json descriptors = fleetStatsDescriptors();
    return confirmScope(
        SimResponse::json(
            {{"capabilities",
              {{"geofence_manage", ctx.account()->geofenceManage}, {"customer_sites", true}, {"deliveries", true}}},
             {"web_stats", false},
             {"fleet_tiles", descriptors["tiles"]},
             {"fleet_buckets", descriptors["buckets"]}}),
        std::get<MapScope>(scoped));
}

// Lists the zones whose client is in the caller's scope, in ledger order.
SimResponse geofences(RequestContext& ctx)
{
    const auto scoped = toolScope(ctx);
    if (std::holds_alternative<SimResponse>(scoped))
        return std::get<SimResponse>(scoped);
    const MapScope& scope = std::get<MapScope>(scoped);
    json list = json::array();
    for (const SimGeofence& zone : ctx.sim.mapTools().geofences())
        if (scope.clients.contains(zone.clientId))
            list.push_back(geofenceJson(ctx, zone));
    // With hostileIds set, three altered copies of the first row follow the real ones. Each copy
    // is taken before it is changed, so the first row stays intact. If its id is 9001, the copies
    // carry "../delete-geofence/9001", "9001" with a line break after it, and 8999 with a text
    // "notification_id". An empty list is left alone because front() needs an element.
    if (ctx.sim.mapTools().hostileIds && !list.empty()) {
        json sideways = list.front();
        sideways["id"] = "../delete-geofence/" + std::to_string(list.front()["id"].get<int>());
        list.push_back(sideways);
        json trailing = list.front();
        trailing["id"] = std::to_string(list.front()["id"].get<int>()) + "\n";
        list.push_back(trailing);
        json owner = list.front();
        owner["id"] = 8999;
        owner["notification_id"] = "1/delete";
        list.push_back(owner);
    }
    return confirmScope(SimResponse::json({{"geofences", list}}), scope);
}

// Lists alerts by the client that owns each one, not by the clients among its targets.
SimResponse alerts(RequestContext& ctx)
{
    const auto scoped = toolScope(ctx);
    if (std::holds_alternative<SimResponse>(scoped))
        return std::get<SimResponse>(scoped);
    const MapScope& scope = std::get<MapScope>(scoped);
    json list = json::array();
    for (const SimGeofenceAlert& alert : ctx.sim.mapTools().alerts())
        if (scope.clients.contains(alert.clientId))
            list.push_back(alertJson(ctx, alert));
    // As in the geofence list, altered copies of the first row are appended: one whose own id is a
    // path, one whose linked geofence id is text, and one whose asset target is text. The last two
    // have numeric ids of their own, so only the nested list is out of the ordinary in them.
    if (ctx.sim.mapTools().hostileIds && !list.empty()) {
        json sideways = list.front();
        sideways["id"] = "../../create-geofence";
        list.push_back(sideways);
        json linked = list.front();
        linked["id"] = 8998;
        linked["linked_geofence_ids"] = json::array({"9001/../x"});
        list.push_back(linked);
        json target = list.front();
        target["id"] = 8997;
        target["targets"]["assets"] = json::array({"1 OR 1"});
        list.push_back(target);
    }
    return confirmScope(SimResponse::json({{"notifications", list}}), scope);
}

// The scope serves here only to turn away a caller without one; the reply lists accounts and is
// not passed through confirmScope. Reading it needs the same geofenceManage permission as a change
// does.
SimResponse recipients(RequestContext& ctx)
{
    const auto scoped = toolScope(ctx);
    if (std::holds_alternative<SimResponse>(scoped))
        return std::get<SimResponse>(scoped);
    if (!ctx.account()->geofenceManage)
        return SimResponse::jsonError(403, QStringLiteral("You do not have permission to perform this action."));
    // Accounts without an email address and deleted accounts are passed over. The phone follows
    // the parity of websiteUserId: 7 is odd and gets a number ending in 7, 8 is even and gets an
    // empty string, so a list can hold both cases.
    json list = json::array();
    for (const Account& account : ctx.sim.accounts().accounts())
        if (account.email && !account.deleted)
            list.push_back({{"email", account.email->toStdString()},
                            {"name", account.name.toStdString()},
                            {"phone",
                             account.websiteUserId % 2 ? "+61 400 000 00" + std::to_string(account.websiteUserId)
                                                       : std::string()}});
    return SimResponse::json({{"recipients", list}});
}

/// The write rules every change shares: the permission, then a JSON object body.
std::variant<json, SimResponse> changeBody(RequestContext& ctx)
{
    // Counted before any check, so refused attempts are in the figure as well.
    ++ctx.sim.mapTools().writes;
    ctx.sim.mapTools().seed(ctx.sim.fleet());
    // Permission comes before the body is parsed: a caller without it gets 403 even when the body
    // is malformed.
    if (!ctx.account()->geofenceManage)
        return refusal(403, QStringLiteral("You do not have permission to change geofences."));
    const auto body = jsonBody(ctx);
    if (!body)
        return refusal(400, QStringLiteral("The request body must be a JSON object."));
    return *body;
}

// Gives a value only for a real JSON number. A missing key, a number written as text such as "12"
// and a value that is not finite all come back as nullopt, so callers have one case to refuse.
std::optional<double> numberIn(const json& body, const char* key)
{
    const auto found = body.find(key);
    if (found == body.end() || !found->is_number())
        return std::nullopt;
    const double value = found->get<double>();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// A missing key, a value that is no string and an empty string all come back as empty text; a
// caller that must tell them apart has to look in the body itself, as createGeofence does with
// contains().
QString textIn(const json& body, const char* key)
{
    const auto found = body.find(key);
    return found != body.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

/// Name, centre and radius of a geofence body, or the sentence that refuses it.
std::variant<SimGeofence, QString> circleOf(const json& body)
{
    // The checks run in the order name, coordinates, radius, and the first failure is the one
    // reported. On success the id, the client and the alert link are still unset: createGeofence
    // fills them, and updateGeofence copies only the fields set here.
    SimGeofence zone;
    zone.name = textIn(body, "name").trimmed();
    const auto latitude = numberIn(body, "latitude");
    const auto longitude = numberIn(body, "longitude");
    const auto radius = numberIn(body, "radius");
    // The length is measured after trimming, so a name of spaces counts as empty.
    if (zone.name.isEmpty() || zone.name.size() > 150)
        return QStringLiteral("Enter a geofence name.");
    // The pair 0, 0 is refused although both values are in range; a zero in just one of them
    // passes. The tests for missing values come first because the later ones dereference the
    // optionals.
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180
        || (*latitude == 0 && *longitude == 0))
        return QStringLiteral("Enter valid coordinates.");
    // Comparing with floor lets 250 and 250.0 through and stops 250.5. The range test also keeps
    // the conversion to int below within what an int can hold.
    if (!radius || *radius != std::floor(*radius) || *radius < 1 || *radius > 500000)
        return QStringLiteral("The radius must be a whole number from 1 to 500,000 metres.");
    zone.latitude = *latitude;
    zone.longitude = *longitude;
    zone.radius = int(*radius);
    return zone;
}

/// A change of the geofence or alert that the path's id names within the caller's clients;
/// `apply` changes it and gives the sentence that refuses the body, if any.
template <typename Item>
SimResponse changeNamed(RequestContext& ctx, Item* (MapToolsLedger::*find)(int),
                        const std::function<std::optional<QString>(Item&, const json&)>& apply)
{
    // Runs before the lookup because it seeds the ledger that `find` searches.
    const auto taken = changeBody(ctx);
    if (std::holds_alternative<SimResponse>(taken))
        return std::get<SimResponse>(taken);
    // Capture 0 is the run of digits in the route's pattern. Text that id() does not accept leads
    // to a null item and so to the same 404 as an unknown id.
    const auto itemId = id(ctx.captures.value(0));
    Item* item = itemId ? (ctx.sim.mapTools().*find)(int(*itemId)) : nullptr;
    const MapScope scope = std::get<MapScope>(ctx.mapScope(true, true));
    // An item that does not exist and one of a client outside the scope get the same answer, so
    // the reply does not tell the caller which it was.
    if (!item || !scope.clients.contains(item->clientId))
        return refusal(404, QStringLiteral("Not found."));
    // `apply` works on the ledger's own item, and a delete removes that item. Nothing after this
    // call may touch `item`, which is why the success reply carries no data from it.
    if (const auto refused = apply(*item, std::get<json>(taken)))
        return refusal(200, *refused);
    return SimResponse::json({{"ok", true}});
}

// Changes name, centre and radius only. The zone keeps its id, its client and its alert link,
// whatever the body says about them.
SimResponse updateGeofence(RequestContext& ctx)
{
    return changeNamed<SimGeofence>(ctx, &MapToolsLedger::geofence,
                                    [](SimGeofence& zone, const json& body) -> std::optional<QString> {
                                        // The body is checked into a separate zone first, so a
                                        // refusal leaves the stored one untouched.
                                        auto circle = circleOf(body);
                                        if (std::holds_alternative<QString>(circle))
                                            return std::get<QString>(circle);
                                        const SimGeofence& changed = std::get<SimGeofence>(circle);
                                        zone.name = changed.name;
                                        zone.latitude = changed.latitude;
                                        zone.longitude = changed.longitude;
                                        zone.radius = changed.radius;
                                        return std::nullopt;
                                    });
}

// The body's content is not used, yet changeBody still demands a JSON object, so a delete without
// one is refused with 400.
SimResponse deleteGeofence(RequestContext& ctx)
{
    return changeNamed<SimGeofence>(ctx, &MapToolsLedger::geofence,
                                    [&ctx](SimGeofence& zone, const json&) -> std::optional<QString> {
                                        // `zone` refers into the ledger, so it must not be read
                                        // once this call returns.
                                        ctx.sim.mapTools().removeGeofence(zone.id);
                                        return std::nullopt;
                                    });
}

// A new zone gets its client in one of two ways: from the alert it is attached to, or from
// "client_id" when it is standalone.
SimResponse createGeofence(RequestContext& ctx)
{
    const auto taken = changeBody(ctx);
    if (std::holds_alternative<SimResponse>(taken))
        return std::get<SimResponse>(taken);
    const json& body = std::get<json>(taken);
    auto circle = circleOf(body);
    if (std::holds_alternative<QString>(circle))
        return refusal(200, std::get<QString>(circle));
    SimGeofence zone = std::get<SimGeofence>(circle);
    const MapScope scope = std::get<MapScope>(ctx.mapScope(true, true));
    // The presence of the key picks the branch, not its value. A body with an unusable
    // "set_notification_id" is refused and does not fall back to "client_id". Both ids are read by
    // textIn and so have to be sent as strings.
    if (body.contains("set_notification_id")) {
        const auto alertId = id(textIn(body, "set_notification_id"));
        SimGeofenceAlert* alert = alertId ? ctx.sim.mapTools().alert(int(*alertId)) : nullptr;
        if (!alert || !scope.clients.contains(alert->clientId))
            return refusal(200, QStringLiteral("That alert does not exist."));
        // The client is taken from the alert, so a zone and the alert it belongs to share one
        // client; a "client_id" in the body is not read here.
        zone.alertId = alert->id;
        zone.clientId = alert->clientId;
    } else {
        const auto clientId = id(textIn(body, "client_id"));
        if (!clientId || !scope.clients.contains(int(*clientId)))
            return refusal(200, QStringLiteral("Choose the client for this geofence."));
        zone.clientId = int(*clientId);
    }
    // The id is drawn after the last check, so a refused body uses none up.
    zone.id = ctx.sim.mapTools().nextId();
    ctx.sim.mapTools().geofences().append(zone);
    return SimResponse::json({{"ok", true}, {"id", zone.id}});
}

// All or nothing: one bad entry rejects the whole list. ["12", "15"] gives 12 and 15, [] gives an
// empty list, and [12] gives nullopt because ids must be strings. Callers rely on the difference
// between an empty list and nullopt.
std::optional<QList<int>> idListIn(const json& body, const char* key)
{
    const auto found = body.find(key);
    if (found == body.end() || !found->is_array())
        return std::nullopt;
    QList<int> ids;
    for (const json& item : *found) {
        const auto parsed = item.is_string() ? id(QString::fromStdString(item.get<std::string>())) : std::nullopt;
        if (!parsed)
            return std::nullopt;
        ids.append(int(*parsed));
    }
    return ids;
}

/// Fills an alert from a body, or gives the sentence that refuses it.
std::optional<QString> fillAlert(const RequestContext& ctx, SimGeofenceAlert& alert, const json& body)
{
    // Writes into `alert` while it checks, so a refusal can leave it half filled. Callers must
    // pass a value they can throw away: createAlert a new one, updateAlert a copy.
    alert.name = textIn(body, "name").trimmed();
    if (alert.name.isEmpty() || alert.name.size() > 100)
        return QStringLiteral("Enter an alert name.");
    const auto emails = body.find("emails");
    if (emails == body.end() || !emails->is_array())
        return QStringLiteral("Enter valid email addresses.");
    static const QRegularExpression address(
        QRegularExpression::anchoredPattern(QStringLiteral("[^@\\s]+@[^@\\s]+\\.[^@\\s]+")));
    // On an update the alert arrives with its old addresses, which the new list replaces. An empty
    // "emails" array is accepted and leaves none.
    alert.emails.clear();
    for (const json& email : *emails) {
        const QString text = email.is_string() ? QString::fromStdString(email.get<std::string>()) : QString();
        if (!address.match(text).hasMatch())
            return QStringLiteral("Enter valid email addresses.");
        alert.emails.append(text);
    }
    // All five keys are required. A list that should be empty has to be sent as [], since a
    // missing key gives nullopt and refuses the body.
    const auto linked = idListIn(body, "linked_geofence_ids");
    const auto clients = idListIn(body, "client_ids");
    const auto customers = idListIn(body, "customer_ids");
    const auto sites = idListIn(body, "site_ids");
    const auto assets = idListIn(body, "asset_ids");
    if (!linked || !clients || !customers || !sites || !assets)
        return QStringLiteral("Every id list must hold ids.");
    for (int zoneId : *linked) {
        const SimGeofence* zone = ctx.sim.mapTools().geofence(zoneId);
        // A zone that already has an alertId belongs to an alert and cannot be linked to this one
        // as well.
        if (!zone || zone->alertId)
            return QStringLiteral("Only standalone geofences can be linked.");
    }
    alert.linkedGeofences = *linked;
    alert.clients = *clients;
    alert.customers = *customers;
    alert.sites = *sites;
    alert.assets = *assets;
    return std::nullopt;
}

SimResponse createAlert(RequestContext& ctx)
{
    const auto taken = changeBody(ctx);
    if (std::holds_alternative<SimResponse>(taken))
        return std::get<SimResponse>(taken);
    const MapScope scope = std::get<MapScope>(ctx.mapScope(true, true));
    SimGeofenceAlert alert;
    if (const auto refused = fillAlert(ctx, alert, std::get<json>(taken)))
        return refusal(200, *refused);
    // The owning client is the first of "client_ids", else the first client in scope, else 0. A
    // body naming 7 and 3 gives 7; an empty list with 3 first in scope gives 3. The check that
    // follows then tests the result against the scope.
    alert.clientId =
        alert.clients.isEmpty() ? (scope.clients.isEmpty() ? 0 : scope.clients.first()) : alert.clients.first();
    if (!scope.clients.contains(alert.clientId))
        return refusal(200, QStringLiteral("Choose a client this account sees."));
    alert.id = ctx.sim.mapTools().nextId();
    ctx.sim.mapTools().alerts().append(alert);
    return SimResponse::json({{"ok", true}, {"id", alert.id}});
}

SimResponse updateAlert(RequestContext& ctx)
{
    return changeNamed<SimGeofenceAlert>(ctx, &MapToolsLedger::alert,
                                         [&ctx](SimGeofenceAlert& alert, const json& body) -> std::optional<QString> {
                                             // fillAlert works on a copy, and the stored alert is
                                             // overwritten only when every check has passed. The
                                             // copy also carries over the id and clientId, which
                                             // fillAlert does not set, so an update does not move
                                             // an alert to another client.
                                             SimGeofenceAlert changed = alert;
                                             if (auto refused = fillAlert(ctx, changed, body))
                                                 return refused;
                                             alert = changed;
                                             return std::nullopt;
                                         });
}

SimResponse deleteAlert(RequestContext& ctx)
{
    // The same rules as for deleting a geofence: a JSON object is still required, and `alert` must
    // not be used after the removal.
    return changeNamed<SimGeofenceAlert>(ctx, &MapToolsLedger::alert,
                                         [&ctx](SimGeofenceAlert& alert, const json&) -> std::optional<QString> {
                                             ctx.sim.mapTools().removeAlert(alert.id);
                                             return std::nullopt;
                                         });
}

// Reads sites straight from the fleet, so no seeding is needed.
SimResponse sitesData(RequestContext& ctx)
{
    const auto scoped = ctx.mapScope(true, true);
    if (std::holds_alternative<SimResponse>(scoped))
        return std::get<SimResponse>(scoped);
    const MapScope& scope = std::get<MapScope>(scoped);
    json list = json::array();
    for (const FleetSite& site : ctx.sim.fleet().sites()) {
        if (!scope.clients.contains(site.clientId))
            continue;
        const FleetClient* client = ctx.sim.fleet().client(site.clientId);
        // "on_hire" is worked out from the site id to give values from 0 to 2: site 7 has 1, site
        // 9 has 0. It stays the same from one read to the next.
        list.push_back({{"lat", site.latitude},
                        {"lng", site.longitude},
                        {"site_name", site.name.toStdString()},
                        {"customer", client ? client->customerName.toStdString() : std::string()},
                        {"on_hire", site.id % 3}});
    }
    // A site that was never located: the map has nowhere to put it.
    list.push_back(
        {{"lat", nullptr}, {"lng", nullptr}, {"site_name", "Unlocated depot"}, {"customer", ""}, {"on_hire", 0}});
    return confirmScope(SimResponse::json({{"sites", list}}), scope);
}

SimResponse deliveriesData(RequestContext& ctx)
{
    const QString dateText = ctx.request.query.queryItemValue(QStringLiteral("date"), QUrl::FullyDecoded);
    // Two tests together: the pattern fixes the shape, as Qt's ISO parser is not relied on to
    // refuse extra characters, and isValid() turns away days that do not exist, such as
    // 2024-02-30. Both come before the scope, so a bad date gets 400 first.
    static const QRegularExpression dayPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("\\d{4}-\\d{2}-\\d{2}")));
    const QDate day = QDate::fromString(dateText, Qt::ISODate);
    if (!dayPattern.match(dateText).hasMatch() || !day.isValid())
        return badRequest(QStringLiteral("date must be a day as YYYY-MM-DD."));
    const auto scoped = ctx.mapScope(true, true);
    if (std::holds_alternative<SimResponse>(scoped))
        return std::get<SimResponse>(scoped);
    const MapScope& scope = std::get<MapScope>(scoped);
    json groups = json::array();
    // Counts the groups made, not the clients visited, so a client that is skipped leaves no gap
    // in the run numbers.
    int trip = 0;
    for (int clientId : scope.clients) {
        QList<const FleetSite*> stops;
        for (const FleetSite& site : ctx.sim.fleet().sites())
            if (site.clientId == clientId)
                stops.append(&site);
        // A round needs two stops, and the check also keeps the remainder below from dividing by
        // zero. With five stops, 1 February is day 32 of the year; 32 % 5 is 2, so the third site
        // leads that day.
        if (stops.size() < 2)
            continue;
        // The day turns the round, so routes differ from day to day.
        std::rotate(stops.begin(), stops.begin() + day.dayOfYear() % stops.size(), stops.end());
        json stopList = json::array();
        json line = json::array();
        int seq = 0;
        for (const FleetSite* site : stops) {
            ++seq;
            // The first stop is the finished pickup and the rest are planned drops. The hour is 7
            // + seq, padded to two digits: stop 1 is due at 08:00 and stop 3 at 10:00.
            stopList.push_back({{"seq", seq},
                                {"label", site->name.toStdString()},
                                {"type", seq == 1 ? "pickup" : "drop"},
                                {"status", seq == 1 ? "done" : "planned"},
                                {"eta",
                                 QStringLiteral("%1T%2:00:00+10:00")
                                     .arg(day.toString(Qt::ISODate))
                                     .arg(7 + seq, 2, 10, QChar(u'0'))
                                     .toStdString()},
                                {"located", true},
                                {"lat", site->latitude},
                                {"lng", site->longitude}});
            // Longitude comes first in the line's points, the reverse of the order in which the
            // stop above names its two values.
            line.push_back({site->longitude, site->latitude});
        }
        // A closing stop without coordinates or an arrival time; it takes the next number but adds
        // no point to the line.
        stopList.push_back({{"seq", seq + 1},
                            {"label", "Customer to confirm"},
                            {"type", "drop"},
                            {"status", "planned"},
                            {"located", false}});
        const FleetClient* client = ctx.sim.fleet().client(clientId);
        // A braced list is evaluated from left to right, so ++trip in "trip_name" has happened
        // before "colour" reads trip. Run 1 gets the colour with a leading #, run 2 the one
        // without.
        json group = {
            {"driver", client ? (client->code + QStringLiteral(" driver")).toStdString() : std::string("Driver")},
            {"trip_name", "Run " + std::to_string(++trip)},
            {"colour", trip % 2 ? "#E4572E" : "2E86AB"},
            {"stops", stopList}};
        // The key alternates with the run number: odd runs send their line as "road_geometry",
        // even ones as "polyline".
        group[trip % 2 ? "road_geometry" : "polyline"] = line;
        groups.push_back(group);
    }
    return confirmScope(SimResponse::json({{"date", day.toString(Qt::ISODate).toStdString()}, {"groups", groups}}),
                        scope);
}

} // namespace

// The mere presence of "asset_id" sends the request to the handler passed in, even if its value is
// unusable; judging the value is left to that handler.
SimResponse nativeMapContextOrAsset(RequestContext& ctx, const RouteHandler& assetContext)
{
    return ctx.request.query.hasQueryItem(QStringLiteral("asset_id")) ? assetContext(ctx) : nativeMapContext(ctx);
}

// Each registration returns the route, on which mapAccess is then set.
void addMapToolRoutes(Router& router)
{
    router.add(QStringLiteral("/api/geo-fences-map/"), {"GET"}, RouteKind::Json, geofences).mapAccess = true;
    router.add(QStringLiteral("/api/geofence-notifications/"), {"GET"}, RouteKind::Json, alerts).mapAccess = true;
    router.add(QStringLiteral("/api/geofence-notification-recipients/"), {"GET"}, RouteKind::Json, recipients)
        .mapAccess = true;
    router.add(QStringLiteral("/api/create-geofence/"), {"POST"}, RouteKind::Json, createGeofence).mapAccess = true;
    // The digits in brackets become capture 0, which changeNamed reads; a pattern for an update or
    // delete must keep the id as its first group.
    router.addPattern(QStringLiteral("^/api/update-geofence/(\\d+)/$"), {"POST"}, RouteKind::Json, updateGeofence)
        .mapAccess = true;
    router.addPattern(QStringLiteral("^/api/delete-geofence/(\\d+)/$"), {"POST"}, RouteKind::Json, deleteGeofence)
        .mapAccess = true;
    router.add(QStringLiteral("/api/geofence-notification/create/"), {"POST"}, RouteKind::Json, createAlert).mapAccess =
        true;
    router
        .addPattern(QStringLiteral("^/api/geofence-notification/(\\d+)/update/$"), {"POST"}, RouteKind::Json,
                    updateAlert)
        .mapAccess = true;
    router
        .addPattern(QStringLiteral("^/api/geofence-notification/(\\d+)/delete/$"), {"POST"}, RouteKind::Json,
                    deleteAlert)
        .mapAccess = true;
    router.add(QStringLiteral("/scheduling/deliveries/sites-data/"), {"GET"}, RouteKind::Json, sitesData).mapAccess =
        true;
    router.add(QStringLiteral("/scheduling/deliveries/map-data/"), {"GET"}, RouteKind::Json, deliveriesData).mapAccess =
        true;
}

} // namespace vantorel::sim
