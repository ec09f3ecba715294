/*
 * Answers the native hub endpoints of a simulated platform: inbox, summary, client list, search,
 * alert statistics, devices and push tests. A request passes gate(), which notes it and may refuse
 * it; the handler then checks the parameters, reads or changes the shared NativeHubLedger and
 * sends a successful result through reply(). The same ledger holds the switches that make an
 * endpoint refuse, fail or bend its envelope. Devices and push tests meet in that ledger too: an
 * installation must be registered through the devices endpoint before a push test can start for
 * it.
 */
#include "sim/native_hub_statistics.h"
#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/route_values.h"
#include "sim/routes.h"

#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

namespace vantorel::sim {
namespace {

using nlohmann::json;
using namespace route_values;

// These path texts do more than route: gate() looks up refusals by them and reply() looks up
// envelopes by them. A switch set in the ledger under a differently written path, say without the
// last slash, has no effect.
const QString inboxPath = QStringLiteral("/native-hub/inbox/");
const QString summaryPath = QStringLiteral("/native-hub/summary/");
const QString clientsPath = QStringLiteral("/native-hub/notification-clients/");
const QString searchPath = QStringLiteral("/native-hub/search/");
const QString statisticsPath = QStringLiteral("/native-hub/alert-statistics/");
const QString devicesPath = QStringLiteral("/native-hub/devices/");
const QString pushTestPath = QStringLiteral("/native-hub/push-test/");

// The values the search accepts in "types", and the default set when the parameter is absent. The
// order here does not decide the order of the results.
const QStringList searchTypes{QStringLiteral("asset"), QStringLiteral("client"), QStringLiteral("customer"),
                              QStringLiteral("site")};
// The inbox actions, in the order "supported_actions" lists them. updateInbox() treats an action
// it has no branch for as "snooze", so a new entry here needs its own branch there.
const QStringList mutations{QStringLiteral("read"), QStringLiteral("unread"), QStringLiteral("acknowledge"),
                            QStringLiteral("unacknowledge"), QStringLiteral("snooze")};
// Anchored, so the whole text must be the UUID, and lower case only: an id written with capital A
// to F is refused.
const QRegularExpression uuidPattern(QRegularExpression::anchoredPattern(
    QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));

std::string str(const QString& text)
{
    return text.toStdString();
}

// Ids leave in the JSON as text, so 4100 becomes "4100"; counts and offsets stay numbers.
std::string idText(qint64 id)
{
    return std::to_string(id);
}

// Keeps "no value" apart from a value: an empty text is written as null, never as "".
json textOrNull(const QString& text)
{
    return text.isEmpty() ? json(nullptr) : json(str(text));
}

// Gives an empty text both for an absent key and for a key without a value. Use queryValue() where
// the two must differ.
QString query(const RequestContext& ctx, const QString& key)
{
    return ctx.request.query.queryItemValue(key, QUrl::FullyDecoded);
}

NativeHubLedger& hub(RequestContext& ctx)
{
    return ctx.sim.nativeHub();
}

/// Notes the request, then answers 404 or 405 where the platform plays one without the endpoint.
std::optional<SimResponse> gate(RequestContext& ctx, const QString& path)
{
    // Noted before any refusal is looked up, so the ledger also records requests that are then
    // turned away. Call gate() once per request, or the request is noted twice.
    hub(ctx).note(ctx.request);
    // A path without an entry yields 0, which means the endpoint is served.
    const int refusal = hub(ctx).refusals.value(path);
    if (refusal == 405) {
        // A 405 names the methods that remain, which here is OPTIONS alone.
        SimResponse r = SimResponse::jsonError(405, QStringLiteral("Method not allowed."));
        r.header("Allow", "OPTIONS");
        return r;
    }
    // Any other non-zero value becomes the status itself, with the same "Not found." message
    // whatever the number.
    if (refusal)
        return SimResponse::jsonError(refusal, QStringLiteral("Not found."));
    return std::nullopt;
}

/// The client a request names with "client_id": none, "all", or one the account sees.
struct ClientScope
{
    // Set as soon as the request names a client, "all" included. reply() echoes "client_id" only
    // when this is set.
    bool given = false;
    bool all = false;
    // Stays 0 both for "all" and when no client was named; summary() relies on that to tell one
    // client from many.
    int clientId = 0;

    // No client named and "all" both cover everything. With client 7 named, only items of client 7
    // pass.
    bool covers(int client) const { return !given || all || client == clientId; }
};

// Turns the raw "client_id" into a scope or into the refusal to send. The GET handlers pass the
// query value and updateInbox() the body's, so both follow the same rules.
std::variant<ClientScope, SimResponse> clientScope(RequestContext& ctx, const std::optional<QString>& value)
{
    ClientScope scope;
    if (!value)
        return scope;
    scope.given = true;
    // Checked only once a client is named, and before the value is read, so this switch refuses
    // "all" as well while requests without the parameter still pass.
    if (hub(ctx).refuseClientId)
        return badRequest(QStringLiteral("Unknown parameter client_id."));
    if (*value == QLatin1String("all")) {
        scope.all = true;
        return scope;
    }
    const std::optional<qint64> client = id(*value);
    if (!client)
        return badRequest(QStringLiteral("client_id must be a client id or all."));
    // A client the account cannot see and the ledger's forbidden client give the same answer, so
    // the caller cannot tell which of the two applied.
    if (!ctx.account()->seesClient(int(*client)) || int(*client) == hub(ctx).forbiddenClient)
        return SimResponse::jsonError(403, QStringLiteral("You do not have access to that client."));
    scope.clientId = int(*client);
    return scope;
}

// Tells an absent key (nullopt) from one present but empty (an empty text). "limit=" therefore
// reaches the limit check, whereas a missing "limit" takes the default.
std::optional<QString> queryValue(const RequestContext& ctx, const QString& key)
{
    if (!ctx.request.query.hasQueryItem(key))
        return std::nullopt;
    return query(ctx, key);
}

/// The reply of a hub endpoint: "version" 1, the user's id as text, and the client echo when
/// the request named one, bent as the path's envelope switch says.
template <typename J = json>
SimResponse reply(RequestContext& ctx, const QString& path, J body, const ClientScope* scope = nullptr)
{
    // J falls back to json because a braced list gives the compiler nothing to deduce from; most
    // handlers pass one. statistics() passes an ordered_json, which keeps its keys in the order
    // they were added.
    const std::string userId = idText(ctx.account()->websiteUserId);
    body["version"] = 1;
    body["website_user_id"] = userId;
    // The echo is null for "all" and the id as text for one client. Without a named client the key
    // is left out altogether, which is different from null.
    if (scope && scope->given)
        body["client_id"] = scope->all ? J(nullptr) : J(idText(scope->clientId));
    // Runs after the honest fields are written, so each case overrides or erases a finished value.
    // A path without an entry stays honest.
    switch (hub(ctx).envelopes.value(path, HubEnvelope::honest)) {
    case HubEnvelope::honest:
        break;
    case HubEnvelope::otherUser:
        // One above the real id: a user 42 is answered as "43", still as text, so only the value
        // is wrong and not the type.
        body["website_user_id"] = idText(ctx.account()->websiteUserId + 1);
        break;
    case HubEnvelope::numericUserId:
        // The right id, but as a JSON number instead of text.
        body["website_user_id"] = ctx.account()->websiteUserId;
        break;
    case HubEnvelope::withoutVersion:
        body.erase("version");
        break;
    case HubEnvelope::withoutClientId:
        // Erasing a key that is not there does nothing, so this has no effect on replies without a
        // client echo.
        body.erase("client_id");
        break;
    case HubEnvelope::otherClientId:
        // Written even when the request named no client, so the echo can also appear uninvited.
        body["client_id"] = "999";
        break;
    }
    return SimResponse::text(QByteArray::fromStdString(body.dump()), "application/json");
}

/// Alert times as the platform writes them: Brisbane's offset.
std::string localTime(qint64 ms)
{
    // A fixed offset of 36000 seconds, without daylight saving. ISODate drops the milliseconds, so
    // 0 is written as "1970-01-01T10:00:00+10:00".
    return str(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone(10 * 3600)).toString(Qt::ISODate));
}

// The one rule behind both the "unread" filter and the counts. Snoozing only hides an item for a
// while: once the clock reaches the snooze time the item counts as unread again, without any
// change to its flags.
bool unread(const HubInboxItem& i, qint64 nowMs)
{
    return !i.read && !i.acknowledged && !(i.snoozedUntilMs && *i.snoozedUntilMs > nowMs);
}

// Builds one inbox entry for both reading and updating, so an updated item has the same shape as a
// listed one. "stats_action" and "edit_action" are left out when they do not apply, while
// "snoozed_until" is always there and may be null.
json itemJson(const HubInboxItem& i)
{
    const std::string asset = idText(i.assetId);
    const std::string client = idText(i.clientId);
    json actions = json::array();
    for (const QString& kind : i.actionKinds)
        actions.push_back({{"kind", str(kind)}, {"asset_id", asset}, {"client_id", client}});
    json j = {{"id", idText(i.id)},
              {"asset_id", asset},
              {"client_id", client},
              {"title", str(i.title)},
              {"body", str(i.body)},
              {"occurred_at", localTime(i.occurredMs)},
              {"asset_name", str(i.assetName)},
              {"read", i.read},
              {"acknowledged", i.acknowledged},
              {"snoozed_until", i.snoozedUntilMs ? json(localTime(*i.snoozedUntilMs)) : json(nullptr)},
              {"actions", actions}};
    // The event is the inbox item and the notification is what it belongs to; the two ids differ
    // in meaning, and the statistics action carries both.
    if (i.statistics)
        j["stats_action"] = {{"kind", "statistics"},
                             {"event_id", idText(i.id)},
                             {"notification_id", idText(i.notificationId)},
                             {"asset_id", asset},
                             {"client_id", client}};
    if (i.editable)
        j["edit_action"] = {{"kind", "web"},
                            {"asset_id", asset},
                            {"client_id", client},
                            {"path", "/notifications/?edit=" + idText(i.notificationId)}};
    return j;
}

// Leaves out "unacknowledge" when the ledger does not serve it. updateInbox() refuses the action
// under the same switch, so the list and the behaviour agree.
json supportedActions(const NativeHubLedger& ledger)
{
    json actions = json::array();
    for (const QString& m : mutations)
        if (ledger.unacknowledgeServed || m != QLatin1String("unacknowledge"))
            actions.push_back(str(m));
    return actions;
}

// Counts over the whole scope and not over a page or filter, so paging with "before" does not
// change the number as long as the items and the clock stay the same.
int unreadCount(const QList<HubInboxItem>& items, const ClientScope& scope, qint64 nowMs)
{
    int count = 0;
    for (const HubInboxItem& i : items)
        if (scope.covers(i.clientId) && unread(i, nowMs))
            ++count;
    return count;
}

// GET "/native-hub/inbox/": newest first; "before" pages on below that id, "id" picks one item,
// "filter" "unread" leaves out what is read, acknowledged or snoozed.
SimResponse inbox(RequestContext& ctx)
{
    if (auto refused = gate(ctx, inboxPath))
        return *refused;
    int limit = 50;
    if (const auto asked = queryValue(ctx, QStringLiteral("limit"))) {
        // The text may be at most 3 digits long and its value at most 100.
        const std::optional<qint64> value = id(*asked, 3, 100);
        if (!value)
            return badRequest(QStringLiteral("limit must be from 1 to 100."));
        limit = int(*value);
    }
    const QString filter = queryValue(ctx, QStringLiteral("filter")).value_or(QStringLiteral("all"));
    if (filter != QLatin1String("all") && filter != QLatin1String("unread"))
        return badRequest(QStringLiteral("filter must be unread or all."));
    std::optional<qint64> before;
    // The assignment inside the condition both stores the parsed id and tests it: an absent key
    // skips the parse, a malformed one leaves nullopt and is refused.
    if (const auto value = queryValue(ctx, QStringLiteral("before")); value && !(before = id(*value)))
        return badRequest(QStringLiteral("before must be a notification id."));
    std::optional<qint64> only;
    if (const auto value = queryValue(ctx, QStringLiteral("id")); value && !(only = id(*value)))
        return badRequest(QStringLiteral("id must be a notification id."));
    const auto scoped = clientScope(ctx, queryValue(ctx, QStringLiteral("client_id")));
    if (const auto* refusal = std::get_if<SimResponse>(&scoped))
        return *refusal;
    const ClientScope& scope = std::get<ClientScope>(scoped);

    // One clock reading serves the ledger, the filter and the count. With separate readings a
    // snooze could end in between, and the listed items and "unread_count" would disagree.
    const qint64 now = ctx.sim.clock().nowMs();
    const QList<HubInboxItem>& items = hub(ctx).inbox(*ctx.account(), ctx.sim.fleet(), now);
    json page = json::array();
    std::optional<int> last;
    bool more = false;
    for (const HubInboxItem& i : items) {
        // The conditions add up, so "id" still yields nothing when that item lies outside the
        // client scope, is not below "before", or is filtered out as read.
        if (!scope.covers(i.clientId) || (only && i.id != *only) || (before && i.id >= *before)
            || (filter == QLatin1String("unread") && !unread(i, now)))
            continue;
        // Looks one match past a full page before promising more. With limit 2 and items 9, 8 and
        // 7 the page holds 9 and 8, item 7 sets the flag, and "next_before" is "8". The next
        // request drops ids from 8 up, returns 7 and ends with null. This relies on the list
        // running from high ids to low.
        if (int(page.size()) == limit) {
            more = true;
            break;
        }
        page.push_back(itemJson(i));
        last = i.id;
    }
    return reply(ctx, inboxPath,
                 {{"unread_count", unreadCount(items, scope, now)},
                  {"next_before", more ? json(idText(*last)) : json(nullptr)},
                  {"items", page},
                  {"supported_actions", supportedActions(hub(ctx))}},
                 &scope);
}

// POST "/native-hub/inbox/": changes the listed notifications and answers them as changed.
SimResponse updateInbox(RequestContext& ctx)
{
    if (auto refused = gate(ctx, inboxPath))
        return *refused;
    NativeHubLedger& ledger = hub(ctx);
    // Counts down over the updates that pass the gate: 3 lets two through and fails the third, and
    // then stays at 0, which means off. It comes before the body is read, so malformed updates
    // count as well.
    if (ledger.failUpdateNumber > 0 && --ledger.failUpdateNumber == 0)
        return SimResponse::json({{"error", "Simulated failure."}}, ledger.failUpdateStatus);
    const std::optional<json> body = jsonBody(ctx);
    if (!body)
        return badRequest(QStringLiteral("The body must be a JSON object."));
    // A missing key becomes null, which is not an array, so absent, wrongly typed and empty lists
    // share one refusal.
    const json ids = body->value("ids", json());
    if (!ids.is_array() || ids.empty() || ids.size() > 100)
        return badRequest(QStringLiteral("ids must list 1 to 100 notifications."));
    QSet<qint64> wanted;
    for (const json& v : ids) {
        // Ids must come as text. A JSON number is refused, as is a repeated id, and one bad entry
        // refuses the whole list.
        const std::optional<qint64> n = v.is_string() ? id(QString::fromStdString(v.get<std::string>())) : std::nullopt;
        if (!n || wanted.contains(*n))
            return badRequest(QStringLiteral("ids must be distinct notification ids."));
        wanted.insert(*n);
    }
    const json actionValue = body->value("action", json());
    // A missing or non-text action becomes an empty text, which is not among the known actions and
    // so is refused just below.
    const QString action = actionValue.is_string() ? QString::fromStdString(actionValue.get<std::string>()) : QString();
    if (!mutations.contains(action) || (action == QLatin1String("unacknowledge") && !ledger.unacknowledgeServed))
        return badRequest(QStringLiteral("Unsupported action."));
    // Left empty when the key is missing, which clientScope() takes as no client named. An
    // explicit null counts as present and is refused because it is not text.
    std::optional<QString> client;
    if (body->contains("client_id")) {
        if (!(*body)["client_id"].is_string())
            return badRequest(QStringLiteral("client_id must be text."));
        client = QString::fromStdString((*body)["client_id"].get<std::string>());
    }
    const auto scoped = clientScope(ctx, client);
    if (const auto* refusal = std::get_if<SimResponse>(&scoped))
        return *refusal;
    const ClientScope& scope = std::get<ClientScope>(scoped);
    std::optional<qint64> snoozedUntil;
    // The time is required and checked for "snooze" alone; with other actions a "snoozed_until" in
    // the body is ignored.
    if (action == QLatin1String("snooze")) {
        const json until = body->value("snoozed_until", json());
        if (until.is_string())
            snoozedUntil = offsetTime(QString::fromStdString(until.get<std::string>()));
        if (!snoozedUntil)
            return badRequest(QStringLiteral("snoozed_until must be a time with its offset."));
    }

    const qint64 now = ctx.sim.clock().nowMs();
    // Bound by reference so that the changes land in the ledger's list and the count in the reply
    // sees them. All checks lie above this point, so a refused update has altered no item.
    QList<HubInboxItem>& items = ledger.inbox(*ctx.account(), ctx.sim.fleet(), now);
    json changed = json::array();
    for (HubInboxItem& i : items) {
        // Ids that are not in the inbox or belong to a client outside the scope are passed over
        // without an error. The caller learns of them only by their absence from "items".
        if (!wanted.contains(i.id) || !scope.covers(i.clientId))
            continue;
        // With this switch the items are still echoed and the reply looks like a success, but they
        // carry their old state.
        if (!ledger.ignoreUpdates) {
            if (action == QLatin1String("read"))
                i.read = true;
            else if (action == QLatin1String("unread"))
                i.read = false;
            else if (action == QLatin1String("acknowledge"))
                i.acknowledged = i.read = true;
            else if (action == QLatin1String("unacknowledge"))
                i.acknowledged = false;
            else
                i.snoozedUntilMs = snoozedUntil;
        }
        // Collected in inbox order and not in the order of "ids".
        changed.push_back(itemJson(i));
    }
    return reply(ctx, inboxPath,
                 {{"unread_count", unreadCount(items, scope, now)},
                  {"next_before", nullptr},
                  {"items", changed},
                  {"supported_actions", supportedActions(ledger)}},
                 &scope);
}

// An action that opens a page of the website by its path.
json webAction(const std::string& path)
{
    return {{"kind", "web"}, {"path", path}};
}

// The count is passed apart from the items because a section may list fewer than it counts: the
// service section can count 12 and list 8.
json section(const char* kind, const char* title, const char* label, const char* path, int count, json items)
{
    return {{"kind", kind},   {"title", title},         {"action_label", label},
            {"count", count}, {"action", webAction(path)}, {"items", std::move(items)}};
}

// GET "/native-hub/summary/": the unread alerts and the other sources, for one client, all
// clients, or without "client_id" as the platform sees fit.
SimResponse summary(RequestContext& ctx)
{
    if (auto refused = gate(ctx, summaryPath))
        return *refused;
    const std::optional<QString> client = queryValue(ctx, QStringLiteral("client_id"));
    // Only an explicit "all" is refused by this switch. A request without "client_id" goes on and
    // gets the same figures as "all", but without the client echo.
    if (client == QStringLiteral("all") && hub(ctx).refuseAllClientsSummary)
        return badRequest(QStringLiteral("client_id must be a client id."));
    const auto scoped = clientScope(ctx, client);
    if (const auto* refusal = std::get_if<SimResponse>(&scoped))
        return *refusal;
    const ClientScope& scope = std::get<ClientScope>(scoped);
    const qint64 now = ctx.sim.clock().nowMs();
    // The alerts are the one figure taken from the ledger, so updates to the inbox show up here.
    // The other sections are made up below from the scope and the clock.
    const int alerts = unreadCount(hub(ctx).inbox(*ctx.account(), ctx.sim.fleet(), now), scope, now);
    // One client has fewer of everything than all of them.
    const int c = scope.clientId;
    const int messageCount = c ? 1 : 3;
    // For client 4 this gives 5, and for all clients 12. The number differs between clients, so an
    // answer for the wrong one can be noticed.
    const int serviceCount = c ? c + 1 : 12;
    const int inductionCount = c ? 1 : 2;
    const int issueCount = c ? 0 : 1;
    json messages = json::array();
    for (int n = 0; n < messageCount; ++n)
        messages.push_back({{"id", idText(4100 + n)},
                            {"title", "Message from dispatch " + std::to_string(n + 1)},
                            {"subtitle", "Pick-up moved to <b>Gate 3</b>.\nReply in the app."},
                            {"occurred_at", localTime(now - (n + 1) * hourMs)},
                            {"status", nullptr},
                            {"action", webAction("/messaging/inbox/")}});
    json service = json::array();
    // Lists at most 8 entries, while the section's count and the total keep the full number.
    for (int n = 0; n < std::min(serviceCount, 8); ++n)
        service.push_back({{"id", idText(5200 + n)},
                           {"title", "Service due " + std::to_string(n + 1)},
                           {"subtitle", ""},
                           {"occurred_at", n % 2 ? json(nullptr) : json(localTime(now + (n + 1) * dayMs))},
                           {"status", n == 0 ? json("Overdue") : json(nullptr)},
                           {"action", webAction("/service-reminders/?reminder_id=" + idText(5200 + n))}});
    json inductions = json::array();
    for (int n = 0; n < inductionCount; ++n)
        inductions.push_back({{"id", idText(6300 + n)},
                              {"title", "Site induction " + std::to_string(n + 1)},
                              {"subtitle", "Harbourline yard"},
                              {"occurred_at", nullptr},
                              {"status", n == 0 ? json("Expired") : json(nullptr)},
                              {"action", webAction("/inductions/")}});
    json issues = json::array();
    for (int n = 0; n < issueCount; ++n)
        issues.push_back({{"id", idText(7400 + n)},
                          {"title", "Cracked mirror"},
                          {"subtitle", "Reported at the pre-start"},
                          {"occurred_at", localTime(now - 3 * hourMs)},
                          {"status", "Open"},
                          {"action", webAction("/issues/")}});
    json sections = json::array(
        {section("messages", "Messages", "Open messages", "/messaging/inbox/", messageCount, messages),
         section("service", "Service", "Open service schedule", "/service-schedule/", serviceCount, service),
         section("inductions", "Inductions", "Open inductions", "/inductions/", inductionCount, inductions),
         section("issues", "Issues", "Open issues", "/issues/", issueCount, issues)});
    // Adds up the full counts and not the listed items. For all clients that is the alerts plus 3
    // + 12 + 2 + 1 = 18; for client 4 it is the alerts plus 1 + 5 + 1 + 0 = 7.
    const int total = alerts + messageCount + serviceCount + inductionCount + issueCount;
    return reply(ctx, summaryPath, {{"total_count", total}, {"unread_alert_count", alerts}, {"sections", sections}},
                 &scope);
}

// GET "/native-hub/notification-clients/": the clients whose alerts the account may filter by,
// by name, 50 a page at most.
SimResponse notificationClients(RequestContext& ctx)
{
    if (auto refused = gate(ctx, clientsPath))
        return *refused;
    const QString raw = query(ctx, QStringLiteral("q"));
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f]"));
    // Checked on the text as sent, before trimming: surrounding spaces count towards the 120, and
    // a tab or line break at the end is refused instead of trimmed away.
    if (raw.size() > 120 || control.match(raw).hasMatch())
        return badRequest(QStringLiteral("q must have at most 120 characters."));
    // A missing or blank "q" leaves an empty text, which every name contains, so the whole
    // catalogue matches.
    const QString text = raw.trimmed().toLower();
    qint64 offset = 0;
    // A literal "0" is let through without the id parse and leaves the default of 0.
    if (const auto value = queryValue(ctx, QStringLiteral("offset")); value && *value != QLatin1String("0")) {
        const std::optional<qint64> n = id(*value, 7, 1000000);
        if (!n)
            return badRequest(QStringLiteral("offset must be from 0 to 1000000."));
        offset = *n;
    }
    int limit = 50;
    if (const auto value = queryValue(ctx, QStringLiteral("limit"))) {
        const std::optional<qint64> n = id(*value, 2, 50);
        if (!n)
            return badRequest(QStringLiteral("limit must be from 1 to 50."));
        limit = int(*n);
    }
    QList<std::pair<int, QString>> catalogue;
    for (const int clientId : ctx.visibleClients())
        catalogue.append({clientId, ctx.sim.fleet().client(clientId)->name});
    // Pads the catalogue after the visible clients with names numbered from 1001, enough to fill
    // several pages. These clients exist in this list only and have no entry looked up in the
    // fleet.
    for (int n = 0; n < hub(ctx).extraNotificationClients; ++n)
        catalogue.append({1001 + n, QStringLiteral("Demo client %1").arg(1001 + n)});
    QList<std::pair<int, QString>> matching;
    for (const auto& entry : catalogue)
        if (entry.second.toLower().contains(text))
            matching.append(entry);
    json clients = json::array();
    // The offset counts matches and not catalogue entries, so a caller must keep the same "q" from
    // page to page. An offset past the end simply yields an empty list.
    for (qint64 n = offset; n < matching.size() && int(clients.size()) < limit; ++n)
        clients.push_back({{"id", idText(matching.at(n).first)}, {"name", str(matching.at(n).second)}});
    // With 120 matches, offset 50 and limit 50 this is 100, which is sent as the next offset. From
    // there 20 are left, the sum is 120, and null ends the paging.
    const qint64 next = offset + qint64(clients.size());
    return reply(ctx, clientsPath,
                 {{"clients", clients}, {"next_offset", next < matching.size() ? json(next) : json(nullptr)}});
}

/// Every word of the query occurs in one of the texts.
bool matches(const QStringList& words, const QStringList& texts)
{
    // The words must already be lower case. The texts are joined by a space and a word contains
    // none, so a match cannot run across two texts, yet different words may be found in different
    // texts.
    const QString haystack = texts.join(QLatin1Char(' ')).toLower();
    for (const QString& word : words)
        if (!haystack.contains(word))
            return false;
    return true;
}

// Opens the website's page for one customer or site. The client goes in its own field because the
// path names only the scope and its id.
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
    if (auto refused = gate(ctx, searchPath))
        return *refused;
    // This local name hides the query() helper for the rest of the function, so values are read
    // from the parsed query directly.
    const QUrlQuery& query = ctx.request.query;
    if (hub(ctx).refuseSearchTypes && query.hasQueryItem(QStringLiteral("types")))
        return badRequest(QStringLiteral("Unknown parameter types."));
    const QString text = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    // Measured after trimming, unlike "q" in the client list, so two letters with blanks around
    // them are enough and blanks alone are refused.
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
        // An empty "types" splits into one empty entry, which is not a known type, so it is
        // refused instead of meaning all types. Repeated names collapse in the set.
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
    // Counted once up front so that the loops below need not walk the assets for each hit. Only
    // assets of visible clients count, and an asset with site 0 adds to its client but to no site.
    for (const FleetAsset& a : fleet.assets()) {
        if (!visible.contains(a.clientId))
            continue;
        ++assetsOfClient[a.clientId];
        if (a.siteId)
            ++assetsOfSite[a.siteId];
    }

    json results = json::array();
    // Captures by reference and so sees the current size. The four kinds share one limit and are
    // filled in the order client, customer, site, asset: with limit 2 and two matching clients, no
    // asset is listed however well it matches.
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
        // A client without a customer name gives no customer hit. Where there is one, the client's
        // id serves as the customer's id too.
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
        // Sites are walked across the whole fleet, so the visibility test here is what keeps sites
        // of other clients out.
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
        // The client, site and category names are not among the texts searched, so a word that
        // occurs only there does not find the asset.
        if (!matches(words, {name, reference, registration, serial, imei}))
            continue;
        // The client, site and category may each be null, and the fields below fall back to an
        // empty text, an empty list or no key at all.
        const FleetClient* c = fleet.client(a.clientId);
        const FleetSite* s = fleet.site(a.siteId);
        const FleetCategory* cat = fleet.category(a.categoryId);
        const std::string assetId = std::to_string(a.id);
        const std::string clientId = std::to_string(a.clientId);
        json actions = json::array({{{"kind", "map"}, {"asset_id", assetId}, {"client_id", clientId}},
                                    {{"kind", "history"}, {"asset_id", assetId}, {"client_id", clientId}}});
        // Map and history are offered for every asset found, the pre-start only for one with a
        // tracker.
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
        // Site and customer fields come together or not at all: for an asset without a site these
        // four keys are missing, not null.
        if (s) {
            hit["site_id"] = std::to_string(s->id);
            hit["site_name"] = str(s->name);
            hit["customer_id"] = clientId;
            hit["customer_name"] = c ? str(c->customerName) : std::string();
        }
        results.push_back(std::move(hit));
    }
    return reply(ctx, searchPath, {{"results", results}});
}


// Describes an installation as the hub now holds it. "active", "signed_in" and "test_supported"
// are fixed, while "can_test" needs a registration, enabled alerts and a server set up for push
// all at once.
json deviceRecord(const NativeHubLedger& ledger, const HubDevice& d)
{
    return {{"installation_id", str(d.installationId)},
            {"platform", str(d.platform)},
            {"permission_status", str(d.permissionStatus.isEmpty() ? QStringLiteral("unknown") : d.permissionStatus)},
            {"alerts_enabled", d.alertsEnabled},
            {"active", true},
            {"server_configured", ledger.pushConfigured},
            {"push_registered", d.registered},
            {"signed_in", true},
            {"status", d.registered ? "registered" : "described"},
            {"device_name", textOrNull(d.deviceName)},
            {"payload_version", textOrNull(d.payloadVersion)},
            {"test_supported", true},
            {"can_test", d.registered && d.alertsEnabled && ledger.pushConfigured}};
}

// Folds a missing key, null and any non-text value into an empty text, so the callers need only
// test for empty.
QString bodyText(const json& body, const char* key)
{
    const json value = body.value(key, json());
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// POST "/native-hub/devices/": describes ("sync"), registers or forgets this installation.
SimResponse devices(RequestContext& ctx)
{
    if (auto refused = gate(ctx, devicesPath))
        return *refused;
    NativeHubLedger& ledger = hub(ctx);
    const std::optional<json> body = jsonBody(ctx);
    if (!body)
        return badRequest(QStringLiteral("The body must be a JSON object."));
    const QString action = bodyText(*body, "action");
    const QString installation = bodyText(*body, "installation_id");
    if (!uuidPattern.match(installation).hasMatch())
        return badRequest(QStringLiteral("installation_id must be a UUID."));
    // Handled before the payload version is looked at, so an installation can be forgotten
    // whatever version it sends. The answer is the same whether or not the hub knew it.
    if (action == QLatin1String("unregister")) {
        ledger.devices().remove(installation);
        return reply(ctx, devicesPath, {{"unregistered", true}});
    }
    if (action != QLatin1String("sync") && action != QLatin1String("register"))
        return badRequest(QStringLiteral("action must be register, sync or unregister."));
    const QString version = bodyText(*body, "payload_version");
    // Applies only when the request sends the key and the ledger sets a highest version. With "2"
    // set, "3" is refused; with "0" set, sending the key at all is refused.
    if (body->contains("payload_version") && !ledger.highestPayloadVersion.isEmpty()
        && (ledger.highestPayloadVersion == QLatin1String("0") || version > ledger.highestPayloadVersion))
        return badRequest(QStringLiteral("Unsupported payload_version."));

    HubDevice described;
    described.installationId = installation;
    described.websiteUserId = ctx.account()->websiteUserId;
    described.platform = bodyText(*body, "platform");
    described.provider = bodyText(*body, "provider");
    described.environment = bodyText(*body, "environment");
    described.permissionStatus = bodyText(*body, "permission_status");
    described.deviceName = bodyText(*body, "device_name");
    described.payloadVersion = version;
    // Looked up before anything is stored, because registering falls back on the earlier record's
    // alert setting.
    auto known = ledger.devices().find(installation);
    if (action == QLatin1String("sync")) {
        // A device the hub has not met, or met under another account, is described afresh.
        if (known == ledger.devices().end() || known->websiteUserId != described.websiteUserId)
            known = ledger.devices().insert(installation, described);
        // Permission, name and version follow the request even when it leaves them empty, but the
        // platform changes only when one is sent. Token, provider and registration of a known
        // device are left alone, so a sync does not undo a register.
        known->permissionStatus = described.permissionStatus;
        known->deviceName = described.deviceName;
        known->payloadVersion = described.payloadVersion;
        if (!described.platform.isEmpty())
            known->platform = described.platform;
        return reply(ctx, devicesPath, {{"current_device", deviceRecord(ledger, *known)}});
    }
    static const QStringList platforms{QStringLiteral("ios"), QStringLiteral("android"), QStringLiteral("macos"),
                                       QStringLiteral("windows")};
    static const QStringList providers{QStringLiteral("apns"), QStringLiteral("fcm"), QStringLiteral("wns")};
    // Read only for "register"; a sync never stores a token.
    described.token = bodyText(*body, "token");
    if (!platforms.contains(described.platform) || !providers.contains(described.provider)
        || described.token.isEmpty())
        return badRequest(QStringLiteral("platform, provider and token are required."));
    const json enable = body->value("enable_alerts", json());
    // Anything but a true or false, such as a missing key or the text "yes", keeps the setting of
    // the known record, or false for a new installation. This must be read before the insert below
    // replaces that record.
    described.alertsEnabled = enable.is_boolean() ? enable.get<bool>()
                                                  : known != ledger.devices().end() && known->alertsEnabled;
    described.registered = true;
    // Replaces the whole record, unlike a sync. The reference points into the ledger's container,
    // so use it before that changes again.
    const HubDevice& stored = *ledger.devices().insert(installation, described);
    // Registering succeeds even when the server has no push set up. The caller sees that from
    // "configured", the reason given, and "can_test" being false.
    json capability = {{"configured", ledger.pushConfigured},
                       {"provider", str(described.provider)},
                       {"reason", ledger.pushConfigured ? json(nullptr)
                                                        : json("Push delivery is not configured on this server.")}};
    return reply(ctx, devicesPath, {{"capability", capability}, {"current_device", deviceRecord(ledger, stored)}});
}

// Gives the refusal the ledger asks for, or nothing when its status is 0. Retry-After is added
// only to a 429, and only when a wait is set.
std::optional<SimResponse> pushTestRefusal(const NativeHubLedger& ledger)
{
    if (!ledger.pushTestRefusal)
        return std::nullopt;
    SimResponse r = SimResponse::jsonError(ledger.pushTestRefusal, QStringLiteral("Push test refused."));
    if (ledger.pushTestRefusal == 429 && ledger.pushTestRetryAfter)
        r.header("Retry-After", QByteArray::number(*ledger.pushTestRetryAfter));
    return r;
}

SimResponse pushTestReply(RequestContext& ctx, HubPushTest& test)
{
    // Taken before the read is counted, so a reply shows the state before it was itself counted.
    // The reply to the POST counts as a read too.
    const QString status = test.status();
    ++test.reads;
    return reply(ctx, pushTestPath,
                 {{"test",
                   {{"id", idText(test.id)},
                    {"request_id", str(test.requestId)},
                    {"installation_id", str(test.installationId)},
                    {"status", str(status)},
                    {"message", "Test " + str(status) + "."}}}});
}

// POST "/native-hub/push-test/": sends a test notification to a registered installation; the
// same request id names the same test. GET with "request_id" reads it again.
SimResponse requestPushTest(RequestContext& ctx)
{
    NativeHubLedger& ledger = hub(ctx);
    const std::optional<json> body = jsonBody(ctx);
    if (!body)
        return badRequest(QStringLiteral("The body must be a JSON object."));
    const QString installation = bodyText(*body, "installation_id");
    const QString request = bodyText(*body, "request_id");
    if (!uuidPattern.match(installation).hasMatch() || !uuidPattern.match(request).hasMatch())
        return badRequest(QStringLiteral("installation_id and request_id must be UUIDs."));
    // The registration is checked before the request id is looked up, so repeating a known request
    // id is refused once the installation is unregistered. Reading that test with GET still works.
    const auto device = ledger.devices().constFind(installation);
    if (device == ledger.devices().cend() || device->websiteUserId != ctx.account()->websiteUserId
        || !device->registered)
        return badRequest(QStringLiteral("This installation is not registered."));
    // Makes a repeated POST harmless: a known request id of the same user returns the existing
    // test and starts no second one. An id already used by another user gets 409.
    HubPushTest* test = ledger.pushTest(request);
    if (test && test->websiteUserId != ctx.account()->websiteUserId)
        return SimResponse::jsonError(409, QStringLiteral("That request id is taken."));
    return pushTestReply(ctx, test ? *test : ledger.startPushTest(request, installation, ctx.account()->websiteUserId));
}

// Another user's test gets the same 404 as an unknown id, so the answer does not reveal that it
// exists.
SimResponse pushTestStatus(RequestContext& ctx)
{
    NativeHubLedger& ledger = hub(ctx);
    HubPushTest* test = ledger.pushTest(query(ctx, QStringLiteral("request_id")));
    if (!test || test->websiteUserId != ctx.account()->websiteUserId)
        return SimResponse::jsonError(404, QStringLiteral("No such push test."));
    return pushTestReply(ctx, *test);
}

SimResponse pushTest(RequestContext& ctx)
{
    // The gate stands here for both methods, so neither of the two handlers calls it; otherwise
    // the request would be noted twice.
    if (auto refused = gate(ctx, pushTestPath))
        return *refused;
    // The ledger's refusal covers reading a test as well as starting one, and comes before the
    // body or query is looked at.
    if (auto refused = pushTestRefusal(hub(ctx)))
        return *refused;
    return ctx.request.method == "GET" ? pushTestStatus(ctx) : requestPushTest(ctx);
}

// Only picks the handler. Both call gate() themselves, so it must not be called here as well.
SimResponse inboxRoute(RequestContext& ctx)
{
    return ctx.request.method == "GET" ? inbox(ctx) : updateInbox(ctx);
}

// GET "/native-hub/alert-statistics/": the statistics of the alert behind one inbox event.
SimResponse statistics(RequestContext& ctx)
{
    if (auto refused = gate(ctx, statisticsPath))
        return *refused;
    // The statistics always name a client, so an older inbox's refusal of "client_id" is not theirs.
    const QString client = query(ctx, QStringLiteral("client_id"));
    const std::optional<qint64> clientId = id(client);
    // A client is required here, unlike in the inbox, where leaving it out means no restriction.
    if (client != QLatin1String("all") && !clientId)
        return badRequest(QStringLiteral("client_id must be a client id or all."));
    if (clientId && (!ctx.account()->seesClient(int(*clientId)) || int(*clientId) == hub(ctx).forbiddenClient))
        return SimResponse::jsonError(403, QStringLiteral("You do not have access to that client."));
    // Yields either the finished body or a refusal to pass on as it is.
    auto made = alertStatistics(ctx, hub(ctx));
    if (auto* refusal = std::get_if<SimResponse>(&made))
        return *refusal;
    // Moved out as an ordered_json, which reply() keeps as its type, so the keys stay in the order
    // they were built. No scope is passed, so reply() adds no client echo of its own here.
    return reply(ctx, statisticsPath, std::get<nlohmann::ordered_json>(std::move(made)));
}

} // namespace

// Binds each path to its methods and handler. The two paths with both GET and POST go to a small
// function that tells them apart by treating whatever is not GET as POST, so a further method
// added here would end up in the POST handler.
void addNativeHubRoutes(Router& router)
{
    router.add(inboxPath, {"GET", "POST"}, RouteKind::Json, inboxRoute);
    router.add(summaryPath, {"GET"}, RouteKind::Json, summary);
    router.add(clientsPath, {"GET"}, RouteKind::Json, notificationClients);
    router.add(searchPath, {"GET"}, RouteKind::Json, search);
    router.add(statisticsPath, {"GET"}, RouteKind::Json, statistics);
    router.add(devicesPath, {"POST"}, RouteKind::Json, devices);
    router.add(pushTestPath, {"GET", "POST"}, RouteKind::Json, pushTest);
}

} // namespace vantorel::sim
