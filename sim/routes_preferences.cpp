/*
 * Answers the map view's preference sync: a client names the revision it has reached, may add up
 * to 100 edits, and gets back what changed since. One store per simulator keeps, for each website
 * user, the items, the barred identities and the first answer given to each operation id. An
 * upload is checked in full before its first edit is applied, and each accepted edit takes the
 * account's next revision. Reads and uploads then end in the same paging step. The preference_sync
 * functions reach into that same store from outside the route.
 */
#include "sim/platform_simulator.h"
#include "sim/preference_sync.h"
#include "sim/request_context.h"
#include "sim/route_values.h"
#include "sim/routes.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace vantorel::sim {
namespace {

using nlohmann::json;
using namespace route_values;

constexpr std::size_t pageSize = 500;

// Holds the sync state as a child object of the simulator, so it is destroyed with it and two
// simulators share nothing. The class declares no Q_OBJECT, which is why of() finds it by object
// name and casts; no other direct child may take that name.
class PreferenceStore : public QObject
{
public:
    struct Item
    {
        // The finished JSON from itemJson, sent as it stands in pages and conflicts. A deleted
        // item stays in the map with deleted true and a null value, so that other devices learn of
        // the deletion.
        json entry;
        qint64 revision = 0;
        // The session that wrote it; empty for an item stored from elsewhere.
        QString writer;
    };
    struct Account
    {
        // The last revision given out in this account. All items draw on this one counter, so no
        // two of them carry the same revision and sorting by it gives the order of writing.
        qint64 revision = 0;
        std::map<std::string, Item> items; // "kind|key"
        // Barred identities, also as "kind|key". Uploads to them are rejected, and pages list them
        // by name instead of sending an entry.
        std::set<std::string> unavailable;
        // What each operation id was answered with the first time.
        std::map<std::string, json> outcomes;
    };
    std::map<int, Account> accounts;
    bool echo = true;

    static PreferenceStore& of(PlatformSimulator& sim)
    {
        auto* store = sim.findChild<QObject*>(QStringLiteral("vantorel-preference-store"), Qt::FindDirectChildrenOnly);
        if (!store) {
            store = new PreferenceStore;
            store->setObjectName(QStringLiteral("vantorel-preference-store"));
            store->setParent(&sim);
        }
        return *static_cast<PreferenceStore*>(store);
    }
};

std::optional<qint64> revisionOf(const json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value.get<std::string>());
    // Zero is valid here: it is the cursor of a client that has nothing yet and the base of an
    // item not yet stored. It is answered before the id parser is asked.
    if (text == QLatin1String("0"))
        return 0;
    return id(text, 19, std::numeric_limits<qint64>::max());
}

bool isLowerUuid(const QString& text)
{
    static const QRegularExpression uuid(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    return uuid.match(text).hasMatch();
}

// With `exactly`, equal size plus the presence of each name leaves no room for another member.
// Without it extra members pass, and the caller has to rule them out itself, as the tab set check
// does.
bool hasMembers(const json& object, std::initializer_list<const char*> names, bool exactly = true)
{
    if (!object.is_object() || (exactly && object.size() != names.size()))
        return false;
    for (const char* name : names)
        if (!object.contains(name))
            return false;
    return true;
}

// The platform's key forms: favourites and bookmarks by scope and asset, views and tab sets by UUID.
struct KeyParts
{
    std::optional<std::string> clientId;
    std::string assetId;
    std::string itemId;
};

std::optional<KeyParts> keyParts(const std::string& kind, const std::string& key)
{
    const QString text = QString::fromStdString(key);
    if (text.size() > 128)
        return std::nullopt;
    if (kind == "view" || kind == "tabset")
        return isLowerUuid(text) ? std::optional<KeyParts>(KeyParts{std::nullopt, {}, key}) : std::nullopt;
    if (kind != "favourite" && kind != "bookmark")
        return std::nullopt;
    // The scope comes first: "client:7:1005" gives client 7 and asset 1005, while "account:1005"
    // leaves the client empty. A bookmark adds its UUID as the last part.
    const QStringList parts = text.split(u':');
    const bool account = parts.first() == QLatin1String("account");
    if (!account && parts.first() != QLatin1String("client"))
        return std::nullopt;
    // This count keeps each parts[next] below in range: 2 for an account favourite, 3 for a client
    // favourite or an account bookmark, 4 for a client bookmark.
    if (parts.size() != (account ? 2 : 3) + (kind == "bookmark" ? 1 : 0))
        return std::nullopt;
    KeyParts result;
    int next = 1;
    if (!account) {
        if (!id(parts[next]))
            return std::nullopt;
        result.clientId = parts[next++].toStdString();
    }
    if (!id(parts[next]))
        return std::nullopt;
    result.assetId = parts[next++].toStdString();
    if (kind == "bookmark") {
        if (!isLowerUuid(parts[next]))
            return std::nullopt;
        result.itemId = parts[next].toStdString();
    }
    return result;
}

// The members a synced view may carry; layout of one device never reaches the platform.
bool isPortableViewMember(const std::string& name)
{
    static const std::set<std::string> portable{"provider",
                                                "satellite",
                                                "mapbox_style",
                                                "client_id",
                                                "search",
                                                "statuses",
                                                "power",
                                                "sort",
                                                "grouping",
                                                "collapsed_asset_groups",
                                                "center_lat",
                                                "center_lng",
                                                "zoom",
                                                "stats_mode",
                                                "favourites_only",
                                                "asset_labels",
                                                "direction_arrows",
                                                "clustering",
                                                "show_geofences",
                                                "show_sites",
                                                "show_deliveries",
                                                "show_legend",
                                                "trail_minutes",
                                                "watchlist_rules"};
    return portable.count(name) > 0;
}

bool isAllowedValue(const std::string& kind, const std::string& key, const KeyParts& parts, const json& value)
{
    if (!value.is_object())
        return false;
    if (kind == "favourite" || kind == "bookmark") {
        const bool members = kind == "favourite"
            ? hasMembers(value, {"asset_id", "client_id"})
            : hasMembers(value, {"id", "asset_id", "client_id", "asset_label", "time", "title", "note"});
        // Value and key must name the same thing, as text: under "client:7:1005" the members are
        // "7" and "1005", and a number 7 would not be equal. Under an account key client_id must
        // be null.
        const json client = parts.clientId ? json(*parts.clientId) : json();
        return members && value["asset_id"] == parts.assetId && value["client_id"] == client
            && (kind == "favourite" || value["id"] == parts.itemId);
    }
    if (kind == "view") {
        if (!hasMembers(value, {"id", "name", "preferences"}) || value["id"] != key || !value["name"].is_string()
            || !value["preferences"].is_object())
            return false;
        // One member outside the portable list refuses the whole view; it is not dropped silently.
        for (const auto& [name, member] : value["preferences"].items())
            if (!isPortableViewMember(name))
                return false;
        return true;
    }
    // Tab sets: their own members, and tabs of addresses and labels only.
    for (const auto& [name, member] : value.items())
        if (name != "id" && name != "name" && name != "tabs" && name != "selected_tab_id")
            return false;
    if (!hasMembers(value, {"id", "name", "tabs"}, false) || value["id"] != key || !value["tabs"].is_array())
        return false;
    for (const json& tab : value["tabs"]) {
        if (!tab.is_object())
            return false;
        for (const auto& [name, member] : tab.items())
            if (name != "id" && name != "title" && name != "url" && name != "target_website_user_id"
                && name != "user_name" && name != "colour")
                return false;
    }
    return true;
}

// The sentence of the first rule an operation breaks, or none.
std::optional<QString> operationRefusal(const json& op)
{
    // The shape is tested first because the reads below use operator[] on a const json, which is
    // undefined for a missing member, and convert to string or bool, which throws on another type.
    if (!hasMembers(op, {"op_id", "kind", "key", "base_revision", "deleted", "value"}) || !op["op_id"].is_string()
        || !isLowerUuid(QString::fromStdString(op["op_id"].get<std::string>())) || !op["kind"].is_string()
        || !op["key"].is_string() || !revisionOf(op["base_revision"]) || !op["deleted"].is_boolean())
        return QStringLiteral("Every operation has exactly op_id, kind, key, base_revision, deleted and value.");
    const std::string kind = op["kind"];
    const std::string key = op["key"];
    const std::optional<KeyParts> parts = keyParts(kind, key);
    if (!parts)
        return QStringLiteral("The item key does not fit its kind.");
    if (op["deleted"].get<bool>())
        return op["value"].is_null() ? std::nullopt
                                     : std::optional<QString>(QStringLiteral("A deletion has no value."));
    if (!isAllowedValue(kind, key, *parts, op["value"]))
        return QStringLiteral("The item value does not fit its kind.");
    return std::nullopt;
}

json itemJson(const std::string& kind, const std::string& key, qint64 revision, bool deleted, const json& value)
{
    return json{{"kind", kind},
                {"key", key},
                {"revision", std::to_string(revision)},
                {"deleted", deleted},
                {"value", deleted ? json() : value}};
}

void page(json& reply, const PreferenceStore::Account& store, qint64 cursor, const QString& session, bool echo)
{
    std::vector<const PreferenceStore::Item*> changed;
    for (const auto& [identity, item] : store.items)
        if (item.revision > cursor && !store.unavailable.count(identity))
            changed.push_back(&item);
    // The map yields items in key order. The cut below needs revision order, or the cursor would
    // move past changes that were not sent.
    std::sort(changed.begin(), changed.end(), [](const auto* a, const auto* b) { return a->revision < b->revision; });
    const bool more = changed.size() > pageSize;
    if (more)
        changed.resize(pageSize);
    json entries = json::array();
    // The session's own writes are left out after the cut, so a page may hold fewer than pageSize
    // entries, even none, while has_more is true.
    for (const PreferenceStore::Item* item : changed)
        if (echo || item->writer != session)
            entries.push_back(item->entry);
    // With 501 changes the cursor becomes the revision of the 500th, and the next read starts
    // after it. On the last page it is the account's revision, which also covers entries left out
    // above; max keeps it from falling behind the cursor the client sent.
    const qint64 reached = more ? changed.back()->revision : std::max(cursor, store.revision);
    // Sent in full with each page, whatever the cursor, because barring an item takes no revision.
    json unavailable = json::array();
    for (const std::string& identity : store.unavailable) {
        const auto bar = identity.find('|');
        unavailable.push_back(json{{"kind", identity.substr(0, bar)}, {"key", identity.substr(bar + 1)}});
    }
    reply["cursor"] = std::to_string(reached);
    reply["has_more"] = more;
    reply["entries"] = entries;
    reply["unavailable"] = unavailable;
}

SimResponse nativePreferences(RequestContext& ctx)
{
    PreferenceStore& preferences = PreferenceStore::of(ctx.sim);
    PreferenceStore::Account& store = preferences.accounts[ctx.account()->websiteUserId];
    const QString session = ctx.session() ? ctx.session()->id : QString();
    const bool upload = ctx.request.method == "POST";
    std::optional<json> body;
    json cursorValue;
    if (upload) {
        body = jsonBody(ctx);
        if (!body || !body->contains("version") || (*body)["version"] != 1 || !body->contains("cursor")
            || !body->contains("operations") || !(*body)["operations"].is_array() || (*body)["operations"].size() > 100)
            return badRequest(QStringLiteral("An upload has version 1, a cursor and at most 100 operations."));
        cursorValue = (*body)["cursor"];
    } else {
        cursorValue = ctx.request.query.queryItemValue(QStringLiteral("cursor"), QUrl::FullyDecoded).toStdString();
    }
    const auto cursor = revisionOf(cursorValue);
    if (!cursor)
        return badRequest(QStringLiteral("cursor must be revision text."));

    json reply{{"version", 1}, {"website_user_id", std::to_string(ctx.account()->websiteUserId)}};
    if (upload) {
        // First pass, checks only: one bad or repeated operation refuses the upload before
        // anything is stored, so no batch is left half applied.
        std::set<std::string> opIds;
        for (const json& op : (*body)["operations"]) {
            if (const std::optional<QString> refusal = operationRefusal(op))
                return badRequest(*refusal);
            if (!opIds.insert(op["op_id"].get<std::string>()).second)
                return badRequest(QStringLiteral("An operation id appears twice."));
        }
        json acknowledged = json::array();
        json revisions = json::object();
        json conflicts = json::array();
        json rejected = json::array();
        for (const json& op : (*body)["operations"]) {
            const std::string opId = op["op_id"];
            const std::string kind = op["kind"];
            const std::string key = op["key"];
            const std::string identity = kind + "|" + key;
            json outcome;
            // An operation id seen in an earlier upload gets its first answer again and changes
            // nothing, so a resend after a lost reply is not applied twice. Conflicts are
            // remembered too: an edit tried again after a conflict needs a new id.
            if (const auto seen = store.outcomes.find(opId); seen != store.outcomes.end()) {
                outcome = seen->second;
            } else if (store.unavailable.count(identity)) {
                outcome = json{{"rejected", true}};
            } else {
                const auto current = store.items.find(identity);
                const qint64 currentRevision = current == store.items.end() ? 0 : current->second.revision;
                // The edit must build on the item's present revision. With the account at 7 and
                // the item at 4, base 4 is accepted and the item becomes 8; base 3 is answered
                // with the stored entry as a conflict. Operations run in order, so a second edit
                // of one item in a batch meets the first one's revision.
                if (*revisionOf(op["base_revision"]) != currentRevision) {
                    // An item the server never kept answers as a deletion at revision 0.
                    outcome = json{
                        {"conflict",
                         current != store.items.end() ? current->second.entry : itemJson(kind, key, 0, true, nullptr)}};
                } else {
                    const qint64 revision = ++store.revision;
                    store.items[identity] = PreferenceStore::Item{
                        itemJson(kind, key, revision, op["deleted"].get<bool>(), op["value"]), revision, session};
                    outcome = json{{"revision", std::to_string(revision)}};
                }
                store.outcomes[opId] = outcome;
            }
            // A conflict is not acknowledged, as the client still has to settle it. A rejection is
            // acknowledged, with its reason beside it.
            if (outcome.contains("conflict")) {
                conflicts.push_back({{"op_id", opId}, {"entry", outcome["conflict"]}});
                continue;
            }
            acknowledged.push_back(opId);
            if (outcome.contains("rejected"))
                rejected.push_back({{"op_id", opId}, {"reason", "unavailable"}});
            else
                revisions[opId] = outcome["revision"];
        }
        reply["acknowledged_op_ids"] = acknowledged;
        reply["acknowledged_revisions"] = revisions;
        reply["conflicts"] = conflicts;
        reply["rejected"] = rejected;
    }
    // Runs after the operations, so the page and its cursor take in the revisions they have just
    // made.
    page(reply, store, *cursor, session, preferences.echo);
    return SimResponse::json(reply);
}

} // namespace

void addPreferenceRoutes(Router& router)
{
    router.add(QStringLiteral("/map-view/native-preferences/"), {"GET", "POST"}, RouteKind::Json, nativePreferences);
}

namespace preference_sync {

void setEcho(PlatformSimulator& sim, bool on)
{
    PreferenceStore::of(sim).echo = on;
}

void markUnavailable(PlatformSimulator& sim, int websiteUserId, const std::string& kind, const std::string& key)
{
    PreferenceStore::Account& store = PreferenceStore::of(sim).accounts[websiteUserId];
    store.unavailable.insert(kind + "|" + key);
    // The entry goes without a new revision; clients learn of it from the unavailable list in
    // their next page.
    store.items.erase(kind + "|" + key);
}

// Takes the next revision like an upload but checks neither key, value nor base revision, so it
// can store what an upload would be refused. A null value is stored as a deletion.
void storeUnchecked(PlatformSimulator& sim, int websiteUserId, const std::string& kind, const std::string& key,
                    const json& value)
{
    PreferenceStore::Account& store = PreferenceStore::of(sim).accounts[websiteUserId];
    const qint64 revision = ++store.revision;
    store.items[kind + "|" + key] =
        PreferenceStore::Item{itemJson(kind, key, revision, value.is_null(), value), revision, QString()};
}

// Gives 0 for an item not stored or marked unavailable. A deleted item still has the revision of
// its deletion.
long long revisionOf(PlatformSimulator& sim, int websiteUserId, const std::string& kind, const std::string& key)
{
    const PreferenceStore::Account& store = PreferenceStore::of(sim).accounts[websiteUserId];
    const auto found = store.items.find(kind + "|" + key);
    return found == store.items.end() ? 0 : found->second.revision;
}

} // namespace preference_sync
} // namespace vantorel::sim
