/*
 * Serves asset control: listings of the assets an account sees, one asset's detail and editor,
 * creation, bulk changes, and the HTML statistics tiles with their e-mail forms. Assets come from
 * the fleet or were made through asset control; Listed hides that difference from the listing and
 * bulk code. The ledger holds the shared state: records, revisions, kept listings, recorded
 * e-mails and the switches that make the platform refuse or behave differently. A JSON read passes
 * the refusal check, parses its filter, gathers ids and turns them into rows. A write names the
 * revision it was based on, is checked in full, and only then changes records and reports the
 * change to the ledger.
 */
#include "sim/asset_control_ledger.h"
#include "sim/asset_json.h"
#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/route_values.h"
#include "sim/routes.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <variant>

namespace vantorel::sim {
namespace {

using nlohmann::json;

// The upper bound that assetsAtRevision puts on one bulk request; its refusal text repeats the
// number.
constexpr int maxBulkAssets = 100;
// Five bits, one for each client status code from 0 to 4: 1 + 2 + 4 + 8 + 16 = 31.
constexpr int allClientStatuses = 31;
// Listings are kept between pages only for a large fleet: tests of a small one change records
// in place, and a small fleet is filtered again quickly.
constexpr size_t keptListingFleetSize = 5000;

// Replies list the fields in this order. fieldChanges has a branch for each of them, so a new name
// needs one there too.
const QStringList editableFields{QStringLiteral("reference"), QStringLiteral("name"), QStringLiteral("site_id"),
                                 QStringLiteral("category_ids")};
// Keys without the leading "-" that asks for descending order. A key that sortText has no branch
// for would be sorted by reference.
const QStringList sortKeys{QStringLiteral("reference"), QStringLiteral("name"), QStringLiteral("client"),
                           QStringLiteral("customer"),  QStringLiteral("site"), QStringLiteral("device"),
                           QStringLiteral("status")};
// The tiles that statsTile serves. "distance" is among them although statsPageTiles does not list
// it.
const QStringList statsTiles{QStringLiteral("fleet_status"), QStringLiteral("utilisation"),
                             QStringLiteral("engine_hours"), QStringLiteral("distance"),
                             QStringLiteral("fuel"),         QStringLiteral("driver_behaviour"),
                             QStringLiteral("speeding")};
// This path and the next lead to the same handler, and the recorded e-mail keeps the path it came
// by.
const QString statsEmailPath = QStringLiteral("/asset-control-2/assets/stats/email/");
const QString statsTileEmailPath = QStringLiteral("/asset-control-2/assets/stats/tile/email/");

// Ids travel as text in these replies, with few exceptions such as the created asset's snapshot.
std::string idText(int id)
{
    return std::to_string(id);
}

// Gives UTF-8, which the JSON library needs to write a string out.
std::string str(const QString& text)
{
    return text.toStdString();
}

/// The id of a JSON value that must be an id in text form.
std::optional<int> textId(const json& value)
{
    // A JSON number is refused even when it is a valid id: "12" may pass, 12 does not.
    if (!value.is_string())
        return std::nullopt;
    const auto id = route_values::id(QString::fromStdString(value.get<std::string>()));
    return id ? std::optional<int>(int(*id)) : std::nullopt;
}

// An id of 0 means there is none, for a site as for a client.
json idOrNull(int id)
{
    return id ? json(idText(id)) : json(nullptr);
}

// The start of the JSON replies of asset control. It reads the account without a test, so it needs
// a signed-in request. The ledger can switch the user id from text to a number.
json envelope(const RequestContext& ctx)
{
    const int user = ctx.account()->websiteUserId;
    if (ctx.sim.assetControl().numericUserId)
        return {{"version", 1}, {"website_user_id", user}};
    return {{"version", 1}, {"website_user_id", idText(user)}};
}

// Tells an absent parameter (nothing) from one given without a value (an empty string). Callers
// rely on this: a missing client_statuses is incomplete, while an empty one asks for no status.
std::optional<QString> queryValue(const RequestContext& ctx, const QString& key)
{
    if (!ctx.request.query.hasQueryItem(key))
        return std::nullopt;
    return ctx.request.query.queryItemValue(key, QUrl::FullyDecoded);
}

/// The refusal of a platform that is switched off, or whose session was to end here.
std::optional<SimResponse> refused(RequestContext& ctx)
{
    // Handlers call this before they read or change anything, so a refused request leaves no trace
    // in the records.
    AssetControlLedger& ledger = ctx.sim.assetControl();
    // Works once: the path is cleared before the session ends, so the same request after a new
    // sign-in is served. Without a session the setting stays in wait.
    if (!ledger.endSessionOn.isEmpty() && ledger.endSessionOn == ctx.request.path && ctx.session()) {
        ledger.endSessionOn.clear();
        ctx.sim.expireSession(ctx.session()->id);
        return SimResponse::jsonError(401, QStringLiteral("Authentication credentials were not provided."));
    }
    // Zero means the platform is served; another value is itself the HTTP status of the refusal.
    if (ledger.unavailableStatus != 0)
        return SimResponse::jsonError(ledger.unavailableStatus,
                                      QStringLiteral("Native asset control is not available on this platform."));
    return std::nullopt;
}

// ---- hierarchy ---------------------------------------------------------------------------

/// Which clients, customers and sites a hierarchy read shows.
struct Visibility
{
    // Bit n stands for client status code n, and the default shows them all.
    int clientMask = allClientStatuses;
    bool customers = true;
    bool sites = true;

    bool isDefault() const { return clientMask == allClientStatuses && customers && sites; }

    // Lists the codes of the set bits in ascending order: a mask of 5, binary 101, gives ["0",
    // "2"].
    json toJson() const
    {
        json codes = json::array();
        for (int code = 0; code < 5; ++code)
            if (clientMask & (1 << code))
                codes.push_back(std::to_string(code));
        return {
            {"client_statuses", codes}, {"show_deactivated_customers", customers}, {"show_deactivated_sites", sites}};
    }
};

// Reads the three hierarchy parameters, which belong together. With none given, everything is
// shown. Otherwise the ledger decides whether they are refused, ignored or parsed, and when they
// are parsed each of the three must be present and well formed.
std::variant<Visibility, SimResponse> visibilityOf(const RequestContext& ctx)
{
    const auto statuses = queryValue(ctx, QStringLiteral("client_statuses"));
    const auto customers = queryValue(ctx, QStringLiteral("show_deactivated_customers"));
    const auto sites = queryValue(ctx, QStringLiteral("show_deactivated_sites"));
    const AssetControlLedger& ledger = ctx.sim.assetControl();
    Visibility visibility;
    if (!statuses && !customers && !sites)
        return visibility;
    // Comes before the feature test, so a platform set to refuse the parameters does so whether or
    // not it has the filters.
    if (ledger.refuseVisibilityQuery)
        return route_values::badRequest(QStringLiteral("Unknown query parameters."));
    // A platform without hierarchy filters takes no notice of them.
    if (!ledger.features.hierarchyVisibility)
        return visibility;
    // An absent value equals neither text, so it gives nothing, just as "true" or "2" does.
    const auto flag = [](const std::optional<QString>& value) -> std::optional<bool> {
        if (value == u"1")
            return true;
        if (value == u"0")
            return false;
        return std::nullopt;
    };
    const std::optional<bool> showCustomers = flag(customers);
    const std::optional<bool> showSites = flag(sites);
    if (!statuses || !showCustomers || !showSites)
        return route_values::badRequest(QStringLiteral("The hierarchy filter is incomplete."));
    // Starts from no status at all and adds the listed ones. An empty list therefore stays at 0
    // and hides the assets of every client.
    visibility.clientMask = 0;
    if (!statuses->isEmpty()) {
        for (const QString& code : statuses->split(QLatin1Char(','))) {
            // Turns the character "3" into 3. Text that is not one character long becomes -1, as
            // does the empty part that a trailing comma leaves.
            const int bit = code.size() == 1 ? code.at(0).unicode() - '0' : -1;
            // The range is tested before the shift, which needs a bit from 0 to 4. A repeated code
            // is refused as well: in "1,1" the second finds its bit already set.
            if (bit < 0 || bit > 4 || (visibility.clientMask & (1 << bit)))
                return route_values::badRequest(QStringLiteral("client_statuses lists unknown statuses."));
            visibility.clientMask |= 1 << bit;
        }
    }
    visibility.customers = *showCustomers;
    visibility.sites = *showSites;
    return visibility;
}

// A client whose status is not one of the codes 0 to 4 has no bit of its own, so it is shown only
// while no status is filtered out.
bool clientShown(const AssetControlLedger& ledger, int clientId, const Visibility& visibility)
{
    const QString code = ledger.clientStatus(clientId);
    const int bit = code.size() == 1 ? code.at(0).unicode() - '0' : -1;
    if (bit < 0 || bit > 4)
        return visibility.clientMask == allClientStatuses;
    return visibility.clientMask & (1 << bit);
}

// Hides an asset when its client, customer or site is hidden. A customer has the id of its client
// here, which is why the client id is looked up among the deactivated customers.
bool assetShown(const AssetControlLedger& ledger, int clientId, int siteId, const Visibility& visibility)
{
    if (!clientShown(ledger, clientId, visibility))
        return false;
    if (!visibility.customers && ledger.deactivatedCustomers.contains(clientId))
        return false;
    return visibility.sites || !ledger.deactivatedSites.contains(siteId);
}

/// A hierarchy reply: the envelope and, on a platform with hierarchy filters, their echo.
json hierarchyReply(const RequestContext& ctx, const Visibility& visibility)
{
    // Without the feature the echo stays out, which matches visibilityOf taking no notice of the
    // parameters there.
    json reply = envelope(ctx);
    if (ctx.sim.assetControl().features.hierarchyVisibility)
        reply["hierarchy_visibility"] = visibility.toJson();
    return reply;
}

/// The node a request names with "scope" and "id".
struct Scope
{
    // One of all, client, customer and site once scopeOf has checked it; the id is 0 for all.
    QString type = QStringLiteral("all");
    int id = 0;

    bool holds(int clientId, int siteId) const
    {
        // A client and its customer share one id, so both scopes hold the same assets.
        if (type == u"client" || type == u"customer")
            return clientId == id;
        if (type == u"site")
            return siteId == id;
        return true;
    }

    json toJson() const
    {
        json scope{{"type", str(type)}};
        // The all scope has no id, and its echo then has no "id" key.
        if (id)
            scope["id"] = idText(id);
        return scope;
    }
};

/// The scope of the query; 400 for a malformed one, 404 for a node the account does not see.
std::variant<Scope, SimResponse> scopeOf(const RequestContext& ctx)
{
    Scope scope;
    scope.type = queryValue(ctx, QStringLiteral("scope")).value_or(QStringLiteral("all"));
    const auto idValue = queryValue(ctx, QStringLiteral("id"));
    if (scope.type == u"all") {
        // Even an empty id parameter counts as given here.
        if (idValue)
            return route_values::badRequest(QStringLiteral("The all scope takes no id."));
        return scope;
    }
    if (scope.type != u"client" && scope.type != u"customer" && scope.type != u"site")
        return route_values::badRequest(QStringLiteral("Unknown scope."));
    const auto id = idValue ? route_values::id(*idValue) : std::nullopt;
    if (!id)
        return route_values::badRequest(QStringLiteral("The scope needs an id."));
    scope.id = int(*id);
    const Fleet& fleet = ctx.sim.fleet();
    // A client or customer id is itself the client to check. A site is traced to its owner, and an
    // unknown site leaves 0, the number used for no client.
    int clientId = scope.id;
    if (scope.type == u"site") {
        const FleetSite* site = fleet.site(scope.id);
        clientId = site ? site->clientId : 0;
    }
    // An unknown node and one the account does not see get the same 404, so the reply does not
    // tell which it was.
    if (!fleet.client(clientId) || !ctx.account()->seesClient(clientId))
        return SimResponse::jsonError(404, QStringLiteral("This scope is not available."));
    return scope;
}

// ---- asset rows --------------------------------------------------------------------------

json categoryList(const Fleet& fleet, const QList<int>& ids)
{
    // A category id that the fleet does not know keeps its place in the list, with an empty name.
    json list = json::array();
    for (const int id : ids) {
        const FleetCategory* category = fleet.category(id);
        list.push_back({{"id", idText(id)}, {"name", category ? str(category->name) : std::string()}});
    }
    return list;
}

json rowCapabilities(AssetLifecycle lifecycle, bool move)
{
    // Offers the status changes that would change something. An active asset can be deactivated;
    // one that is activation ready can go either way; a deactivated one can be activated or made
    // activation ready.
    json fields = json::array();
    for (const QString& field : editableFields)
        fields.push_back(str(field));
    return {{"editable_fields", fields},
            {"move", move},
            {"activate", lifecycle != AssetLifecycle::Active},
            {"deactivate", lifecycle != AssetLifecycle::Deactivated},
            {"activation_ready", lifecycle == AssetLifecycle::Deactivated}};
}

json lifecycleJson(AssetLifecycle lifecycle)
{
    // Indexed by the enum's number, so the order of the labels must follow it: active, activation
    // ready, deactivated. LifecycleCounts counts in the same order.
    static const char* const labels[] = {"Active", "Activation ready", "Deactivated"};
    return {{"code", lifecycleWire(lifecycle)}, {"label", labels[int(lifecycle)]}};
}

/// The hierarchy fields of a row: its client, customer and site.
void placeRow(json& row, const Fleet& fleet, int clientId, int siteId)
{
    // An unknown client or site gives a null id and an empty name, so the keys are there in either
    // case.
    const FleetClient* client = fleet.client(clientId);
    const FleetSite* site = fleet.site(siteId);
    row["client_id"] = idOrNull(client ? clientId : 0);
    row["client_name"] = client ? str(client->name) : std::string();
    // The customer takes the client's id and has a name of its own.
    row["customer_id"] = idOrNull(client ? clientId : 0);
    row["customer_name"] = client ? str(client->customerName) : std::string();
    row["site_id"] = idOrNull(site ? siteId : 0);
    row["site_name"] = site ? str(site->name) : std::string();
}

// Builds the full row of a fleet asset. Reference, name, lifecycle, categories and revision are
// asked of the ledger, which holds what asset control has changed; the place and the meter values
// come from the asset itself.
json assetRow(RequestContext& ctx, const FleetAsset& asset)
{
    AssetControlLedger& ledger = ctx.sim.assetControl();
    const Fleet& fleet = ctx.sim.fleet();
    const AssetLifecycle lifecycle = ledger.lifecycleOf(asset);
    json row{
        {"id", idText(asset.id)}, {"reference", str(ledger.referenceOf(asset))}, {"name", str(ledger.nameOf(asset))}};
    placeRow(row, fleet, asset.clientId, asset.siteId);
    row["subscription_status"] = lifecycleJson(lifecycle);
    row["serial_number"] = str(fleet.trackerSerial(asset));
    row["imei"] = str(fleet.imei(asset));
    row["tracker_label"] = asset.hasTracker ? "Tracker " + str(fleet.trackerSerial(asset)) : std::string();
    row["revision"] = str(ledger.revisionText(asset));
    row["capabilities"] = rowCapabilities(lifecycle, true);
    row["categories"] = categoryList(fleet, ledger.categoriesOf(asset));
    // Without a tracker a reading has its unit but no value, so that a missing reading is not
    // taken for zero.
    const auto reading = [&](double value, const char* unit) {
        return asset.hasTracker ? json{{"value", value}, {"unit", unit}} : json{{"unit", unit}};
    };
    row["readings"] = {{"engine_hours", reading(asset.engineHours, "h")},
                       {"odometer_km", reading(asset.odometerKm, "km")}};
    row["snapshot"] = AssetJson(fleet, &ledger).full(asset);
    return row;
}

/// "<asset id>:<revision>" of an asset made through asset control.
QString createdRevision(const CreatedAsset& asset, const AssetControlRecord& record)
{
    // Asset 12 at its third revision gives "12:3". savedChanges compares this text as a whole, so
    // a change of its form makes the revisions that clients hold stale.
    return QStringLiteral("%1:%2").arg(asset.id).arg(record.revision);
}

// The row of an asset made through asset control. It has no tracker, so the serial number, IMEI,
// tracker label and readings stay out. The site, lifecycle and categories live in its record, the
// reference and name in the asset.
json createdRow(RequestContext& ctx, const CreatedAsset& asset)
{
    AssetControlLedger& ledger = ctx.sim.assetControl();
    const AssetControlRecord& record = ledger.createdRecord(asset.id);
    json row{{"id", idText(asset.id)}, {"reference", str(asset.reference)}, {"name", str(asset.name)}};
    placeRow(row, ctx.sim.fleet(), asset.clientId, record.siteId);
    row["subscription_status"] = lifecycleJson(record.lifecycle);
    row["revision"] = str(createdRevision(asset, record));
    row["capabilities"] = rowCapabilities(record.lifecycle, true);
    row["categories"] = categoryList(ctx.sim.fleet(), record.categoryIds);
    row["snapshot"] = {{"id", asset.id}, {"client_id", asset.clientId}, {"site_id", idOrNull(record.siteId)}};
    return row;
}

/// The asset of an id the account sees, or the refusal.
std::variant<FleetAsset*, SimResponse> visibleAsset(RequestContext& ctx, int id)
{
    // Existence is settled before access: an id that is unknown or marked missing is a 404, and
    // one that exists outside the account's clients or is marked forbidden is a 403.
    const AssetControlLedger& ledger = ctx.sim.assetControl();
    FleetAsset* asset = ctx.sim.fleet().asset(id);
    if (!asset || ledger.missingAssets.contains(id))
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    if (!ctx.account()->seesClient(asset->clientId) || ledger.forbiddenAssets.contains(id))
        return SimResponse::jsonError(403, QStringLiteral("This asset is not in your fleet."));
    return asset;
}

/// The asset of the path's id, when asset control is served and the account sees it.
std::variant<FleetAsset*, SimResponse> pathAsset(RequestContext& ctx)
{
    // The refusal of the whole platform comes before the id is read, so a platform switched off
    // answers alike for good and bad ids.
    if (auto refusal = refused(ctx))
        return *refusal;
    const auto id = route_values::id(ctx.captures.value(0));
    if (!id)
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    return visibleAsset(ctx, int(*id));
}

// ---- listings ----------------------------------------------------------------------------

/// An asset the listings hold: one of the fleet's, or one made through asset control, which
/// has no tracker and keeps its own record.
struct Listed
{
    // Either this or `created` is set, and the methods below depend on that. The pointers are
    // borrowed from the fleet and the ledger, so a Listed serves within one request and is not to
    // be kept.
    const FleetAsset* fleet = nullptr;
    const CreatedAsset* created = nullptr;
    const AssetControlRecord* record = nullptr; // a created asset's

    int id() const { return fleet ? fleet->id : created->id; }
    int clientId() const { return fleet ? fleet->clientId : created->clientId; }
    int siteId() const { return fleet ? fleet->siteId : record->siteId; }
    // An asset made through asset control counts as neither installed nor tracked, whatever its
    // saved settings say.
    bool installed() const { return fleet && fleet->hasTracker; }
    bool tracked() const { return fleet && fleet->hasLocation(); }
};

Listed listedCreated(AssetControlLedger& ledger, const CreatedAsset& asset)
{
    // The record is looked up here together with the asset, so a created entry has the record that
    // siteId and the helpers below read without a test.
    return {nullptr, &asset, &ledger.createdRecord(asset.id)};
}

/// The listed asset of an id a listing holds.
Listed listedOf(AssetControlLedger& ledger, int id)
{
    // Created assets are asked first. The id must be one a listing gave: for an unknown id the
    // result could hold no asset, and id() would then read through a null pointer.
    if (const CreatedAsset* created = ledger.created(id))
        return listedCreated(ledger, *created);
    return {ledger.fleet().asset(id)};
}

/// Each asset of the fleet, then each asset made through asset control.
template <typename Visit>
void forEachListed(AssetControlLedger& ledger, Visit visit)
{
    // Both loops take references, because Listed keeps the address of what it is given; a copy
    // would be gone after the visit.
    for (const FleetAsset& asset : ledger.fleet().assets())
        visit(Listed{&asset});
    for (const CreatedAsset& asset : ledger.createdAssets())
        visit(listedCreated(ledger, asset));
}

// This and the next three helpers ask the ledger about a fleet asset and read the stored values of
// a created one, so that filters and sorting need not tell them apart.
AssetLifecycle lifecycleOf(const AssetControlLedger& ledger, const Listed& asset)
{
    return asset.fleet ? ledger.lifecycleOf(*asset.fleet) : asset.record->lifecycle;
}

QList<int> categoriesOf(const AssetControlLedger& ledger, const Listed& asset)
{
    return asset.fleet ? ledger.categoriesOf(*asset.fleet) : asset.record->categoryIds;
}

QString referenceOf(const AssetControlLedger& ledger, const Listed& asset)
{
    // The text of a created asset is in the asset, not in its record, unlike its lifecycle and
    // categories.
    return asset.fleet ? ledger.referenceOf(*asset.fleet) : asset.created->reference;
}

QString nameOf(const AssetControlLedger& ledger, const Listed& asset)
{
    return asset.fleet ? ledger.nameOf(*asset.fleet) : asset.created->name;
}

// A row of either sort, so listings and bulk replies can mix them; the two differ in the tracker
// fields.
json listedRow(RequestContext& ctx, const Listed& asset)
{
    return asset.fleet ? assetRow(ctx, *asset.fleet) : createdRow(ctx, *asset.created);
}

/// What a summary, category or asset request filters by.
struct Filter
{
    Scope scope;
    Visibility visibility;
    QString query; // trimmed, lower case
    // The search as typed, trimmed but in its own case, which the reply gives back.
    QString queryEcho;
    std::optional<AssetLifecycle> lifecycle; // none: all
    // The status as asked, kept for the echo and for the key of a kept page listing.
    QString statusWire = QStringLiteral("all");
    // "all", "uncategorised" or the id of a known category as text, which matchesCategory turns
    // into a number.
    QString category = QStringLiteral("all");
    QString sort = QStringLiteral("reference");
};

// Parses the filter that several endpoints share and returns the first refusal. An endpoint that
// passes false for the category or the sort does not read that parameter, so the default stands
// and a bad value is no error there.
std::variant<Filter, SimResponse> filterOf(RequestContext& ctx, bool withCategory, bool withSort)
{
    Filter filter;
    auto visibility = visibilityOf(ctx);
    if (auto* refusal = std::get_if<SimResponse>(&visibility))
        return *refusal;
    filter.visibility = std::get<Visibility>(visibility);
    auto scope = scopeOf(ctx);
    if (auto* refusal = std::get_if<SimResponse>(&scope))
        return *refusal;
    filter.scope = std::get<Scope>(scope);
    filter.queryEcho = queryValue(ctx, QStringLiteral("q")).value_or(QString()).trimmed();
    // Measured after trimming, so spaces around the search don't count towards the limit.
    if (filter.queryEcho.size() > 120)
        return route_values::badRequest(QStringLiteral("The search is too long."));
    filter.query = filter.queryEcho.toLower();
    filter.statusWire = queryValue(ctx, QStringLiteral("status")).value_or(QStringLiteral("all"));
    if (filter.statusWire != u"all") {
        // Gives nothing for an unknown status, which is refused; "all" does not get here and
        // leaves the lifecycle unset.
        filter.lifecycle = lifecycleOfWire(filter.statusWire);
        if (!filter.lifecycle)
            return route_values::badRequest(QStringLiteral("Unknown status."));
    }
    if (withCategory) {
        filter.category = queryValue(ctx, QStringLiteral("category")).value_or(QStringLiteral("all"));
        // The id is looked at when the category is neither of the two words, and it must then
        // belong to a category of the fleet.
        const auto id = route_values::id(filter.category);
        if (filter.category != u"all" && filter.category != u"uncategorised"
            && !(id && ctx.sim.fleet().category(int(*id))))
            return route_values::badRequest(QStringLiteral("Unknown category."));
    }
    if (withSort) {
        filter.sort = queryValue(ctx, QStringLiteral("sort")).value_or(QStringLiteral("reference"));
        // Drops one leading dash: "-name" is checked as "name", while "--name" becomes "-name" and
        // is refused.
        const QString key = filter.sort.startsWith(QLatin1Char('-')) ? filter.sort.mid(1) : filter.sort;
        if (!sortKeys.contains(key))
            return route_values::badRequest(QStringLiteral("Unknown sort."));
    }
    return filter;
}

// Expects the query trimmed and in lower case, as filterOf prepares it, and looks for it anywhere
// in the text.
bool matchesText(const AssetControlLedger& ledger, const Listed& asset, const QString& query)
{
    if (query.isEmpty())
        return true;
    if (referenceOf(ledger, asset).toLower().contains(query) || nameOf(ledger, asset).toLower().contains(query))
        return true;
    const Fleet& fleet = ledger.fleet();
    // Only fleet assets are searched by serial number and IMEI, since a created asset has no
    // tracker.
    return asset.fleet
        && (fleet.trackerSerial(*asset.fleet).toLower().contains(query) || fleet.imei(*asset.fleet).contains(query));
}

bool matchesCategory(const AssetControlLedger& ledger, const Listed& asset, const QString& category)
{
    if (category == u"all")
        return true;
    const QList<int> ids = categoriesOf(ledger, asset);
    if (category == u"uncategorised")
        return ids.isEmpty();
    // The number was checked by filterOf, so the conversion needs no test of its own.
    return ids.contains(category.toInt());
}

// The text an asset is ordered by, in lower case for names so that case does not split the order.
// An unknown client or site gives an empty text, which comes first in ascending order.
QString sortText(const AssetControlLedger& ledger, const Listed& asset, const QString& key)
{
    const Fleet& fleet = ledger.fleet();
    if (key == u"name")
        return nameOf(ledger, asset).toLower();
    if (key == u"client" || key == u"customer") {
        const FleetClient* client = fleet.client(asset.clientId());
        return client ? (key == u"client" ? client->name : client->customerName).toLower() : QString();
    }
    if (key == u"site") {
        const FleetSite* site = fleet.site(asset.siteId());
        return site ? site->name.toLower() : QString();
    }
    // Created assets have no device and share the empty text, so among themselves they fall back
    // to the order of their ids.
    if (key == u"device")
        return asset.fleet ? fleet.trackerSerial(*asset.fleet) : QString();
    // Orders by the wire text of the status, thus alphabetically and not by the enum's number.
    if (key == u"status")
        return QString::fromLatin1(lifecycleWire(lifecycleOf(ledger, asset)));
    return referenceOf(ledger, asset).toLower();
}

/// What a kept listing is found by: the account and every filter but the status.
QString listingKey(const RequestContext& ctx, const Filter& filter)
{
    // Whatever changes the ids or their order must be part of the key, or one request would get
    // another's list. The account comes first because each account sees its own clients. The
    // status stays out since matchingIds does not filter by it.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(ctx.account()->websiteUserId)
        .arg(filter.scope.type)
        .arg(filter.scope.id)
        .arg(filter.query, filter.category, filter.sort)
        .arg(filter.visibility.clientMask)
        .arg(filter.visibility.customers)
        .arg(filter.visibility.sites);
}

/// The ids of the account's assets inside the filter's scope, text, category and visibility,
/// in the filter's order (every status).
QList<int> matchingIds(RequestContext& ctx, const Filter& filter)
{
    AssetControlLedger& ledger = ctx.sim.assetControl();
    const Account& account = *ctx.account();
    const QString key = listingKey(ctx, filter);
    // The same threshold as in pageListing. Below it each request filters the fleet anew.
    const bool keep = ctx.sim.fleet().assets().size() > keptListingFleetSize;
    if (keep)
        if (const QList<int>* kept = ledger.listing(key))
            return *kept;
    // The dash gives the direction and is cut off, so sortText gets the bare key.
    const bool descending = filter.sort.startsWith(QLatin1Char('-'));
    const QString sortKey = descending ? filter.sort.mid(1) : filter.sort;
    std::vector<std::pair<QString, int>> ordered;
    forEachListed(ledger, [&](const Listed& asset) {
        const int clientId = asset.clientId();
        // The account's clients bound every listing, whatever the scope asks. Assets marked
        // missing are left out, while those marked forbidden stay listed and are refused when
        // opened.
        if (!account.seesClient(clientId) || !filter.scope.holds(clientId, asset.siteId())
            || !assetShown(ledger, clientId, asset.siteId(), filter.visibility)
            || ledger.missingAssets.contains(asset.id()) || !matchesCategory(ledger, asset, filter.category)
            || !matchesText(ledger, asset, filter.query))
            return;
        // The sort text is worked out once for each asset and kept beside the id, so that the
        // comparisons below don't have to look it up again.
        ordered.emplace_back(sortText(ledger, asset, sortKey), asset.id());
    });
    // Equal texts are ordered by ascending id in both directions. Without this second key assets
    // of the same name could change places between requests, and a page could repeat or skip one.
    std::sort(ordered.begin(), ordered.end(), [descending](const auto& a, const auto& b) {
        if (a.first != b.first)
            return descending ? b.first < a.first : a.first < b.first;
        return a.second < b.second;
    });
    QList<int> ids;
    ids.reserve(qsizetype(ordered.size()));
    for (const auto& entry : ordered)
        ids.append(entry.second);
    // Kept after sorting, so a later hit can be returned as it is.
    if (keep)
        ledger.keepListing(key, ids);
    return ids;
}

/// Counts of assets by lifecycle: "all" and the three statuses.
struct LifecycleCounts
{
    // Indexed by the lifecycle's number: active, activation ready, deactivated.
    int counts[3] = {0, 0, 0};

    void add(AssetLifecycle lifecycle) { ++counts[int(lifecycle)]; }
    int all() const { return counts[0] + counts[1] + counts[2]; }
    int of(const std::optional<AssetLifecycle>& lifecycle) const { return lifecycle ? counts[int(*lifecycle)] : all(); }
    json toJson() const
    {
        return {{"all", all()}, {"active", counts[0]}, {"activation_ready", counts[1]}, {"deactivated", counts[2]}};
    }
};

// Looks each id up afresh, since a list of ids carries no lifecycle.
LifecycleCounts countsOf(AssetControlLedger& ledger, const QList<int>& ids)
{
    LifecycleCounts counts;
    for (const int id : ids)
        counts.add(lifecycleOf(ledger, listedOf(ledger, id)));
    return counts;
}

/// The assets of one status under a filter and the counts of every status, which every page
/// of a listing shares.
struct PageListing
{
    // The ids of the filter's status in listing order; without a status, the whole matching list.
    QList<int> ofStatus;
    LifecycleCounts counts;
};

PageListing pageListing(RequestContext& ctx, const Filter& filter)
{
    AssetControlLedger& ledger = ctx.sim.assetControl();
    // Covers every status, because the counts need them all even when one status is asked for.
    const QList<int> matching = matchingIds(ctx, filter);
    // A large fleet's pages reuse what the first page counted, until the next change.
    const bool keep = ctx.sim.fleet().assets().size() > keptListingFleetSize;
    // Adds the status to the key of matchingIds, so the list for one status does not overwrite the
    // list of all.
    const QString key = listingKey(ctx, filter) + QStringLiteral("|") + filter.statusWire;
    PageListing listed;
    if (keep) {
        const QList<int>* ids = ledger.listing(key);
        const QList<int>* counts = ledger.listing(key + QStringLiteral("|counts"));
        // The two entries are of use only together. The size is tested because the copy below
        // writes into an array of three.
        if (ids && counts && counts->size() == 3) {
            listed.ofStatus = *ids;
            std::copy(counts->cbegin(), counts->cend(), listed.counts.counts);
            return listed;
        }
    }
    // Counted before the status is applied, so a page that shows active assets still tells how
    // many are deactivated.
    listed.counts = countsOf(ledger, matching);
    if (filter.lifecycle) {
        for (const int id : matching)
            if (lifecycleOf(ledger, listedOf(ledger, id)) == *filter.lifecycle)
                listed.ofStatus.append(id);
    } else {
        listed.ofStatus = matching;
    }
    if (keep) {
        // The counts are stored as a list of three numbers beside the ids, since the ledger keeps
        // lists of numbers; the order must match the copy above.
        ledger.keepListing(key, listed.ofStatus);
        ledger.keepListing(key + QStringLiteral("|counts"),
                           {listed.counts.counts[0], listed.counts.counts[1], listed.counts.counts[2]});
    }
    return listed;
}

// GET "/native-asset-control/bootstrap/"
SimResponse bootstrap(RequestContext& ctx)
{
    // Tells the app what this platform can do and which clients, customers and sites the account
    // sees, with counts where the ledger asks for them.
    if (auto refusal = refused(ctx))
        return *refusal;
    auto visibility = visibilityOf(ctx);
    if (auto* refusal = std::get_if<SimResponse>(&visibility))
        return *refusal;
    const Visibility shown = std::get<Visibility>(visibility);
    AssetControlLedger& ledger = ctx.sim.assetControl();
    const AssetControlFeatures& features = ledger.features;
    const Fleet& fleet = ctx.sim.fleet();
    const Account& account = *ctx.account();

    LifecycleCounts total;
    // Keyed by type and id, such as "client:7" and "customer:7", since a client and its customer
    // have the same number.
    QHash<QString, LifecycleCounts> perScope;
    forEachListed(ledger, [&](const Listed& asset) {
        const int clientId = asset.clientId();
        const int siteId = asset.siteId();
        // The same tests of account, visibility and missing assets as in matchingIds, without a
        // scope or text, so that the totals agree with an unfiltered listing.
        if (!account.seesClient(clientId) || !assetShown(ledger, clientId, siteId, shown)
            || ledger.missingAssets.contains(asset.id()))
            return;
        const AssetLifecycle lifecycle = lifecycleOf(ledger, asset);
        total.add(lifecycle);
        if (ledger.scopeCounts) {
            perScope[QStringLiteral("client:%1").arg(clientId)].add(lifecycle);
            perScope[QStringLiteral("customer:%1").arg(clientId)].add(lifecycle);
            // An asset without a site counts for its client and its customer but for no site, so
            // the counts of a client's sites may add up to less than the client's own.
            if (siteId)
                perScope[QStringLiteral("site:%1").arg(siteId)].add(lifecycle);
        }
    });
    json scopes = json::array();
    const auto withCounts = [&](json scope, const QString& key) {
        // A node without assets is not in the table and gets zeros from value().
        if (ledger.scopeCounts) {
            const LifecycleCounts counts = perScope.value(key);
            scope["asset_counts"] = counts.toJson();
            scope["asset_count"] = counts.all();
        }
        scopes.push_back(std::move(scope));
    };
    // Each client gives two nodes, itself and the customer below it with the same id. The
    // visibility filter changes the counts but drops no node.
    for (const FleetClient& client : fleet.clients()) {
        if (!account.seesClient(client.id))
            continue;
        withCounts({{"type", "client"},
                    {"id", idText(client.id)},
                    {"name", str(client.name)},
                    {"account_status", str(ledger.clientStatus(client.id))},
                    {"account_status_known", true}},
                   QStringLiteral("client:%1").arg(client.id));
        withCounts({{"type", "customer"},
                    {"id", idText(client.id)},
                    {"name", str(client.customerName)},
                    {"parent_type", "client"},
                    {"parent_id", idText(client.id)},
                    {"is_active", !ledger.deactivatedCustomers.contains(client.id)}},
                   QStringLiteral("customer:%1").arg(client.id));
    }
    // A site hangs below the customer, whose id is the client's; so the parent id is the client id
    // of the site.
    for (const FleetSite& site : fleet.sites()) {
        if (!account.seesClient(site.clientId))
            continue;
        withCounts({{"type", "site"},
                    {"id", idText(site.id)},
                    {"name", str(site.name)},
                    {"parent_type", "customer"},
                    {"parent_id", idText(site.clientId)},
                    {"is_active", !ledger.deactivatedSites.contains(site.id)}},
                   QStringLiteral("site:%1").arg(site.id));
    }
    json reply = hierarchyReply(ctx, shown);
    reply["capabilities"] = {{"management_v1", features.management},
                             {"sorting", features.sorting},
                             {"categories", features.categories},
                             {"summary", features.summary},
                             {"create_untracked", features.createUntracked},
                             {"history_v1", features.history},
                             {"bluetooth_enrollment", features.bluetoothEnrollment},
                             {"hierarchy_visibility_v1", features.hierarchyVisibility},
                             {"bulk_limit", features.bulkLimit}};
    // The token is handed out where the platform offers management, whose POST requests are the
    // ones that need it.
    if (features.management)
        reply["csrf_token"] = str(ctx.csrfSecret());
    reply["scopes"] = scopes;
    // Unlike the counts of the single nodes, the total has a switch of its own, so either can be
    // sent without the other.
    if (ledger.bootstrapCounts)
        reply["asset_counts"] = total.toJson();
    return SimResponse::json(reply);
}

/// The filter's echo in a summary, category or asset reply.
void echoFilter(json& reply, const Filter& filter)
{
    // Sends the query in the case it was typed in, not the lower-case form used for matching.
    reply["scope"] = filter.scope.toJson();
    reply["query"] = str(filter.queryEcho);
    reply["status"] = str(filter.statusWire);
}

// GET "/native-asset-control/summary/"
SimResponse summary(RequestContext& ctx)
{
    // Counts the assets of the filter without listing them. The sort is not read, as it would not
    // change a count.
    if (auto refusal = refused(ctx))
        return *refusal;
    auto parsed = filterOf(ctx, true, false);
    if (auto* refusal = std::get_if<SimResponse>(&parsed))
        return *refusal;
    const Filter filter = std::get<Filter>(parsed);
    AssetControlLedger& ledger = ctx.sim.assetControl();
    LifecycleCounts counts;
    int installed = 0, tracked = 0;
    for (const int id : matchingIds(ctx, filter)) {
        const Listed asset = listedOf(ledger, id);
        const AssetLifecycle lifecycle = lifecycleOf(ledger, asset);
        // matchingIds returns every status, so the status has to be applied here.
        if (filter.lifecycle && lifecycle != *filter.lifecycle)
            continue;
        counts.add(lifecycle);
        installed += asset.installed() ? 1 : 0;
        tracked += asset.tracked() ? 1 : 0;
    }
    json reply = hierarchyReply(ctx, filter.visibility);
    echoFilter(reply, filter);
    reply["category"] = str(filter.category);
    // The totals follow the status filter: when only active assets are asked for, the other two
    // statuses are 0. Installed and not installed add up to the total, as do tracked and not
    // tracked.
    reply["summary"] = {{"total", counts.all()},
                        {"active", counts.counts[0]},
                        {"activation_ready", counts.counts[1]},
                        {"deactivated", counts.counts[2]},
                        {"installed", installed},
                        {"not_installed", counts.all() - installed},
                        {"tracked", tracked},
                        {"not_tracked", counts.all() - tracked}};
    return SimResponse::json(reply);
}

// GET "/native-asset-control/categories/"
SimResponse categories(RequestContext& ctx)
{
    // Counts the filtered assets in each category. A category parameter is not read here, since
    // narrowing to one category would empty the others.
    if (auto refusal = refused(ctx))
        return *refusal;
    auto parsed = filterOf(ctx, false, false);
    if (auto* refusal = std::get_if<SimResponse>(&parsed))
        return *refusal;
    const Filter filter = std::get<Filter>(parsed);
    AssetControlLedger& ledger = ctx.sim.assetControl();
    int all = 0, uncategorised = 0;
    QHash<int, int> perCategory;
    for (const int id : matchingIds(ctx, filter)) {
        const Listed asset = listedOf(ledger, id);
        if (filter.lifecycle && lifecycleOf(ledger, asset) != *filter.lifecycle)
            continue;
        ++all;
        const QList<int> ids = categoriesOf(ledger, asset);
        // An asset in two categories counts in both, so the counts of the categories can add up to
        // more than all_count.
        uncategorised += ids.isEmpty() ? 1 : 0;
        for (const int category : ids)
            ++perCategory[category];
    }
    json items = json::array();
    // Lists the fleet's whole set of categories, with a count of 0 where no asset matched.
    for (const FleetCategory& category : ctx.sim.fleet().categories())
        items.push_back(
            {{"id", idText(category.id)}, {"name", str(category.name)}, {"count", perCategory.value(category.id)}});
    json reply = hierarchyReply(ctx, filter.visibility);
    echoFilter(reply, filter);
    reply["all_count"] = all;
    reply["uncategorised_count"] = uncategorised;
    reply["items"] = items;
    return SimResponse::json(reply);
}

// A cursor is "o:" and the offset of the next page, such as "o:50". Nine digits at most keep the
// number small enough to add the limit to.
const QRegularExpression& cursorForm()
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("o:([0-9]{1,9})")));
    return form;
}

// GET "/native-asset-control/assets/": one page of the filtered assets; the cursor is where the
// next page starts.
SimResponse assets(RequestContext& ctx)
{
    // Checks the filter, the limit and the cursor before it gathers the listing, so a bad request
    // costs no pass over the fleet.
    if (auto refusal = refused(ctx))
        return *refusal;
    auto parsed = filterOf(ctx, true, true);
    if (auto* refusal = std::get_if<SimResponse>(&parsed))
        return *refusal;
    const Filter filter = std::get<Filter>(parsed);
    // The page size when none is asked for; a limit that is given but wrong is refused, not
    // replaced by this.
    int limit = 50;
    if (const auto asked = queryValue(ctx, QStringLiteral("limit"))) {
        const auto value = route_values::id(*asked, 3, 100);
        if (!value)
            return route_values::badRequest(QStringLiteral("limit must be 1 to 100."));
        limit = int(*value);
    }
    qsizetype offset = 0;
    if (const auto cursor = queryValue(ctx, QStringLiteral("cursor"))) {
        const auto match = cursorForm().match(*cursor);
        if (!match.hasMatch())
            return route_values::badRequest(QStringLiteral("Invalid cursor."));
        offset = match.captured(1).toLongLong();
    }
    const PageListing listed = pageListing(ctx, filter);
    const LifecycleCounts& counts = listed.counts;
    const QList<int>& ofStatus = listed.ofStatus;
    json items = json::array();
    // An offset beyond the list makes the end smaller than the offset, so the loop does not run
    // and the page is empty.
    const qsizetype end = std::min(ofStatus.size(), offset + limit);
    AssetControlLedger& ledger = ctx.sim.assetControl();
    for (qsizetype i = offset; i < end; ++i)
        items.push_back(listedRow(ctx, listedOf(ledger, ofStatus[i])));
    json reply = hierarchyReply(ctx, filter.visibility);
    // Counts of every status under the filter, while total_matching below counts the asked status
    // alone.
    reply["counts"] = counts.toJson();
    reply["items"] = items;
    // With 120 matches and a limit of 50 the pages hand out "o:50" and "o:100"; the third ends at
    // 120 and has no cursor, which tells the client to stop.
    if (end < ofStatus.size() && !items.empty())
        reply["next_cursor"] = "o:" + std::to_string(end);
    echoFilter(reply, filter);
    reply["sort"] = str(filter.sort);
    reply["category"] = str(filter.category);
    reply["total_matching"] = ofStatus.size();
    return SimResponse::json(reply);
}

// ---- one asset ---------------------------------------------------------------------------

json readingsJson(const FleetAsset* asset, qint64 nowMs)
{
    // A null asset stands for one made through asset control. It has no tracker, so like a fleet
    // asset without one it gets units and no values.
    const std::string observed = route_values::isoSeconds(asset ? asset->recordMs : nowMs);
    const auto reading = [&](double value, const char* unit) {
        if (!asset || !asset->hasTracker)
            return json{{"unit", unit}};
        return json{{"value", value}, {"unit", unit}, {"observed_at", observed}};
    };
    // The fuel level is held between 0 and 100, so a stray sensor value does not reach the reply
    // as an impossible percentage.
    return {{"engine_hours", reading(asset ? asset->engineHours : 0, "h")},
            {"odometer_km", reading(asset ? asset->odometerKm : 0, "km")},
            {"fuel_percent", reading(asset ? std::clamp(asset->fuelPct, 0.0, 100.0) : 0, "%")},
            {"supply_voltage", reading(asset ? asset->batteryV : 0, "V")}};
}

// The pages that can be opened for the asset. Asset control is offered for each; the map needs an
// active asset, the settings page a superuser, and pre-starts a tracker.
json actionsJson(const RequestContext& ctx, int assetId, bool active, bool tracked)
{
    const std::string id = idText(assetId);
    const auto action = [&](const char* key, const char* label, const char* page) {
        return json{{"key", key}, {"label", label}, {"path", std::string(page) + "?asset_id=" + id}};
    };
    json actions = json::array({action("web", "Open in Asset Control", "/asset-control-2/")});
    if (active)
        actions.push_back(action("map", "Show on map", "/map/"));
    if (ctx.account()->isSuperuser)
        actions.push_back(action("settings", "Asset settings", "/asset_settings/"));
    if (tracked)
        actions.push_back(action("prestart", "Pre-starts", "/pre-start/"));
    return actions;
}

// The detail of a fleet asset: the same row as in the listings, with the readings and page links
// that listings leave out.
json fleetDetail(RequestContext& ctx, const FleetAsset& asset)
{
    const AssetControlLedger& ledger = ctx.sim.assetControl();
    const bool active = ledger.lifecycleOf(asset) == AssetLifecycle::Active;
    json reply = envelope(ctx);
    reply["item"] = assetRow(ctx, asset);
    reply["readings"] = readingsJson(&asset, ctx.sim.clock().nowMs());
    reply["actions"] = actionsJson(ctx, asset.id, active, asset.hasTracker);
    return reply;
}

// Mirrors fleetDetail for a created asset: the null passed on gives readings without values, and
// the false leaves out the pre-start page.
json createdDetail(RequestContext& ctx, const CreatedAsset& asset)
{
    const bool active = ctx.sim.assetControl().createdRecord(asset.id).lifecycle == AssetLifecycle::Active;
    json reply = envelope(ctx);
    reply["item"] = createdRow(ctx, asset);
    reply["readings"] = readingsJson(nullptr, ctx.sim.clock().nowMs());
    reply["actions"] = actionsJson(ctx, asset.id, active, false);
    return reply;
}

/// A created asset the account sees, by the path's id.
CreatedAsset* pathCreated(RequestContext& ctx)
{
    // Null covers a bad id, an id that was not created here and an asset of a client the account
    // does not see. Callers then go on to pathAsset, which words the refusal.
    const auto id = route_values::id(ctx.captures.value(0));
    CreatedAsset* asset = id ? ctx.sim.assetControl().created(int(*id)) : nullptr;
    return asset && ctx.account()->seesClient(asset->clientId) ? asset : nullptr;
}

// GET "/native-asset-control/assets/<id>/": the asset, its readings and the pages the account
// may open for it; the settings page is for superusers only.
SimResponse assetDetail(RequestContext& ctx)
{
    if (auto refusal = refused(ctx))
        return *refusal;
    // The visibility parameters are checked before the asset is looked up, so a malformed one is a
    // 400 even for an unknown id.
    auto visibility = visibilityOf(ctx);
    if (auto* refusal = std::get_if<SimResponse>(&visibility))
        return *refusal;
    if (CreatedAsset* created = pathCreated(ctx)) {
        json reply = createdDetail(ctx, *created);
        // update writes the envelope again with the same values and adds the visibility echo where
        // the platform has the feature.
        reply.update(hierarchyReply(ctx, std::get<Visibility>(visibility)));
        return SimResponse::json(reply);
    }
    auto found = pathAsset(ctx);
    if (std::holds_alternative<SimResponse>(found))
        return std::get<SimResponse>(found);
    const FleetAsset& asset = *std::get<FleetAsset*>(found);
    // An asset hidden by the filter is a 404, as if it did not exist, although the account may see
    // its client.
    if (!assetShown(ctx.sim.assetControl(), asset.clientId, asset.siteId, std::get<Visibility>(visibility)))
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    json reply = fleetDetail(ctx, asset);
    reply.update(hierarchyReply(ctx, std::get<Visibility>(visibility)));
    return SimResponse::json(reply);
}

// ---- editing -----------------------------------------------------------------------------

json sitesJson(const RequestContext& ctx, int clientId)
{
    // The sites an asset may be put on. A client id narrows them to that client; 0 gives the sites
    // of all clients the account sees, which a new asset chooses from.
    json list = json::array();
    const Fleet& fleet = ctx.sim.fleet();
    for (const FleetSite& site : fleet.sites()) {
        if (clientId ? site.clientId != clientId : !ctx.account()->seesClient(site.clientId))
            continue;
        const FleetClient* client = fleet.client(site.clientId);
        list.push_back({{"id", idText(site.id)},
                        {"name", str(site.name)},
                        {"customer_name", client ? str(client->customerName) : std::string()},
                        {"client_name", client ? str(client->name) : std::string()}});
    }
    return list;
}

json allCategories(const RequestContext& ctx)
{
    json list = json::array();
    for (const FleetCategory& category : ctx.sim.fleet().categories())
        list.push_back({{"id", idText(category.id)}, {"name", str(category.name)}});
    return list;
}

json editableList()
{
    json fields = json::array();
    for (const QString& field : editableFields)
        fields.push_back(str(field));
    return fields;
}

// The editor itself can move an asset but not change its subscription, which goes through the bulk
// endpoint; hence the three fixed false values.
json capabilities(bool move)
{
    return {{"editable_fields", editableList()},
            {"move", move},
            {"activate", false},
            {"deactivate", false},
            {"activation_ready", false}};
}

/// Editor data: every field of the platform's form, of which the four asset-control fields
/// may be changed.
json editorReply(const RequestContext& ctx, const QString& reference, const QString& name, int siteId,
                 const QList<int>& categoryIds, bool installed, int clientId)
{
    // Shared by the editors of fleet assets, created assets and new ones. An asset that exists
    // gets its settings, id and revision added by the caller afterwards.
    json ids = json::array();
    for (const int category : categoryIds)
        ids.push_back(idText(category));
    const json sites = sitesJson(ctx, clientId);
    json reply = envelope(ctx);
    // Starting values, which depend on whether a tracker is installed. addEditorSettings
    // overwrites those that were saved for the asset.
    reply["fields"] = {{"reference", str(reference)},
                       {"name", str(name)},
                       {"site_id", idOrNull(siteId)},
                       {"category_ids", ids},
                       {"installed", installed},
                       {"mobility", installed ? json("mobile") : json(nullptr)},
                       {"api_hour_meter", nullptr},
                       {"meter_source", installed ? json("gps") : json(nullptr)},
                       {"hour_source", installed ? json("ignition") : json(nullptr)},
                       {"driver_id_peripheral", nullptr},
                       {"use_server_time", false},
                       {"pre_start_system_status", nullptr}};
    reply["editable_fields"] = editableList();
    reply["choices"] = json::object();
    reply["categories"] = allCategories(ctx);
    reply["sites"] = sites;
    // Moving is offered when there is at least one site to move to.
    reply["capabilities"] = capabilities(!sites.empty());
    return reply;
}

// Declared ahead because the editor checks a single asset's settings by the bulk rules, which are
// defined further down.
QList<std::pair<QString, QString>> bulkChoices(const QString& field, const QList<Listed>& assets);
std::optional<QHash<QString, std::variant<bool, QString>>> bulkSettings(const json& fields,
                                                                        const QList<Listed>& assets);

// The settings of one asset's form, in its order; the two switches are true or false.
const QStringList editorSettingKeys{QStringLiteral("installed"),       QStringLiteral("mobility"),
                                    QStringLiteral("api_hour_meter"),  QStringLiteral("meter_source"),
                                    QStringLiteral("hour_source"),     QStringLiteral("driver_id_peripheral"),
                                    QStringLiteral("use_server_time"), QStringLiteral("pre_start_system_status")};

/// The settings of an existing asset: editable, with the values saved for it and the choices a
/// change of that asset alone offers.
void addEditorSettings(json& reply, const Listed& asset, const AssetControlRecord& record)
{
    // Adds to a reply that editorReply has built: it needs the "fields" and "choices" objects and
    // the "editable_fields" list to be there.
    for (const QString& key : editorSettingKeys) {
        const std::string wire = key.toStdString();
        // A setting without a saved value keeps the starting value of editorReply.
        if (const auto held = record.settings.constFind(key); held != record.settings.cend())
            reply["fields"][wire] =
                std::holds_alternative<bool>(*held) ? json(std::get<bool>(*held)) : json(str(std::get<QString>(*held)));
        reply["editable_fields"].push_back(wire);
        // The two switches are plain true or false, so they get no list of choices.
        if (key == u"installed" || key == u"use_server_time")
            continue;
        json choices = json::array();
        // A selection of one asset: the choices follow whether this one has a tracker.
        for (const auto& [value, label] : bulkChoices(key, {asset}))
            choices.push_back({{"value", str(value)}, {"label", str(label)}});
        reply["choices"][wire] = choices;
    }
}

// The editor of a fleet asset, used for reading and as the reply to a save, so that the client
// gets the new revision with the saved values.
json assetEditor(RequestContext& ctx, const FleetAsset& asset)
{
    AssetControlLedger& ledger = ctx.sim.assetControl();
    const AssetControlRecord& record = ledger.record(asset);
    json reply = editorReply(ctx, ledger.referenceOf(asset), ledger.nameOf(asset), record.siteId, record.categoryIds,
                             asset.hasTracker, asset.clientId);
    // Runs after editorReply, whose starting values it replaces with the saved ones.
    addEditorSettings(reply, Listed{&asset}, record);
    reply["asset_id"] = idText(asset.id);
    reply["revision"] = str(ledger.revisionText(asset));
    return reply;
}

/// A text field of a change: at most `length` characters, no control characters.
std::optional<QString> fieldText(const json& value, int length)
{
    if (!value.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value.get<std::string>());
    // Too long a text is refused and not cut, so nothing is saved that differs from what was
    // typed.
    if (text.size() > length)
        return std::nullopt;
    // Refuses codes below 32 and 127, which includes tabs and line breaks.
    for (const QChar c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            return std::nullopt;
    return text;
}

/// The category ids of a change, when they are distinct known categories.
std::optional<QList<int>> knownCategories(const RequestContext& ctx, const json& value)
{
    // An empty list is valid and takes the asset out of all its categories.
    if (!value.is_array() || value.size() > 100)
        return std::nullopt;
    QList<int> ids;
    for (const json& entry : value) {
        const std::optional<int> id = textId(entry);
        // One unknown or repeated id refuses the whole list, so a caller does not save part of it.
        if (!id || ids.contains(*id) || !ctx.sim.fleet().category(*id))
            return std::nullopt;
        ids.append(*id);
    }
    return ids;
}

/// The changes of a "fields" object, checked against the client's sites; none when any is wrong.
struct FieldChanges
{
    // Here and below, a field without a value was not in the request and stays as it is. An empty
    // text or an empty category list is a value and is saved.
    std::optional<QString> reference;
    std::optional<QString> name;
    std::optional<int> siteId; // 0: no site
    std::optional<QList<int>> categoryIds;
    std::optional<QHash<QString, std::variant<bool, QString>>> settings;
};

/// `settingsOf`: the asset whose settings the fields may change; none takes no settings.
std::optional<FieldChanges> fieldChanges(const RequestContext& ctx, const json& fields, int clientId,
                                         const Listed* settingsOf = nullptr)
{
    // A change must name at least one field, so an empty save cannot raise the revision.
    if (!fields.is_object() || fields.empty())
        return std::nullopt;
    FieldChanges changes;
    // Settings are collected first and checked together after the loop, by the same rules as a
    // bulk edit.
    json settings = json::object();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const std::string& key = it.key();
        if (key == "reference") {
            // Assigns and tests at once: the change is kept when the text is valid, and otherwise
            // the whole set is refused. The name and the categories work the same way.
            if (!(changes.reference = fieldText(*it, 200)))
                return std::nullopt;
        } else if (key == "name") {
            if (!(changes.name = fieldText(*it, 100)))
                return std::nullopt;
        } else if (key == "site_id") {
            // A null takes the asset off its site, which is written as 0 and differs from not
            // naming the site at all.
            if (it->is_null()) {
                changes.siteId = 0;
                continue;
            }
            const std::optional<int> id = textId(*it);
            const FleetSite* site = id ? ctx.sim.fleet().site(*id) : nullptr;
            // With a client id the site must belong to that client; 0 allows a site of any client,
            // as for a new asset. In both cases the account must see the site's client.
            if (!site || (clientId && site->clientId != clientId) || !ctx.account()->seesClient(site->clientId))
                return std::nullopt;
            changes.siteId = *id;
        } else if (key == "category_ids") {
            if (!(changes.categoryIds = knownCategories(ctx, *it)))
                return std::nullopt;
        } else if (settingsOf && editorSettingKeys.contains(QString::fromStdString(key))) {
            settings[key] = *it;
        } else {
            // An unknown field refuses the change instead of being dropped, so a client learns
            // that it was not saved.
            return std::nullopt;
        }
    }
    // The pointer can be read here: a setting gets into the object only when settingsOf was given.
    if (!settings.empty() && !(changes.settings = bulkSettings(settings, {*settingsOf})))
        return std::nullopt;
    return changes;
}

/// The changes of a save at `revision`, or its refusal (409 when another change came first).
std::variant<FieldChanges, SimResponse> savedChanges(const RequestContext& ctx, const QString& revision, int clientId,
                                                     const Listed& asset)
{
    // Reads the body of a save and changes nothing itself; the caller writes the result.
    const auto body = route_values::jsonBody(ctx);
    if (!body || !body->contains("expected_revision") || !(*body)["expected_revision"].is_string()
        || !body->contains("fields"))
        return route_values::badRequest(QStringLiteral("A save takes an expected revision and fields."));
    // Compared before the fields are looked at. Two editors opened at the same revision can't both
    // save: the second holds the old text and gets the 409, even if its fields are wrong too.
    if (QString::fromStdString((*body)["expected_revision"].get<std::string>()) != revision)
        return SimResponse::jsonError(409, QStringLiteral("Another change was saved for this asset. Reload it."));
    const std::optional<FieldChanges> changes = fieldChanges(ctx, (*body)["fields"], clientId, &asset);
    if (!changes)
        return route_values::badRequest(QStringLiteral("Check the asset fields."));
    return *changes;
}

/// The editor of an asset made through asset control, which edits as any other.
SimResponse createdEditor(RequestContext& ctx, CreatedAsset& asset)
{
    // Serves both reading and saving; a save that succeeds falls through to the same reply, which
    // then shows the new state.
    AssetControlLedger& ledger = ctx.sim.assetControl();
    AssetControlRecord& record = ledger.createdRecord(asset.id);
    if (ctx.request.method == "POST") {
        // All checks are done before the first write, so a refused save leaves the asset and its
        // record as they were.
        auto saved = savedChanges(ctx, createdRevision(asset, record), asset.clientId, listedCreated(ledger, asset));
        if (auto* refusal = std::get_if<SimResponse>(&saved))
            return *refusal;
        const FieldChanges& changes = std::get<FieldChanges>(saved);
        // value_or keeps the present value for each field the request did not name.
        asset.reference = changes.reference.value_or(asset.reference);
        asset.name = changes.name.value_or(asset.name);
        record.siteId = changes.siteId.value_or(record.siteId);
        record.categoryIds = changes.categoryIds.value_or(record.categoryIds);
        // Settings are replaced one by one; those not named in this save keep what was saved
        // before.
        if (changes.settings)
            for (auto it = changes.settings->cbegin(); it != changes.settings->cend(); ++it)
                record.settings.insert(it.key(), it.value());
        // Raising the revision makes editors opened earlier stale, and changed() tells the ledger,
        // whose kept listings hold until the next change.
        ++record.revision;
        ledger.changed();
    }
    json reply = editorReply(ctx, asset.reference, asset.name, record.siteId, record.categoryIds, false, asset.clientId);
    addEditorSettings(reply, listedCreated(ledger, asset), record);
    reply["asset_id"] = idText(asset.id);
    reply["revision"] = str(createdRevision(asset, record));
    return SimResponse::json(reply);
}

// GET and POST "/native-asset-control/assets/<id>/edit/"
SimResponse editor(RequestContext& ctx)
{
    // Created assets are tried first, because pathAsset looks only in the fleet. This branch has
    // to ask for the platform's refusal itself; pathAsset does so for the other.
    if (CreatedAsset* created = pathCreated(ctx)) {
        if (auto refusal = refused(ctx))
            return *refusal;
        return createdEditor(ctx, *created);
    }
    auto found = pathAsset(ctx);
    if (std::holds_alternative<SimResponse>(found))
        return std::get<SimResponse>(found);
    FleetAsset& asset = *std::get<FleetAsset*>(found);
    // Anything but a POST is a read and returns the editor as it stands.
    if (ctx.request.method != "POST")
        return SimResponse::json(assetEditor(ctx, asset));
    AssetControlLedger& ledger = ctx.sim.assetControl();
    // Compares with the revision as it is now, before a field is written.
    auto saved = savedChanges(ctx, ledger.revisionText(asset), asset.clientId, Listed{&asset});
    if (auto* refusal = std::get_if<SimResponse>(&saved))
        return *refusal;
    const FieldChanges& changes = std::get<FieldChanges>(saved);
    AssetControlRecord& record = ledger.record(asset);
    if (changes.reference)
        record.reference = changes.reference;
    if (changes.name)
        record.name = changes.name;
    // The site is kept in two places and both must change: the listings read it from the asset,
    // the editor from the record.
    if (changes.siteId)
        record.siteId = asset.siteId = *changes.siteId;
    if (changes.categoryIds)
        record.categoryIds = *changes.categoryIds;
    if (changes.settings)
        for (auto it = changes.settings->cbegin(); it != changes.settings->cend(); ++it)
            record.settings.insert(it.key(), it.value());
    // Comes after the writes and before the reply is built. For a fleet asset it takes the place
    // of the two steps that createdEditor does by hand.
    ledger.touch(asset);
    return SimResponse::json(assetEditor(ctx, asset));
}

// GET and POST "/native-asset-control/create/": a new asset without a tracker, on a site.
SimResponse create(RequestContext& ctx)
{
    // A GET gives an empty editor and a POST makes the asset. The reply to the POST is the detail
    // of the new asset with status 201.
    if (auto refusal = refused(ctx))
        return *refusal;
    const Fleet& fleet = ctx.sim.fleet();
    if (ctx.request.method != "POST") {
        // Without a site in the query both stay 0, and the editor then offers the sites of all
        // clients the account sees; with one it offers that client's sites.
        int siteId = 0, clientId = 0;
        if (const auto asked = queryValue(ctx, QStringLiteral("site_id"))) {
            const auto id = route_values::id(*asked);
            const FleetSite* site = id ? fleet.site(int(*id)) : nullptr;
            if (!site || !ctx.account()->seesClient(site->clientId))
                return SimResponse::jsonError(404, QStringLiteral("This site is not available."));
            siteId = site->id;
            clientId = site->clientId;
        }
        return SimResponse::json(editorReply(ctx, QString(), QString(), siteId, {}, false, clientId));
    }
    const auto body = route_values::jsonBody(ctx);
    // The body holds "fields" and nothing else, so a stray key such as an expected revision is
    // refused.
    if (!body || body->size() != 1 || !body->contains("fields"))
        return route_values::badRequest(QStringLiteral("A new asset takes its fields."));
    const json& fields = (*body)["fields"];
    // Client 0 leaves the choice of client to the site. No asset is passed for settings, so naming
    // one, such as "mobility", refuses the request.
    const std::optional<FieldChanges> changes = fieldChanges(ctx, fields, 0);
    // A reference or a name is enough, as long as the asset goes to a site.
    const bool named = (changes && changes->reference && !changes->reference->trimmed().isEmpty())
        || (changes && changes->name && !changes->name->trimmed().isEmpty());
    // A site given as null arrives as 0 and is refused like a missing one. Texts of spaces alone
    // do not count as a name.
    if (!changes || !changes->siteId || !*changes->siteId || !named)
        return route_values::badRequest(QStringLiteral("A new asset needs a reference or a name, and a site."));
    // The site exists: fieldChanges has looked it up and would have refused an unknown one.
    const FleetSite& site = *fleet.site(*changes->siteId);
    AssetControlLedger& ledger = ctx.sim.assetControl();
    // The new asset belongs to the client of its site, as the request does not name one.
    CreatedAsset& asset =
        ledger.create(site.clientId, changes->reference.value_or(QString()), changes->name.value_or(QString()));
    AssetControlRecord& record = ledger.createdRecord(asset.id);
    // create sets up the asset, and its place, categories and status are filled in here, before
    // the reply reads the record.
    record.siteId = site.id;
    record.categoryIds = changes->categoryIds.value_or(QList<int>());
    record.lifecycle = AssetLifecycle::ActivationReady;
    json reply = createdDetail(ctx, asset);
    reply["asset_id"] = idText(asset.id);
    return SimResponse::json(reply, 201);
}

// ---- bulk --------------------------------------------------------------------------------

/// The asset of an id the account sees, made through asset control or not, or the refusal.
std::variant<Listed, SimResponse> visibleListed(RequestContext& ctx, int id)
{
    AssetControlLedger& ledger = ctx.sim.assetControl();
    // A created asset of a client the account does not see goes on to visibleAsset, which looks in
    // the fleet and words the refusal.
    if (const CreatedAsset* created = ledger.created(id); created && ctx.account()->seesClient(created->clientId))
        return listedCreated(ledger, *created);
    auto found = visibleAsset(ctx, id);
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    return Listed{std::get<FleetAsset*>(found)};
}

// The text a client must send back as expected_revision, taken from the ledger or built from the
// record.
QString revisionOf(AssetControlLedger& ledger, const Listed& asset)
{
    return asset.fleet ? ledger.revisionText(*asset.fleet) : createdRevision(*asset.created, *asset.record);
}

/// The assets of a body's "assets" list of {"id", "expected_revision"}, each at the revision it
/// names; otherwise the refusal (409 when one was changed since).
std::variant<QList<Listed>, SimResponse> assetsAtRevision(RequestContext& ctx, const json& body)
{
    const auto it = body.find("assets");
    // An empty list is refused too, which sharedClient relies on when it reads the first asset.
    if (it == body.end() || !it->is_array() || it->empty() || it->size() > maxBulkAssets)
        return route_values::badRequest(QStringLiteral("assets must list 1 to 100 assets."));
    QList<Listed> assets;
    QSet<int> seen;
    json conflicts = json::array();
    for (const json& entry : *it) {
        // Exactly these two keys, so a misspelt or additional one is an error and not ignored.
        if (!entry.is_object() || entry.size() != 2 || !entry.contains("id") || !entry.contains("expected_revision")
            || !entry["expected_revision"].is_string())
            return route_values::badRequest(QStringLiteral("Each asset needs an id and its expected revision."));
        const std::optional<int> id = textId(entry["id"]);
        // A repeated id would have the change applied twice and its revision raised twice.
        if (!id || seen.contains(*id))
            return route_values::badRequest(QStringLiteral("Asset ids must be distinct asset ids."));
        seen.insert(*id);
        auto found = visibleListed(ctx, *id);
        // One asset the account may not see refuses the whole request, since a bulk change goes to
        // all its assets or to none.
        if (auto* refusal = std::get_if<SimResponse>(&found))
            return *refusal;
        const Listed asset = std::get<Listed>(found);
        // Conflicts are collected rather than returned at once, so the 409 can name every asset
        // that has changed.
        if (QString::fromStdString(entry["expected_revision"].get<std::string>())
            != revisionOf(ctx.sim.assetControl(), asset))
            conflicts.push_back(idText(asset.id()));
        assets.append(asset);
    }
    if (!conflicts.empty())
        return SimResponse::json(
            {{"detail", "Another change was saved for these assets. Reload and try again."}, {"conflicts", conflicts}},
            409);
    return assets;
}

/// The client every asset belongs to, or 0 when they belong to several.
int sharedClient(const QList<Listed>& assets)
{
    // Needs at least one asset, which assetsAtRevision makes sure of.
    const int client = assets.first().clientId();
    for (const Listed& asset : assets)
        if (asset.clientId() != client)
            return 0;
    return client;
}

// The settings a bulk edit replaces on every asset at once, and the values each choice may take.
const QStringList bulkToggles{QStringLiteral("installed"), QStringLiteral("use_server_time")};
// Together with the two toggles these are the eight keys of editorSettingKeys. A key missing from
// both lists would be refused by bulkSettings even from the editor.
const QStringList bulkChoiceFields{
    QStringLiteral("mobility"),    QStringLiteral("api_hour_meter"),       QStringLiteral("meter_source"),
    QStringLiteral("hour_source"), QStringLiteral("driver_id_peripheral"), QStringLiteral("pre_start_system_status")};

/// The choices of a bulk setting for these assets. Driver identification depends on each
/// asset's peripherals, so a selection offers it without choices.
QList<std::pair<QString, QString>> bulkChoices(const QString& field, const QList<Listed>& assets)
{
    // True when each of the assets has a tracker. One without is enough to change the choices: a
    // mixed selection is offered "manual" as its meter and hour source, not GPS or ignition.
    bool tracked = true;
    for (const Listed& asset : assets)
        tracked = tracked && asset.installed();
    if (field == u"mobility")
        return {{QStringLiteral("mobile"), QStringLiteral("Mobile")},
                {QStringLiteral("fixed"), QStringLiteral("Fixed")}};
    if (field == u"api_hour_meter")
        return {{QStringLiteral("none"), QStringLiteral("None")}, {QStringLiteral("can"), QStringLiteral("CAN bus")}};
    if (field == u"meter_source" && tracked)
        return {{QStringLiteral("gps"), QStringLiteral("GPS")},
                {QStringLiteral("odometer"), QStringLiteral("Odometer")}};
    if (field == u"meter_source")
        return {{QStringLiteral("manual"), QStringLiteral("Manual")}};
    if (field == u"hour_source" && tracked)
        return {{QStringLiteral("ignition"), QStringLiteral("Ignition")},
                {QStringLiteral("engine"), QStringLiteral("Engine")}};
    if (field == u"hour_source")
        return {{QStringLiteral("manual"), QStringLiteral("Manual")}};
    if (field == u"pre_start_system_status")
        return {{QStringLiteral("enabled"), QStringLiteral("Enabled")},
                {QStringLiteral("disabled"), QStringLiteral("Disabled")}};
    // Driver identification ends up here. With no choices on offer, no value for it passes
    // bulkSettings.
    return {};
}

/// The fields of a bulk edit, each a known setting with a value it may take, or category_ids;
/// none when any is not.
std::optional<QHash<QString, std::variant<bool, QString>>> bulkSettings(const json& fields, const QList<Listed>& assets)
{
    // Collects into a table of its own and returns nothing on the first fault, so callers get all
    // the settings or none.
    QHash<QString, std::variant<bool, QString>> settings;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QString field = QString::fromStdString(it.key());
        // Left to the caller, which checks the categories with knownCategories; here the name
        // alone is accepted.
        if (field == u"category_ids")
            continue;
        // A switch sent as text misses this test, and the next one refuses it because it is not
        // among the choice fields.
        if (bulkToggles.contains(field) && it->is_boolean()) {
            settings.insert(field, it->get<bool>());
            continue;
        }
        if (!bulkChoiceFields.contains(field) || !it->is_string())
            return std::nullopt;
        const QString value = QString::fromStdString(it->get<std::string>());
        bool offered = false;
        // The value must be one offered for the whole selection, by the same function that fills
        // the choices of the options reply; so what was offered is accepted as long as the
        // selection is the same.
        for (const auto& choice : bulkChoices(field, assets))
            offered = offered || choice.first == value;
        if (!offered)
            return std::nullopt;
        settings.insert(field, value);
    }
    return settings;
}

// Tells what can be done with a selection before the change is sent. It takes the same list of
// assets and revisions as the change itself, so a stale selection already shows up here as a 409.
SimResponse bulkOptions(RequestContext& ctx)
{
    if (auto refusal = refused(ctx))
        return *refusal;
    const auto body = route_values::jsonBody(ctx);
    if (!body)
        return route_values::badRequest(QStringLiteral("The request body must be a JSON object."));
    auto checked = assetsAtRevision(ctx, *body);
    if (std::holds_alternative<SimResponse>(checked))
        return std::get<SimResponse>(checked);
    const QList<Listed> assets = std::get<QList<Listed>>(checked);
    // Sites belong to one client: assets of several clients share no destination.
    const int client = sharedClient(assets);
    // A selection across clients gets an empty list, and "move" below is then false.
    const json sites = client ? sitesJson(ctx, client) : json::array();
    json ids = json::array();
    for (const Listed& asset : assets)
        ids.push_back(idText(asset.id()));
    json reply = envelope(ctx);
    reply["asset_ids"] = ids;
    reply["sites"] = sites;
    // A subscription change is offered when every asset can take it from where it stands.
    bool activate = true, deactivate = true, ready = true;
    AssetControlLedger& ledger = ctx.sim.assetControl();
    for (const Listed& asset : assets) {
        // One active and one deactivated asset leave all three false: the first cannot be
        // activated, the second cannot be deactivated, and only deactivated assets can be made
        // ready.
        const AssetLifecycle lifecycle = lifecycleOf(ledger, asset);
        activate = activate && lifecycle != AssetLifecycle::Active;
        deactivate = deactivate && lifecycle != AssetLifecycle::Deactivated;
        ready = ready && lifecycle == AssetLifecycle::Deactivated;
    }
    json fields = json::array();
    // The order here is the order of the reply: the two switches, the choices, then the
    // categories.
    for (const QString& field : bulkToggles + bulkChoiceFields)
        fields.push_back(str(field));
    fields.push_back("category_ids");
    json choices = json::object();
    for (const QString& field : bulkChoiceFields) {
        json list = json::array();
        for (const auto& [value, label] : bulkChoices(field, assets))
            list.push_back({{"value", str(value)}, {"label", str(label)}});
        choices[field.toStdString()] = list;
    }
    reply["capabilities"] = {{"editable_fields", fields},
                             {"move", !sites.empty()},
                             {"activate", activate},
                             {"deactivate", deactivate},
                             {"activation_ready", ready}};
    reply["categories"] = allCategories(ctx);
    reply["editable_fields"] = fields;
    reply["choices"] = choices;
    return SimResponse::json(reply);
}

// Applies one operation to a selection. Everything is checked before the first record is touched,
// so a refused request changes none of the assets.
SimResponse bulk(RequestContext& ctx)
{
    if (auto refusal = refused(ctx))
        return *refusal;
    const auto body = route_values::jsonBody(ctx);
    if (!body)
        return route_values::badRequest(QStringLiteral("The request body must be a JSON object."));
    const json& b = *body;
    // The key is tested before it is read, as a missing one must not be read from a constant
    // object. A missing or non-text operation becomes "" and is refused below.
    const std::string operation = b.value("operation", json()).is_string() ? b["operation"].get<std::string>() : "";
    // Set for the three status operations alone. The loop that applies the change tells them from
    // a move by it.
    std::optional<AssetLifecycle> lifecycle;
    if (operation == "activate")
        lifecycle = AssetLifecycle::Active;
    else if (operation == "deactivate")
        lifecycle = AssetLifecycle::Deactivated;
    else if (operation == "activation_ready")
        lifecycle = AssetLifecycle::ActivationReady;
    else if (operation != "edit" && operation != "move")
        return route_values::badRequest(QStringLiteral("This bulk action is not available."));
    auto checked = assetsAtRevision(ctx, b);
    if (std::holds_alternative<SimResponse>(checked))
        return std::get<SimResponse>(checked);
    const QList<Listed> assets = std::get<QList<Listed>>(checked);

    std::optional<QList<int>> categories;
    std::optional<QHash<QString, std::variant<bool, QString>>> settings;
    int siteId = 0;
    if (operation == "edit") {
        // Each operation accepts its own keys and refuses those of the others, so a mixed request
        // is not carried out in part.
        if (b.contains("site_id") || !b.contains("fields"))
            return route_values::badRequest(QStringLiteral("An edit takes fields and no site."));
        const json& fields = b["fields"];
        if (!fields.is_object() || fields.empty())
            return route_values::badRequest(QStringLiteral("An edit takes at least one field."));
        // Assigns and tests in one step. Without category_ids the categories stay unset, and the
        // loop below leaves them alone.
        if (fields.contains("category_ids") && !(categories = knownCategories(ctx, fields["category_ids"])))
            return route_values::badRequest(QStringLiteral("category_ids must list distinct categories."));
        // Returns an empty table when the categories are the only field, which counts as valid.
        if (!(settings = bulkSettings(fields, assets)))
            return route_values::badRequest(QStringLiteral("Invalid fields for this bulk action."));
    } else if (operation == "move") {
        if (b.contains("fields") || !b.contains("site_id"))
            return route_values::badRequest(QStringLiteral("A move takes a site and no fields."));
        const std::optional<int> site = textId(b["site_id"]);
        // The account's access to the site needs no test of its own: the assets were found
        // visible, and the site must belong to their client.
        const FleetSite* target = site ? ctx.sim.fleet().site(*site) : nullptr;
        if (!target)
            return route_values::badRequest(QStringLiteral("site_id must be a site."));
        for (const Listed& asset : assets)
            if (asset.clientId() != target->clientId)
                return route_values::badRequest(QStringLiteral("The site belongs to another client."));
        siteId = target->id;
    } else if (b.contains("fields") || b.contains("site_id")) {
        return route_values::badRequest(QStringLiteral("This action takes no fields and no site."));
    }

    AssetControlLedger& ledger = ctx.sim.assetControl();
    json applied = json::array();
    json items = json::array();
    for (const Listed& listed : assets) {
        // Listed points to a constant asset, so it is looked up again for writing. A null pointer
        // marks a created asset for the rest of the loop.
        FleetAsset* asset = listed.fleet ? ctx.sim.fleet().asset(listed.id()) : nullptr;
        AssetControlRecord& record = asset ? ledger.record(*asset) : ledger.createdRecord(listed.id());
        // An edit replaces the categories as a whole but the settings one by one. A move writes
        // the site of a fleet asset to both the asset and its record, as the editor does.
        if (operation == "edit") {
            if (categories)
                record.categoryIds = *categories;
            for (auto it = settings->cbegin(); it != settings->cend(); ++it)
                record.settings.insert(it.key(), it.value());
        } else if (lifecycle)
            record.lifecycle = *lifecycle;
        else if (asset)
            record.siteId = asset->siteId = siteId;
        else
            record.siteId = siteId;
        // Each asset gets a new revision, whichever kind it is, so that editors opened before the
        // bulk change are refused when they save.
        if (asset) {
            ledger.touch(*asset);
        } else {
            ++record.revision;
            ledger.changed();
        }
        applied.push_back(idText(listed.id()));
        // Built after the write, so the row carries the new values and the new revision, and the
        // client need not load it again.
        items.push_back(listedRow(ctx, listed));
    }
    json reply = envelope(ctx);
    reply["operation"] = operation;
    reply["applied_ids"] = applied;
    reply["items"] = items;
    return SimResponse::json(reply);
}

// ---- statistics pages ----------------------------------------------------------------------

/// The asset of a statistics request ("scope" asset, "id"), or the refusal page.
std::variant<const FleetAsset*, SimResponse> statsAsset(RequestContext& ctx)
{
    // The counterpart of pathAsset for the statistics pages: the asset comes from the query and
    // refusals are HTML pages. Only the fleet is searched, so an asset made through asset control
    // is not found.
    const AssetControlLedger& ledger = ctx.sim.assetControl();
    const auto id = route_values::id(queryValue(ctx, QStringLiteral("id")).value_or(QString()));
    // A missing id was read as empty text, so it ends here with a 400 along with a malformed one.
    if (queryValue(ctx, QStringLiteral("scope")) != u"asset" || !id)
        return SimResponse::htmlError(400, QStringLiteral("Bad request"), QStringLiteral("Choose an asset."));
    const FleetAsset* asset = ctx.sim.fleet().asset(int(*id));
    if (!asset || ledger.missingAssets.contains(asset->id))
        return SimResponse::htmlError(404, QStringLiteral("Not found"), QStringLiteral("This asset is not available."));
    if (!ctx.account()->seesClient(asset->clientId) || ledger.forbiddenAssets.contains(asset->id))
        return SimResponse::htmlError(403, QStringLiteral("Forbidden"), QStringLiteral("This asset is not yours."));
    return asset;
}

const QString statsTilePath = QStringLiteral("/asset-control-2/assets/stats/tile/");
// statsReportEmail compares the request with this path to tell the driver report from the speeding
// report, so the route must use the same constant.
const QString driverEmailPath = QStringLiteral("/asset-control-2/assets/stats/driver-behaviour-email/");
const QString speedingEmailPath = QStringLiteral("/asset-control-2/assets/stats/speeding-email/");
// The windows on offer. The report forms accept these values only, while a tile also takes other
// well-formed words and shows them as 7 days.
const QList<std::pair<QString, QString>> statsWindows{{QStringLiteral("7d"), QStringLiteral("Last 7 days")},
                                                      {QStringLiteral("30d"), QStringLiteral("Last 30 days")},
                                                      {QStringLiteral("90d"), QStringLiteral("Last 90 days")}};

/// The tiles the statistics page lists, with their titles.
const QList<std::pair<QString, QString>>& statsPageTiles()
{
    // The order of this list is the order of the tiles on the page.
    static const QList<std::pair<QString, QString>> tiles{
        {QStringLiteral("fleet_status"), QStringLiteral("Fleet status")},
        {QStringLiteral("utilisation"), QStringLiteral("Utilisation")},
        {QStringLiteral("engine_hours"), QStringLiteral("Engine hours")},
        {QStringLiteral("fuel"), QStringLiteral("Fuel")},
        {QStringLiteral("driver_behaviour"), QStringLiteral("Driver behaviour")},
        {QStringLiteral("speeding"), QStringLiteral("Speeding")}};
    return tiles;
}

// The drop-down that loads a tile again for another window. A window that is not on the list marks
// none of the options as selected.
QString windowSelect(const QString& window)
{
    QString options;
    for (const auto& [value, label] : statsWindows)
        options += QStringLiteral("<option value=\"%1\"%2>%3</option>")
                       .arg(value, value == window ? QStringLiteral(" selected") : QString(), e(label));
    return QStringLiteral("<select name=\"window\" hx-get=\"%1\">%2</select>").arg(statsTilePath, options);
}

// The button posts the values as form fields, which is how statsReportEmail gets its window.
QString emailButton(const QString& path, const nlohmann::json& values)
{
    return QStringLiteral("<button class=\"ac2-chip ac2-chip--info\" hx-post=\"%1\" hx-vals='%2'>Email PDF</button>")
        .arg(path, e(QString::fromStdString(values.dump())));
}

// Anything but the two longer windows counts as 7 days.
int windowDays(const QString& window)
{
    return window == u"90d" ? 90 : window == u"30d" ? 30 : 7;
}

// One figure with its label. The tone adds a class to the box and the title a tooltip; left empty,
// neither adds anything to the markup.
QString kpi(const QString& value, const QString& label, const QString& tone = {}, const QString& title = {})
{
    return QStringLiteral("<div class=\"ac2-tile-kpi%1\"%2><div class=\"ac2-tile-kpi__num\">%3</div>"
                          "<div class=\"ac2-tile-kpi__lbl\">%4</div></div>")
        .arg(tone.isEmpty() ? QString() : QStringLiteral(" ac2-tile-kpi--") + tone,
             title.isEmpty() ? QString() : QStringLiteral(" title=\"%1\"").arg(e(title)), e(value), e(label));
}

// One tile fragment in the platform's markup; `limit` is a typed speed limit (0: none).
QString tileHtml(const FleetAsset& asset, const QString& tile, const QString& window, int limit, bool fromRule,
                 int ruleLimit)
{
    // The figures below come from the asset's id, its meter values and this number of days, so the
    // same request draws the same tile as long as the asset does not change.
    const int days = windowDays(window);
    const QString id = QString::number(asset.id);
    QString body;
    // The inner element loads this tile again after six seconds and is replaced by the answer,
    // which brings a new such element; that keeps the polling going.
    if (tile == u"fleet_status") {
        // The platform polls this tile for as long as it is shown.
        body = QStringLiteral("<div class=\"ac2-tile-kpis\">%1%2</div>"
                              "<div hx-get=\"%3?tile=fleet_status&amp;scope=asset&amp;id=%4&amp;refresh=1\" "
                              "hx-trigger=\"load delay:6s\" hx-swap=\"outerHTML\"></div>")
                   .arg(kpi(asset.id % 2 == 0 ? QStringLiteral("Moving") : QStringLiteral("Parked"),
                            QStringLiteral("Now"), QStringLiteral("ok")),
                        kpi(QString::number(asset.id % 24), QStringLiteral("Hours since report")), statsTilePath, id);
    } else if (tile == u"utilisation") {
        // Stays between 0 and 99 and so serves as a percentage. Asset 12 over 7 days gives (84 +
        // 7) % 100 = 91, and the count beside the bar is 91 * 7 / 10 = 63.
        const int used = (asset.id * 7 + days) % 100;
        body = QStringLiteral(
                   "<div class=\"ac2-tile-hero ac2-tile-hero--info\"><div class=\"ac2-tile-hero__num\">%1%</div>"
                   "<div class=\"ac2-tile-hero__lbl\">of working hours in %2 days</div></div>"
                   "<div class=\"ac2-dbx-row\"><span class=\"ac2-dbx-row__lbl\">Driving</span>"
                   "<div class=\"ac2-tile-bar\"><span class=\"ac2-tile-bar__seg ac2-tile-bar__seg--ok\" "
                   "style=\"width:%1%;background:#1E8449\"></span></div>"
                   "<span class=\"ac2-dbx-row__count\">%3</span></div>"
                   "<div class=\"ac2-tile-foot\">%4<span class=\"ac2-tile-foot__note\">Details on "
                   "<a href=\"/asset-control-2/?asset_id=%5\">the asset page</a></span></div>")
                   .arg(used)
                   .arg(days)
                   .arg(used * days / 10)
                   .arg(windowSelect(window), id);
    } else if (tile == u"engine_hours") {
        // The hours are the asset's own; the widths of the bar are fixed at 60 and 25 percent.
        body = QStringLiteral("<div class=\"ac2-tile-hero\"><div class=\"ac2-tile-hero__num\">%1 h</div>"
                              "<div class=\"ac2-tile-hero__lbl\">Engine hours</div></div>"
                              "<div class=\"ac2-tile-bar\"><span class=\"ac2-tile-bar__seg ac2-tile-bar__seg--ok\" "
                              "style=\"width:60%\"></span><span class=\"ac2-tile-bar__seg ac2-tile-bar__seg--warn\" "
                              "style=\"width:25%\"></span></div>")
                   .arg(QString::number(asset.engineHours, 'f', 1));
    } else if (tile == u"fuel" || tile == u"distance") {
        // Both tiles show the fuel level and the odometer. The level gets the danger tone below 20
        // percent.
        body = QStringLiteral("<div class=\"ac2-tile-kpis\">%1%2</div>")
                   .arg(kpi(QString::number(asset.fuelPct, 'f', 1) + u'%', QStringLiteral("Fuel level"),
                            asset.fuelPct < 20 ? QStringLiteral("danger") : QString()),
                        kpi(QString::number(asset.odometerKm, 'f', 1), QStringLiteral("Odometer km")));
    } else if (tile == u"driver_behaviour") {
        // Harsh braking grows with the window: asset 12 over 30 days has 12 % 5 + 30 / 7 = 2 + 4 =
        // 6. The cornering figure depends on the id alone.
        body = QStringLiteral("<div class=\"ac2-tile-kpis\">%1%2%3</div><div class=\"ac2-tile-foot\">%4%5</div>")
                   .arg(kpi(QString::number(asset.id % 5 + days / 7), QStringLiteral("Harsh braking"),
                            QStringLiteral("warn"), QStringLiteral("Braking above 0.4 g")),
                        kpi(QString::number(asset.id % 3), QStringLiteral("Harsh cornering")),
                        kpi(QString::number(days), QStringLiteral("Days")), windowSelect(window),
                        emailButton(driverEmailPath, {{"window", window.toStdString()}, {"asset", id.toStdString()}}));
    } else if (tile == u"speeding") {
        // A typed limit goes before the one of the rule; with neither it is 0, and the input below
        // is left empty.
        const int shown = limit > 0 ? limit : ruleLimit;
        // With a rule limit of 100, no typed limit is marked as the rule's. A typed 100 is so only
        // when the request says it came from the rule, and a typed 90 is the user's own.
        const bool ruled = limit == 0 ? ruleLimit > 0 : fromRule && limit == ruleLimit;
        const QString note = ruled ? QStringLiteral("<span class=\"ac2-spd-limit__note\" title=\"Highway rule\">From "
                                                    "the speeding rule</span>")
                                   : QStringLiteral("<span class=\"ac2-spd-limit__note\">Your limit</span>");
        QString rows;
        for (int day = 0; day < 3; ++day) {
            // With a limit of 100, asset 12 reaches 107, 114 and 121 on the three days. The last
            // is more than 15 over the limit and gets the row class s1, the others s2.
            const int top = shown + 5 + day * 7 + asset.id % 5;
            rows += QStringLiteral("<tr class=\"ac2-tile-table__row--%1\"><td>Day %2</td><td>%3</td>"
                                   "<td class=\"ac2-spd-col--max\">%4</td></tr>")
                        .arg(top - shown > 15 ? QStringLiteral("s1") : QStringLiteral("s2"))
                        .arg(day + 1)
                        .arg(days / 7 + day)
                        .arg(top);
        }
        body = QStringLiteral("<div class=\"ac2-spd-limit\"><input type=\"number\" name=\"limit\" value=\"%1\">%2</div>"
                              "<table><thead><tr><th>When</th><th>Events</th><th class=\"ac2-spd-col--max\">Max</th>"
                              "</tr></thead><tbody>%3</tbody></table>"
                              "<div class=\"ac2-tile-foot\">%4%5<a class=\"ac2-chip ac2-chip--primary\" "
                              "href=\"/asset-control-2/?asset_id=%6\">Speeding schedule</a></div>")
                   .arg(shown > 0 ? QString::number(shown) : QString(), note, rows, windowSelect(window),
                        emailButton(speedingEmailPath,
                                    {{"window", window.toStdString()}, {"limit", std::to_string(shown)}}),
                        id);
    }
    // The wrapper names the tile and the window it was drawn for, as asked, even when the window
    // was read as 7 days.
    return QStringLiteral("<div class=\"ac2-tile-body\" data-tile=\"%1\" data-window=\"%2\">%3</div>")
        .arg(e(tile), e(window), body);
}

// GET "/asset-control-2/assets/stats/?scope=asset&id=N&embed=1": the tiles of one asset.
SimResponse statsPage(RequestContext& ctx)
{
    // Gives the frame alone: each tile is a section with a loading text and the address of its
    // content, which statsTile answers.
    auto found = statsAsset(ctx);
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    const FleetAsset& asset = *std::get<const FleetAsset*>(found);
    QString tiles;
    for (const auto& [key, title] : statsPageTiles())
        tiles += QStringLiteral("<section class=\"ac2-stat-tile stats-tile\" data-tile=\"%1\" hx-get=\"%2?tile=%1\">"
                                "<header class=\"ac2-stat-tile__head\"><span>%3</span></header>"
                                "<div class=\"ac2-tile-loading\">Loading…</div></section>")
                     .arg(key, statsTilePath, e(title));
    return SimResponse::html(
        QStringLiteral("<div class=\"ac2-stats\" data-asset-id=\"%1\">%2</div>").arg(asset.id).arg(tiles));
}

// GET "/asset-control-2/assets/stats/tile/?tile=K&scope=asset&id=N[&window][&limit][&limit_source]": one
// tile, late when a test asks for it.
SimResponse statsTile(RequestContext& ctx)
{
    AssetControlLedger& ledger = ctx.sim.assetControl();
    // Recorded before any check, so the list also holds the reads that are refused below.
    ledger.statsTileReads.append(ctx.request.query);
    auto found = statsAsset(ctx);
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    const QString tile = queryValue(ctx, QStringLiteral("tile")).value_or(QString());
    // Checked against the served tiles, not those on the page, so "distance" can be fetched here
    // too.
    if (!statsTiles.contains(tile))
        return SimResponse::htmlError(404, QStringLiteral("Not found"), QStringLiteral("There is no such tile."));
    // Limits the form, not the value: "14d" is accepted and drawn as 7 days, while capitals,
    // spaces and empty text are refused.
    static const QRegularExpression windowForm(QRegularExpression::anchoredPattern(QStringLiteral("[a-z_0-9]{1,20}")));
    const QString window = queryValue(ctx, QStringLiteral("window")).value_or(QStringLiteral("7d"));
    if (!windowForm.match(window).hasMatch())
        return SimResponse::htmlError(400, QStringLiteral("Bad request"), QStringLiteral("Unknown window."));
    int limit = 0;
    if (const auto typed = queryValue(ctx, QStringLiteral("limit"))) {
        // Allows 1 to 999 without leading zeros, so the conversion below can't fail and 0 remains
        // free to mean that no limit was typed.
        static const QRegularExpression limitForm(
            QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]{0,2}")));
        if (!limitForm.match(*typed).hasMatch())
            return SimResponse::htmlError(400, QStringLiteral("Bad request"), QStringLiteral("Unknown limit."));
        limit = typed->toInt();
    }
    const bool fromRule = queryValue(ctx, QStringLiteral("limit_source")) == u"rule";
    SimResponse reply = SimResponse::html(
        tileHtml(*std::get<const FleetAsset*>(found), tile, window, limit, fromRule, ledger.statsRuleLimit));
    // A tile without an entry in the ledger gets the default of 0, thus no delay.
    reply.delayMs = ledger.slowStatsTiles.value(tile);
    return reply;
}

// POST to a tile's report form: the PDF goes to the signed-in user.
SimResponse statsReportEmail(RequestContext& ctx)
{
    // The asset is read from the address and the window from the posted form. No mail is sent: the
    // report is recorded in the ledger.
    auto found = statsAsset(ctx);
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    const QUrlQuery form = ctx.request.form();
    const QString window = form.queryItemValue(QStringLiteral("window"), QUrl::FullyDecoded);
    // Must be one of the windows on offer, a stricter test than the tile's own.
    const bool known = std::any_of(statsWindows.cbegin(), statsWindows.cend(),
                                   [&](const auto& option) { return option.first == window; });
    if (!known)
        return SimResponse::htmlError(400, QStringLiteral("Bad request"), QStringLiteral("Choose a window."));
    StatsEmail sent;
    sent.path = ctx.request.path;
    sent.assetId = std::get<const FleetAsset*>(found)->id;
    // Both report paths lead here, and the path is what tells the two reports apart. The recipient
    // stays unset, as the report goes to the signed-in user.
    sent.tile = ctx.request.path == driverEmailPath ? QStringLiteral("driver_behaviour") : QStringLiteral("speeding");
    ctx.sim.assetControl().emails.append(sent);
    return SimResponse::html(QStringLiteral("<span class=\"ac2-chip ac2-chip--ok\">Report queued.</span>"
                                            "<span class=\"ac2-chip\">It goes to your e-mail address.</span>"));
}

// POST to either e-mail form: the report goes to the address typed in.
SimResponse statsEmail(RequestContext& ctx)
{
    // Like statsReportEmail this records the message instead of sending it, but the recipient is
    // typed in, and it takes the tile from the form.
    auto found = statsAsset(ctx);
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    const QUrlQuery form = ctx.request.form();
    const QString recipient = form.queryItemValue(QStringLiteral("recipient"), QUrl::FullyDecoded).trimmed();
    // Asks for text, one "@", and a domain with a dot in it, without spaces. It checks the form
    // and not whether the address exists.
    static const QRegularExpression address(
        QRegularExpression::anchoredPattern(QStringLiteral("[^@\\s]+@[^@\\s]+\\.[^@\\s]+")));
    if (!address.match(recipient).hasMatch())
        return SimResponse::htmlError(400, QStringLiteral("Bad request"), QStringLiteral("Enter an e-mail address."));
    StatsEmail sent;
    sent.path = ctx.request.path;
    sent.assetId = std::get<const FleetAsset*>(found)->id;
    sent.recipient = recipient;
    // Recorded as sent, without a check against the known tiles; a form without one gives an empty
    // text.
    sent.tile = form.queryItemValue(QStringLiteral("tile"), QUrl::FullyDecoded);
    ctx.sim.assetControl().emails.append(sent);
    return SimResponse::html(
        QStringLiteral("<p class=\"stats-email-sent\">The report was sent to %1.</p>").arg(e(recipient)));
}

} // namespace

// Ties each path to its handler. The JSON routes answer a missing session with a 401, the
// statistics routes redirect to the sign-in page. No route is exempt from the CSRF check, so the
// POST requests need a token.
void addAssetControlRoutes(Router& router)
{
    router.add(QStringLiteral("/native-asset-control/bootstrap/"), {"GET"}, RouteKind::Json, bootstrap);
    router.add(QStringLiteral("/native-asset-control/summary/"), {"GET"}, RouteKind::Json, summary);
    router.add(QStringLiteral("/native-asset-control/categories/"), {"GET"}, RouteKind::Json, categories);
    router.add(QStringLiteral("/native-asset-control/assets/"), {"GET"}, RouteKind::Json, assets);
    // The group stops at a slash, so the address of the editor does not match here and has a
    // pattern of its own. The handlers read the group as the asset's id.
    router.addPattern(QStringLiteral("^/native-asset-control/assets/([^/]+)/$"), {"GET"}, RouteKind::Json, assetDetail);
    router.addPattern(QStringLiteral("^/native-asset-control/assets/([^/]+)/edit/$"), {"GET", "POST"}, RouteKind::Json,
                      editor);
    // One handler takes both methods on this path, as on the editor's, and tells them apart by the
    // request.
    router.add(QStringLiteral("/native-asset-control/create/"), {"GET", "POST"}, RouteKind::Json, create);
    router.add(QStringLiteral("/native-asset-control/bulk-options/"), {"POST"}, RouteKind::Json, bulkOptions);
    router.add(QStringLiteral("/native-asset-control/bulk/"), {"POST"}, RouteKind::Json, bulk);
    router.add(QStringLiteral("/asset-control-2/assets/stats/"), {"GET"}, RouteKind::Page, statsPage);
    router.add(QStringLiteral("/asset-control-2/assets/stats/tile/"), {"GET"}, RouteKind::Page, statsTile);
    // Both e-mail forms share a handler, as do the two report forms after them; the recorded path
    // keeps them distinct.
    router.add(statsEmailPath, {"POST"}, RouteKind::Page, statsEmail);
    router.add(statsTileEmailPath, {"POST"}, RouteKind::Page, statsEmail);
    router.add(driverEmailPath, {"POST"}, RouteKind::Page, statsReportEmail);
    router.add(speedingEmailPath, {"POST"}, RouteKind::Page, statsReportEmail);
}

} // namespace vantorel::sim
