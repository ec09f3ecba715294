// Asset control's change feed and an asset's history: the WebSocket of hierarchy changes, and
// under "/native-asset-control/assets/<id>/" the change history ("changes/", 25 changes a page)
// and the device log ("device-log/", newest first, up to 31 calendar days at a time).

#include "sim/routes_asset_control_feed.h"

#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/route_values.h"
#include "sim/routes.h"
#include "sim/stream_sockets.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <variant>

namespace vantorel::sim {

// Shared by the route table, so the plain GET answer sits at the same address as the upgrade.
const QString AssetControlFeedStreams::path = QStringLiteral("/ws/asset-control-2/nav/");

AssetControlFeedStreams::AssetControlFeedStreams(PlatformSimulator& sim)
    : m_sim(sim)
{ }

// The sockets are destroyed with m_streams, before the QObject base drops its connections. Closing
// a live socket then could emit disconnected and call remove() on a vector that is being torn
// down, so the signals are cut first.
AssetControlFeedStreams::~AssetControlFeedStreams()
{
    for (auto& s : m_streams)
        s->socket->disconnect(this);
}

// The checks run in a fixed order: origin, then session, then service. A foreign origin therefore
// gets 403 whatever its cookie says, and the status set for asset control shows only to a
// signed-in caller.
std::optional<SimResponse> AssetControlFeedStreams::checkUpgrade(const SimRequest& request)
{
    RequestContext ctx(m_sim, request);
    // The comparison is exact, so another scheme, port or letter case counts as another origin.
    if (QString::fromLatin1(request.header("origin")) != ctx.origin())
        return SimResponse::htmlError(403, QStringLiteral("Forbidden"), QStringLiteral("Origin not allowed."));
    // Has to come before ctx.session() is read, because the context is built here by hand and not
    // by the router.
    ctx.resolveSession();
    if (!ctx.session())
        return SimResponse::htmlError(403, QStringLiteral("Forbidden"), QStringLiteral("Sign in first."));
    // Zero means asset control is served; any other value is used as the HTTP status of the
    // refusal.
    if (const int status = m_sim.assetControl().unavailableStatus)
        return SimResponse::htmlError(status, QStringLiteral("Unavailable"), QStringLiteral("No asset control here."));
    return std::nullopt;
}

// Takes ownership and checks nothing itself, so the caller must have had no refusal from
// checkUpgrade() first.
void AssetControlFeedStreams::accept(std::unique_ptr<QWebSocket> socket)
{
    auto stream = std::make_unique<Stream>();
    // Kept from the upgrade request so closeSession() can later find the sockets of a session that
    // ends.
    stream->sessionId =
        SimRequest::parseCookieHeader(socket->request().rawHeader("Cookie")).value(QStringLiteral("sessionid"));
    // The plain pointer is taken before the move, as the handlers below need it to name the socket
    // and `socket` is empty afterwards.
    QWebSocket* raw = socket.get();
    stream->socket = std::move(socket);
    connect(raw, &QWebSocket::disconnected, this, [this, raw] { remove(raw); });
    // The feed only talks; what a client sends is read and dropped.
    connect(raw, &QWebSocket::textMessageReceived, this, [](const QString&) {});
    m_streams.push_back(std::move(stream));
    // Counts up only, while m_streams shrinks as sockets leave, so a test can tell a reconnect
    // from a feed that stayed open.
    ++m_accepted;
}

// Reached from the socket's own disconnected signal, so the socket is still emitting while its
// entry is taken out.
void AssetControlFeedStreams::remove(QWebSocket* socket)
{
    releaseStreamSocket(m_streams, socket, this);
}

// The bytes are read as UTF-8 once and the same string goes to each socket. The result is the
// number of sockets held, and 0 with no listener is not an error.
int AssetControlFeedStreams::send(const QByteArray& text)
{
    const QString frame = QString::fromUtf8(text);
    for (const auto& s : m_streams)
        s->socket->sendTextMessage(frame);
    return int(m_streams.size());
}

// nlohmann::json keeps object keys sorted, so the text does not follow the order written here: a
// "site" with action "update", id 5 and no ancestors goes out as
// {"action":"update","ancestors":[],"entity":"site","id":5}.
int AssetControlFeedStreams::sendChange(const QString& entity, const QString& action, int id,
                                        const nlohmann::json& ancestors)
{
    const nlohmann::json frame{
        {"entity", entity.toStdString()}, {"action", action.toStdString()}, {"id", id}, {"ancestors", ancestors}};
    return send(QByteArray::fromStdString(frame.dump()));
}

int AssetControlFeedStreams::closeAll()
{
    // The sockets are copied to a list first, because closing one can lead to remove() and change
    // m_streams during the loop. It also keeps the returned count right after the streams have
    // gone.
    const QList<QWebSocket*> all = streamSocketsWhere(m_streams, [](const Stream&) { return true; });
    for (QWebSocket* socket : all)
        socket->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("Feed closed"));
    return int(all.size());
}

void AssetControlFeedStreams::closeSession(const QString& sessionId)
{
    // Matches the cookie value stored by accept(); one session may hold several feeds, and all of
    // them are closed.
    const auto ofSession = [&sessionId](const Stream& s) { return s.sessionId == sessionId; };
    // The policy code (1008) lets a client tell an ended session from the normal close (1000) of
    // closeAll().
    for (QWebSocket* socket : streamSocketsWhere(m_streams, ofSession))
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Session ended"));
}

void AssetControlFeedStreams::dropAll()
{
    // abort() drops the connection without the closing handshake, so the client sees a broken line
    // and no close code from the server.
    for (QWebSocket* socket : streamSocketsWhere(m_streams, [](const Stream&) { return true; }))
        socket->abort();
}

namespace {

using nlohmann::json;

// Reported to the client as the zone of the dates. Days::contains() cuts its days in UTC as well,
// so the two must change together.
const QString historyTimeZone = QStringLiteral("UTC");
constexpr int changesPerPage = 25;
// With 25 a page and no filter this makes pages of 25, 25 and 10.
constexpr int recordedChanges = 60;
// Counting back from 23:30 on March 4, 2024, these fill whole UTC days from January 25 on, 48
// records a day.
constexpr int loggedRecords = 1920; // 40 days, one every 30 minutes
constexpr int timelessRecords = 2;  // the oldest records, which came without a time
// The distance between the two dates, not the number of days: February 1 to March 2, 2024 is 30
// apart and covers 31 days.
constexpr int maxDeviceDaysApart = 30;

// The history is fixed in time, so a test knows which days hold what.
const qint64 newestChangeMs = QDateTime(QDate(2024, 3, 4), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
const qint64 newestRecordMs = QDateTime(QDate(2024, 3, 4), QTime(23, 30), Qt::UTC).toMSecsSinceEpoch();
// The step of 36 hours makes changes fall at noon and midnight in turn and leaves some days empty:
// March 4 12:00, March 3 00:00, March 1 12:00, so March 2 has none. The LL suffix keeps the
// products in 64 bits; 59 steps in milliseconds do not fit an int.
constexpr qint64 changeStepMs = 36LL * 3600 * 1000;
constexpr qint64 recordStepMs = 30LL * 60 * 1000;

// A missing parameter and an empty one both give an empty string; a caller that must tell them
// apart asks hasQueryItem() first.
QString queryValue(const RequestContext& ctx, const QString& name)
{
    return ctx.request.query.queryItemValue(name, QUrl::FullyDecoded);
}

// The pattern fixes the shape, with plain digits and leading zeros, and QDate then checks the
// calendar: "2024-2-3" fails the first and "2024-02-30" the second. Years outside 1900 to 2999 are
// refused too.
std::optional<QDate> dayOf(const QString& text)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid() || day.year() < 1900 || day.year() > 2999 || day.toString(QStringLiteral("yyyy-MM-dd")) != text)
        return std::nullopt;
    return day;
}

/// The asked days: none, one or both ends; a malformed day or an end before the start refuses.
struct Days
{
    // Both ends are inclusive, and an empty one leaves that side open.
    std::optional<QDate> from;
    std::optional<QDate> to;
    bool contains(qint64 ms) const
    {
        // The time is reduced to its UTC day before comparing, so with both ends on March 3 a
        // change at 00:00 that day is in, and so is a record at 23:30.
        const QDate day = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).date();
        return (!from || day >= *from) && (!to || day <= *to);
    }
    // Gives an explicit null for an open end, so the key is present in the reply either way.
    json echo(const std::optional<QDate>& day) const
    {
        return day ? json(day->toString(QStringLiteral("yyyy-MM-dd")).toStdString()) : json(nullptr);
    }
};

// Both handlers take either the days or a finished refusal from here and return the refusal as it
// is.
std::variant<Days, SimResponse> askedDays(const RequestContext& ctx)
{
    Days days;
    // Each name is paired with a pointer to the member it fills, so `*end` below writes straight
    // into `days`.
    for (const auto& [name, end] :
         {std::pair{QStringLiteral("date_from"), &days.from}, std::pair{QStringLiteral("date_to"), &days.to}}) {
        // An absent parameter leaves its end open, but a present and empty "date_from=" is a
        // malformed day and gets 400.
        if (!ctx.request.query.hasQueryItem(name))
            continue;
        *end = dayOf(queryValue(ctx, name));
        if (!*end)
            return route_values::badRequest(QStringLiteral("Invalid history date."));
    }
    // Equal dates pass and ask for a single day.
    if (days.from && days.to && *days.from > *days.to)
        return route_values::badRequest(QStringLiteral("The history end must follow its start."));
    return days;
}

/// The asset of the path, when asset control is served and the account sees it.
std::variant<const FleetAsset*, SimResponse> historyAsset(RequestContext& ctx)
{
    // Checked before the id, so while asset control is off an unknown asset gets the same answer
    // as a known one.
    if (const int status = ctx.sim.assetControl().unavailableStatus)
        return SimResponse::jsonError(status,
                                      QStringLiteral("Native asset control is not available on this platform."));
    // The route pattern lets any text without a slash through, so an id that does not parse ends
    // in the same 404 as an asset that does not exist.
    const auto id = route_values::id(ctx.captures.value(0));
    const FleetAsset* asset = id ? ctx.sim.fleet().asset(int(*id)) : nullptr;
    if (!asset)
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    // Needs a signed-in account, as ctx.account() is used without a null check. An asset that
    // exists but belongs to a client the account does not see gets 403, not 404.
    if (!ctx.account()->seesClient(asset->clientId))
        return SimResponse::jsonError(403, QStringLiteral("This asset is not in your fleet."));
    return asset;
}

// The part both replies share; each handler adds its own keys to the returned object. The ids are
// sent as strings, not numbers.
json envelope(const RequestContext& ctx, const FleetAsset& asset)
{
    return {{"version", 1},
            {"website_user_id", std::to_string(ctx.account()->websiteUserId)},
            {"asset_id", std::to_string(asset.id)},
            {"client_id", std::to_string(asset.clientId)},
            {"timezone", historyTimeZone.toStdString()}};
}

// ---- the change history ---------------------------------------------------------------

struct FieldChange
{
    // `key` is what the "field" filter compares and what changeRow() branches on, while `summary`
    // is the text the "what" filter searches.
    const char* key;
    const char* label;
    const char* summary;
};

// recordedChange() picks from this table with index % 4, so a new row needs that number changed,
// and reordering changes which field each recorded change touches.
const FieldChange fieldChanges[] = {
    {"name", "Name", "Renamed the asset"},
    {"site", "Site", "Moved to another site"},
    {"categories", "Categories", "Changed the categories"},
    {"status", "Status", "Changed the status"},
};

struct Actor
{
    const char* name;
    // The "kind" filter of the query says "people" for what is "user" here; changes() translates
    // between them.
    const char* kind;  // "user" or "system"
    const char* label; // as the platform shows the kind
    const char* source;
};

// Chosen with index % 3, so the size of the table and that number belong together.
const Actor actors[] = {
    {"Dana Reyes", "user", "Person", "Web"},
    {"Telemetry import", "system", "System", "Tracker"},
    {"Sam Ortiz", "user", "Person", "Mobile app"},
};

// The pointers refer to the constant tables above, so copies stay valid for the whole run.
struct RecordedChange
{
    int index = 0; // 0 is the newest
    qint64 occurredMs = 0;
    const Actor* actor = nullptr;
    const FieldChange* field = nullptr;
};

// Nothing is stored; a change follows from its index alone, so repeated requests agree. Index 5 is
// by actors[2], Sam Ortiz, on fieldChanges[1], the site, at 180 hours before the newest, February
// 26 00:00. Since 3 and 4 share no factor, each pair of actor and field returns every 12 changes.
RecordedChange recordedChange(int index)
{
    return {index, newestChangeMs - index * changeStepMs, &actors[index % 3], &fieldChanges[index % 4]};
}

// The type of "before" and "after" depends on the field: strings for name and site, arrays for
// categories, null and true for status. "added" and "removed" stay empty arrays unless the field
// is a list.
json changeRow(const RecordedChange& change, const QString& assetName)
{
    const std::string key = change.field->key;
    json row{{"label", change.field->label}, {"is_list", false}, {"added", json::array()}, {"removed", json::array()}};
    if (key == "name") {
        // The number falls towards the newest change and follows the index: change 4 of an asset
        // "Pump" goes from "Pump (5)" to "Pump (4)".
        row["before"] = (assetName + QStringLiteral(" (%1)").arg(change.index + 1)).toStdString();
        row["after"] = (assetName + QStringLiteral(" (%1)").arg(change.index)).toStdString();
    } else if (key == "site") {
        row["before"] = "Depot North";
        row["after"] = "Depot South";
    } else if (key == "categories") {
        row["is_list"] = true;
        row["before"] = json::array({"Earthmoving"});
        row["after"] = json::array({"Earthmoving", "Hire"});
        // Has to stay the difference between the two lists above; nothing computes it.
        row["added"] = json::array({"Hire"});
    } else {
        row["before"] = nullptr;
        row["after"] = true;
    }
    return row;
}

json changeJson(const RecordedChange& change, const FleetAsset& asset, const QString& assetName)
{
    json files = json::array();
    // Every seventh change, from the newest on, carries a file. The event id leaves 1000 places
    // per asset, so asset 12 at index 7 gives 9000000000000012007. That fits a signed 64-bit
    // number but not exactly a double, hence the string.
    if (change.index % 7 == 0)
        files.push_back({{"event_id", std::to_string(9000000000000000000LL + qint64(asset.id) * 1000 + change.index)},
                         {"name", QStringLiteral("inspection-%1.jpg").arg(change.index).toStdString()}});
    json item{{"id", QStringLiteral("chg-%1-%2").arg(asset.id).arg(change.index).toStdString()},
              {"actor", change.actor->name},
              {"actor_kind", change.actor->kind},
              {"actor_kind_label", change.actor->label},
              {"source", change.actor->source},
              {"summary", change.field->summary},
              {"action", "update"},
              {"object_type", "asset"},
              {"object_label", assetName.toStdString()},
              {"legacy", change.index % 10 == 9},
              {"occurred_at", route_values::isoSeconds(change.occurredMs)},
              {"rows", json::array({changeRow(change, assetName)})},
              {"files", files}};
    // The key is left out elsewhere, not sent as false; it appears at indexes 5, 16, 27, 38 and
    // 49.
    if (change.index % 11 == 5)
        item["details_truncated"] = true;
    return item;
}

json choicesJson(std::initializer_list<std::pair<const char*, const char*>> choices)
{
    json list = json::array();
    for (const auto& [key, label] : choices)
        list.push_back({{"key", key}, {"label", label}});
    return list;
}

// GET ".../changes/?page=&who=&kind=&what=&field=&date_from=&date_to="
SimResponse changes(RequestContext& ctx)
{
    // The asset is settled before any parameter is read, so a bad page or date on a hidden asset
    // still answers 403.
    auto found = historyAsset(ctx);
    if (std::holds_alternative<SimResponse>(found))
        return std::get<SimResponse>(found);
    const FleetAsset& asset = *std::get<const FleetAsset*>(found);

    int page = 1;
    // Without the parameter the first page is served, but a page that is present and invalid is
    // refused. A page past the end is no error and gives an empty list.
    if (ctx.request.query.hasQueryItem(QStringLiteral("page"))) {
        const auto asked = route_values::id(queryValue(ctx, QStringLiteral("page")), 6, 100000);
        if (!asked)
            return route_values::badRequest(QStringLiteral("page must be from 1 to 100000."));
        page = int(*asked);
    }
    const QString who = queryValue(ctx, QStringLiteral("who")).trimmed();
    const QString kind = queryValue(ctx, QStringLiteral("kind"));
    const QString what = queryValue(ctx, QStringLiteral("what"));
    const QString field = queryValue(ctx, QStringLiteral("field"));
    // Only this filter is checked against known values; an unknown "field" or "what" simply
    // matches nothing.
    if (!kind.isEmpty() && kind != u"people" && kind != u"system")
        return route_values::badRequest(QStringLiteral("Unknown change author filter."));
    auto asked = askedDays(ctx);
    if (std::holds_alternative<SimResponse>(asked))
        return std::get<SimResponse>(asked);
    const Days days = std::get<Days>(asked);

    QList<RecordedChange> matching;
    // Filtering runs over the whole history before paging, so pages count matching changes:
    // "kind=people" leaves 40, shown as 25 and 15.
    for (int index = 0; index < recordedChanges; ++index) {
        const RecordedChange change = recordedChange(index);
        // The string_view makes this compare the text and not two pointers.
        const bool person = std::string_view(change.actor->kind) == "user";
        // Empty filters are skipped, and a change must pass all the others. Names and summaries
        // match on any part in any letter case, while "field" must equal the key.
        if ((!who.isEmpty() && !QString::fromUtf8(change.actor->name).contains(who, Qt::CaseInsensitive))
            || (kind == u"people" && !person) || (kind == u"system" && person)
            || (!what.isEmpty() && !QString::fromUtf8(change.field->summary).contains(what, Qt::CaseInsensitive))
            || (!field.isEmpty() && field != QLatin1String(change.field->key)) || !days.contains(change.occurredMs))
            continue;
        matching.append(change);
    }

    const QString assetName = ctx.sim.fleet().assetName(asset);
    json items = json::array();
    const qsizetype first = qsizetype(page - 1) * changesPerPage;
    for (qsizetype n = first; n < std::min<qsizetype>(first + changesPerPage, matching.size()); ++n)
        items.push_back(changeJson(matching.at(n), asset, assetName));
    // Strictly less, so a last page that is exactly full does not announce an empty one.
    // Unfiltered, page 2 ends at 50 of 60 and has more; page 3 would end at 75 and has not.
    const bool more = first + changesPerPage < matching.size();

    json reply = envelope(ctx, asset);
    reply["page"] = page;
    reply["next_page"] = more ? json(page + 1) : json(nullptr);
    reply["has_more"] = more;
    reply["items"] = std::move(items);
    // Taken from the oldest change of the whole history, whatever the filters: December 7, 2023,
    // 00:00 UTC.
    reply["started_at"] = route_values::isoSeconds(recordedChange(recordedChanges - 1).occurredMs);
    json fields = json::array();
    for (const FieldChange& f : fieldChanges)
        fields.push_back({{"key", f.key}, {"label", f.label}});
    reply["field_choices"] = std::move(fields);
    reply["record_groups"] = choicesJson({{"asset", "Asset"}, {"tracker", "Tracker"}});
    reply["request"] = {{"page", page},
                        {"who", who.toStdString()},
                        {"kind", kind.toStdString()},
                        {"what", what.toStdString()},
                        {"field", field.toStdString()},
                        {"date_from", days.echo(days.from)},
                        {"date_to", days.echo(days.to)},
                        {"timezone", historyTimeZone.toStdString()}};
    return SimResponse::json(reply);
}

// ---- the device log --------------------------------------------------------------------

json logColumns()
{
    json columns = json::array();
    // The keys have to match those logRecord() puts in "values", or a column has no data.
    const std::tuple<const char*, const char*, const char*, bool> all[] = {
        {"event", "Event", "text", true},          {"speed", "Speed", "number", true},
        {"ignition", "Ignition", "boolean", true}, {"odometer", "Odometer", "number", false},
        {"latitude", "Latitude", "number", false}, {"longitude", "Longitude", "number", false},
    };
    for (const auto& [key, label, type, visible] : all)
        columns.push_back({{"key", key}, {"label", label}, {"type", type}, {"default_visible", visible}});
    return columns;
}

// Index 0 is the newest and the time falls as the index grows: index 48 is March 3 at 23:30. From
// 1920 on there is no time.
std::optional<qint64> recordTimeMs(int index)
{
    if (index >= loggedRecords)
        return std::nullopt;
    return newestRecordMs - index * recordStepMs;
}

// All values derive from the index, so a record reads the same on any page or date range. At index
// 13 the speed is 91 % 90 = 1, and every tenth record has a null odometer for clients to cope
// with.
json logRecord(const FleetAsset& asset, int index)
{
    const int speed = (index * 7) % 90;
    json values{{"event", index % 12 == 0 ? "Ignition on" : "Heartbeat"},
                {"speed", speed},
                {"ignition", index % 3 != 0},
                {"odometer", index % 10 == 0 ? json(nullptr) : json(12000.0 - index * 0.5)},
                {"latitude", -27.4 - index * 0.001},
                {"longitude", 153.0 + index * 0.001}};
    // Leaves 100000 places per asset, far above the 1922 records in use: asset 12 at index 7 is
    // 8000000000001200007, a string for the same reason as the event ids.
    json record{{"id", std::to_string(8000000000000000000LL + qint64(asset.id) * 100000 + index)},
                {"values", values},
                {"display_values", {{"speed", QStringLiteral("%1 km/h").arg(speed).toStdString()}}},
                {"latitude", values["latitude"]},
                {"longitude", values["longitude"]}};
    // A record without a time lacks the key altogether; it is not sent as null.
    if (const auto ms = recordTimeMs(index))
        record["recorded_at"] = route_values::isoSeconds(*ms);
    return record;
}

// GET ".../device-log/?limit=&date_from=&date_to=&cursor="
SimResponse deviceLog(RequestContext& ctx)
{
    auto found = historyAsset(ctx);
    if (std::holds_alternative<SimResponse>(found))
        return std::get<SimResponse>(found);
    const FleetAsset& asset = *std::get<const FleetAsset*>(found);

    // There is no default as there is for "page" in the change history.
    const auto limit = route_values::id(queryValue(ctx, QStringLiteral("limit")), 3, 100);
    if (!limit)
        return route_values::badRequest(QStringLiteral("limit must be from 1 to 100."));
    auto asked = askedDays(ctx);
    if (std::holds_alternative<SimResponse>(asked))
        return std::get<SimResponse>(asked);
    const Days days = std::get<Days>(asked);
    // An open end is fine for the change history but not here, as the span below needs both dates.
    if (days.from.has_value() != days.to.has_value())
        return route_values::badRequest(QStringLiteral("Choose both device log dates."));
    if (days.from && days.from->daysTo(*days.to) > maxDeviceDaysApart)
        return route_values::badRequest(QStringLiteral("Choose up to 31 calendar days."));

    QList<int> matching;
    // Collects indexes, not records, in newest-first order; the JSON is built only for the ones on
    // the page.
    for (int index = 0; index < loggedRecords + timelessRecords; ++index) {
        const auto ms = recordTimeMs(index);
        // Records without a time belong to no day.
        if (days.from ? (ms && days.contains(*ms)) : true)
            matching.append(index);
    }
    qsizetype first = 0;
    if (ctx.request.query.hasQueryItem(QStringLiteral("cursor"))) {
        // At most six digits, so toInt() cannot overflow.
        static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("before:([0-9]{1,6})")));
        const auto m = form.match(queryValue(ctx, QStringLiteral("cursor")));
        // Despite its word "before", the cursor names the first record to send. It is looked up
        // among the matching records, so the dates must be sent again with it: March 3 holds
        // indexes 48 to 95, and "before:10" with that day is refused.
        first = m.hasMatch() ? matching.indexOf(m.captured(1).toInt()) : -1;
        if (first < 0)
            return route_values::badRequest(QStringLiteral("Invalid cursor."));
    }
    json items = json::array();
    const qsizetype end = std::min<qsizetype>(first + *limit, matching.size());
    for (qsizetype n = first; n < end; ++n)
        items.push_back(logRecord(asset, matching.at(n)));
    const bool more = end < matching.size();

    json reply = envelope(ctx, asset);
    reply["columns"] = logColumns();
    reply["items"] = std::move(items);
    reply["has_more"] = more;
    // Points at the first record not sent. With limit 100 and no dates the first reply holds 0 to
    // 99 and gives "before:100". On the last page the key is missing, unlike the null "next_page"
    // of the change history.
    if (more)
        reply["next_cursor"] = QStringLiteral("before:%1").arg(matching.at(end)).toStdString();
    json source{{"ordering", "recorded_at_desc"},
                {"corrections", "canonical_map_neighbours"},
                {"live_mode", "manual"},
                {"backend", "timeseries"}};
    if (asset.hasTracker)
        source["tracker_id"] = ctx.sim.fleet().imei(asset).toStdString();
    reply["source"] = std::move(source);
    reply["request"] = {{"limit", *limit},
                        {"date_from", days.echo(days.from)},
                        {"date_to", days.echo(days.to)},
                        {"timezone", historyTimeZone.toStdString()}};
    return SimResponse::json(reply);
}

} // namespace

void addAssetControlFeedRoutes(Router& router)
{
    // A plain GET of the feed is not an upgrade.
    router.add(AssetControlFeedStreams::path, {"GET"}, RouteKind::Public, [](RequestContext&) {
        // Status 426 tells the client to switch protocols, and HTTP requires the Upgrade header
        // with it to say which one.
        return SimResponse::text("This address takes WebSocket connections only.", "text/plain; charset=utf-8", 426)
            .header("Upgrade", "websocket");
    });
    // The bracketed part becomes captures[0], which historyAsset() reads as the asset id; both
    // patterns must keep it as their first group.
    router.addPattern(QStringLiteral("^/native-asset-control/assets/([^/]+)/changes/$"), {"GET"}, RouteKind::Json,
                      changes);
    router.addPattern(QStringLiteral("^/native-asset-control/assets/([^/]+)/device-log/$"), {"GET"}, RouteKind::Json,
                      deviceLog);
}

} // namespace vantorel::sim
