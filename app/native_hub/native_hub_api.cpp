/*
 * Sends the notification hub's requests for one website account and turns the JSON replies into
 * typed values. Public calls hand the shared state to a coroutine, which sends through the
 * platform client, verifies the reply's version and account, and parses the content only after
 * that. The state holds the client and the account, and also remembers whether the platform takes
 * "all" as a client scope; loading the client catalogue clears that memory. Search, device posts
 * and the all-clients summary answer a 400 by asking again in an older form, while push-test
 * failures become sentences for the user.
 */
#include "native_hub/native_hub_api.h"

#include "core/iso_date_time.h"
#include "core/validation.h"
#include "live_map/client/live_map_api.h"
#include "native_hub/native_hub_json.h"
#include "native_hub/native_hub_search.h"

#include <QRegularExpression>
#include <QSet>

#include <stdexcept>

namespace vantorel {

using namespace native_hub_json;

namespace {

const Words& w = hubWords;

const QString inboxPath = QStringLiteral("/native-hub/inbox/");
const QString summaryPath = QStringLiteral("/native-hub/summary/");
const QString clientsPath = QStringLiteral("/native-hub/notification-clients/");
const QString searchPath = QStringLiteral("/native-hub/search/");
const QString statisticsPath = QStringLiteral("/native-hub/alert-statistics/");
// Register, sync and unregister share this path and are told apart by the "action" member of the
// body.
const QString devicesPath = QStringLiteral("/native-hub/devices/");
const QString pushTestPath = QStringLiteral("/native-hub/push-test/");
const QString allClients = QStringLiteral("all");

constexpr QStringView accountChanged = u"Your account changed. Reopen this screen.";
constexpr QStringView scopeChanged = u"Notification client scope changed.";
constexpr QStringView invalidClient = u"Invalid notification client.";
constexpr QStringView invalidIds = u"Choose between 1 and 100 distinct notifications.";
constexpr QStringView invalidClientSearch = u"Invalid notification client search.";
constexpr QStringView invalidClientPagination = u"Invalid notification client pagination.";
constexpr QStringView invalidPushTestId = u"Invalid push test identifier.";

/// A client id argument: none, "all", or an id; anything else is refused before any request.
void checkClientArgument(const std::optional<QString>& clientId)
{
    // "all" is let through by name because it is a scope and not an id; an absent argument means
    // that no scope is sent or checked.
    if (clientId && *clientId != allClients && !isId(*clientId))
        refuse(invalidClient);
}

bool isStatus(const LiveMapException& error, int status)
{
    return error.statusCode() == status;
}

/// This device's record in a device reply, for the installation that asked.
std::optional<NativePushDeviceRecord> currentDevice(const Json& reply, const QString& installationId)
{
    const Json* raw = member(reply, "current_device");
    if (isNull(raw))
        return std::nullopt;
    NativePushDeviceRecord record = NativePushDeviceRecord::fromJson(map(w, raw));
    // The reply must speak about the installation that asked. Without this comparison, another
    // device's flags could be shown as this one's.
    if (record.installationId != installationId)
        refuse(u"The device registration does not match.");
    return record;
}

/// The user's sentence of a push-test request that failed on its way.
NativePushTestException pushTestFailure(const LiveMapException& error)
{
    // A failure that carries no HTTP status counts as 0 and so ends in the default sentence about
    // the connection.
    switch (error.statusCode().value_or(0)) {
    case 400:
    case 403:
        return NativePushTestException(
            QStringLiteral("This device is not ready for a test. Open Device alerts to check its setup."));
    case 404:
    case 405:
        return NativePushTestException(
            QStringLiteral("Push testing needs a server update. Your existing notifications are unchanged."));
    case 409:
        return NativePushTestException(QStringLiteral("This device\u2019s registration changed. Open Device alerts "
                                                      "to refresh its setup before testing again."));
    case 429: {
        // When the platform names no waiting time, 60 seconds are assumed. The same number goes
        // into the sentence and into the exception, so a countdown built on the field agrees with
        // the text.
        const int seconds = error.retryAfterSeconds().value_or(60);
        return NativePushTestException(
            QStringLiteral("Please wait %1 seconds before testing again.").arg(seconds), seconds);
    }
    case 503:
        return NativePushTestException(
            QStringLiteral("Push testing needs server configuration. Your existing notifications are unchanged."));
    default:
        return NativePushTestException(
            QStringLiteral("Could not confirm the test request. Check your connection before trying again."));
    }
}

} // namespace

// The base class is initialised before the members, so the text is copied for what() before the
// message is moved away. The QString is kept beside it for showing to the user.
NativePushTestException::NativePushTestException(QString message, std::optional<int> retryAfterSeconds)
    : std::runtime_error(message.toStdString())
    , m_message(std::move(message))
    , m_retryAfterSeconds(retryAfterSeconds)
{ }

NativePushDeviceRecord NativePushDeviceRecord::fromJson(const Json& json)
{
    NativePushDeviceRecord record;
    record.installationId = text(w, member(json, "installation_id"), 36);
    // The platform, the permission status, the status and the device name are read but not stored.
    // These calls matter only for the reader's own check of the member, so removing one loosens
    // what is accepted without changing the record.
    text(w, member(json, "platform"), 8);
    text(w, member(json, "permission_status"), 20);
    record.alertsEnabled = flag(w, member(json, "alerts_enabled"));
    record.active = flag(w, member(json, "active"));
    record.serverConfigured = flag(w, member(json, "server_configured"));
    record.pushRegistered = flag(w, member(json, "push_registered"));
    record.signedIn = flag(w, member(json, "signed_in"));
    text(w, member(json, "status"), 40);
    if (const Json* name = member(json, "device_name"); !isNull(name))
        text(w, name, 120);
    // The payload version and the two test flags are optional: a null leaves the record's initial
    // value in place, whereas the flags above are read unconditionally.
    if (const Json* version = member(json, "payload_version"); !isNull(version))
        record.payloadVersion = text(w, version, 1);
    if (const Json* supported = member(json, "test_supported"); !isNull(supported))
        record.testSupported = flag(w, supported);
    if (const Json* canTest = member(json, "can_test"); !isNull(canTest))
        record.canTest = flag(w, canTest);
    return record;
}

NativePushCapability NativePushCapability::fromJson(const Json& json)
{
    NativePushCapability capability;
    capability.provider = text(w, member(json, "provider"), 4);
    // The set of providers is closed, so a new one has to be added here before its registration
    // reply can be read.
    if (capability.provider != u"apns" && capability.provider != u"fcm" && capability.provider != u"wns")
        refuse(u"Invalid push provider.");
    capability.configured = flag(w, member(json, "configured"));
    if (const Json* reason = member(json, "reason"); !isNull(reason))
        capability.reason = text(w, reason, 500);
    return capability;
}

bool NativePushTest::pending() const
{
    // These two of the eight accepted statuses mean that the outcome is still open; with any of
    // the other six, including "unknown", the test no longer counts as pending.
    return status == u"pending" || status == u"sending";
}

bool NativePushTest::isUuid(QStringView value)
{
    static const QRegularExpression pattern = validation::wholeStringPattern(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
    // Only the lower-case form passes, so ids can later be compared as plain texts. The all-f id
    // needs its own comparison below: its third group starts with f, where the pattern wants a
    // digit from 0 to 8.
    if (value != value.toString().toLower() || value == u"00000000-0000-0000-0000-000000000000")
        return false;
    return value == u"ffffffff-ffff-ffff-ffff-ffffffffffff" || pattern.match(value).hasMatch();
}

QString NativePushTest::uuid(const QString& value)
{
    if (!isUuid(value))
        refuse(invalidPushTestId);
    return value;
}

NativePushTest NativePushTest::fromJson(const Json& json)
{
    static const QSet<QString> statuses{
        QStringLiteral("pending"), QStringLiteral("sending"),   QStringLiteral("sent"),    QStringLiteral("failed"),
        QStringLiteral("invalid"), QStringLiteral("cancelled"), QStringLiteral("expired"), QStringLiteral("unknown")};
    NativePushTest test;
    test.status = text(w, member(json, "status"), 12);
    // A status outside the set is refused instead of being kept, so pending() never has to judge a
    // word it does not know.
    if (!statuses.contains(test.status))
        refuse(u"Invalid push test status.");
    test.id = native_hub_json::id(w, member(json, "id"));
    const auto uuidMember = [&](const char* name) {
        const Json* value = member(json, name);
        // A missing member and one that is not a text both take the fallback, which cannot match
        // the id pattern, so they end in the same refusal as a malformed id.
        const std::optional<QString> read = value ? jsonString(*value) : std::nullopt;
        return uuid(read.value_or(QString()));
    };
    test.requestId = uuidMember("request_id");
    test.installationId = uuidMember("installation_id");
    text(w, member(json, "message"), 500);
    return test;
}

NativeHubApi::NativeHubApi(std::unique_ptr<LiveMapApi> client, QString websiteUserId)
    : m_state(std::make_shared<State>())
{
    // Only this constructor can receive a null client; the other one takes a reference. Both
    // checks come before the moves, so a state that passes construction always has a client and a
    // well-formed account id.
    if (!client)
        throw std::invalid_argument("A notification hub client needs a platform client.");
    if (!validation::isEntityId(websiteUserId))
        throw std::invalid_argument("Invalid notification hub account.");
    m_state->client = std::move(client);
    m_state->websiteUserId = std::move(websiteUserId);
}

NativeHubApi::NativeHubApi(LiveMapApi& client, QString websiteUserId)
    : m_state(std::make_shared<State>())
{
    if (!validation::isEntityId(websiteUserId))
        throw std::invalid_argument("Invalid notification hub account.");
    // The empty deleter makes this a plain pointer in shared form: copies of the state do not
    // extend the client's life. The caller must keep the client alive until this object and the
    // tasks it started are done with it.
    m_state->client = std::shared_ptr<LiveMapApi>(&client, [](LiveMapApi*) {});
    m_state->borrowed = true;
    m_state->websiteUserId = std::move(websiteUserId);
}

NativeHubApi::~NativeHubApi()
{
    close();
}

void NativeHubApi::close()
{
    // A borrowed client belongs to someone else and is left open. An owned one is closed here, and
    // since the destructor also calls this method, an explicit close() followed by destruction
    // reaches the client's close() twice.
    if (!m_state->borrowed)
        m_state->client->close();
}

void NativeHubApi::verify(const State& state, const Json& reply)
{
    const Json* version = member(reply, "version");
    // Both members must be present, and the version must be an integer: 1 passes, 1.0 and "1" do
    // not. A mismatch is reported as needing a sign-in, which lets callers tell it from a
    // malformed reply.
    const Json* user = member(reply, "website_user_id");
    // An id sent as a number never matches: the platform writes ids as texts.
    const bool verified = version && version->is_number_integer() && jsonInt64(*version) == 1 && user
                          && jsonString(*user) == state.websiteUserId;
    if (!verified)
        throw LiveMapException(accountChanged.toString(), LiveMapException::Details{.needsSignIn = true});
}

void NativeHubApi::verifyClientScope(const State& state, const Json& reply, const std::optional<QString>& clientId)
{
    verify(state, reply);
    if (!clientId)
        return;
    const Json* scope = member(reply, "client_id");
    // The reply must repeat the scope that was asked for. For "all", a null client_id counts too,
    // but a missing one does not, so a platform that ignores the parameter is noticed and its
    // reply is not taken for a scoped one.
    const bool matches =
        scope && (jsonString(*scope) == *clientId || (*clientId == allClients && scope->is_null()));
    if (!matches)
        refuse(scopeChanged);
}

QCoro::Task<Json> NativeHubApi::get(StatePtr state, QString path, QList<std::pair<QString, QString>> query,
                                    RequestContext context)
{
    // The state is a by-value parameter, so the coroutine frame holds it while the request is out,
    // even if the hub object is destroyed meanwhile. An owned client lives on with it; a borrowed
    // one does not.
    auto call = state->client->getJson(std::move(context), std::move(path), std::move(query));
    co_return co_await call;
}

QCoro::Task<Json> NativeHubApi::post(StatePtr state, QString path, Json body, RequestContext context)
{
    auto call = state->client->postJson(std::move(context), std::move(path), std::move(body));
    co_return co_await call;
}

QCoro::Task<NativeInboxPage> NativeHubApi::inbox(NativeInboxQuery query, RequestContext context)
{
    return inboxOf(m_state, std::move(query), std::move(context));
}

QCoro::Task<NativeInboxPage> NativeHubApi::inboxOf(StatePtr state, NativeInboxQuery query, RequestContext context)
{
    // This runs inside the coroutine, so a refusal is thrown where the task is awaited and not at
    // the call to inbox().
    checkClientArgument(query.clientId);
    QList<std::pair<QString, QString>> items{
        {QStringLiteral("limit"), QString::number(query.limit)},
        {QStringLiteral("filter"), query.unreadOnly ? QStringLiteral("unread") : QStringLiteral("all")}};
    if (query.before)
        items.append({QStringLiteral("before"), *query.before});
    if (query.id)
        items.append({QStringLiteral("id"), *query.id});
    if (query.clientId)
        items.append({QStringLiteral("client_id"), *query.clientId});
    const Json reply = co_await get(state, inboxPath, std::move(items), std::move(context));
    // The scope is checked before the page is read, so items of another client never reach the
    // caller.
    verifyClientScope(*state, reply, query.clientId);
    co_return NativeInboxPage::fromJson(reply);
}

QCoro::Task<NativeInboxPage> NativeHubApi::updateInbox(QStringList ids, NativeInboxMutation mutation,
                                                       std::optional<QString> clientId,
                                                       std::optional<QDateTime> snoozedUntil, RequestContext context)
{
    return updateOf(m_state, std::move(ids), mutation, std::move(clientId), std::move(snoozedUntil),
                    std::move(context));
}

QCoro::Task<NativeInboxPage> NativeHubApi::updateOf(StatePtr state, QStringList ids, NativeInboxMutation mutation,
                                                    std::optional<QString> clientId,
                                                    std::optional<QDateTime> snoozedUntil, RequestContext context)
{
    // Duplicates show up as a set smaller than the list: two equal ids give a set of 1 against a
    // list of 2. The whole batch is refused then, and nothing is sent.
    const bool idsFit = !ids.isEmpty() && ids.size() <= 100 && QSet<QString>(ids.begin(), ids.end()).size() == ids.size()
                        && std::all_of(ids.begin(), ids.end(), [](const QString& id) { return isId(id); });
    if (!idsFit)
        refuse(invalidIds);
    checkClientArgument(clientId);
    Json body = Json::object();
    Json idTexts = Json::array();
    for (const QString& id : ids)
        idTexts.push_back(jsonText(id));
    body["ids"] = std::move(idTexts);
    body["action"] = jsonText(nativeInboxMutationName(mutation));
    if (clientId)
        body["client_id"] = jsonText(*clientId);
    // The time is sent whenever it is given, whatever the mutation, so pairing the two correctly
    // is up to the caller. It is converted first: 14:30 at +02:00 goes out as 12:30 UTC.
    if (snoozedUntil)
        body["snoozed_until"] = jsonText(isoUtcText(snoozedUntil->toUTC()));
    const Json reply = co_await post(state, inboxPath, std::move(body), std::move(context));
    verifyClientScope(*state, reply, clientId);
    co_return NativeInboxPage::fromJson(reply);
}

QCoro::Task<NativeNotificationSummary> NativeHubApi::notificationSummary(std::optional<QString> clientId,
                                                                         RequestContext context)
{
    return summaryOf(m_state, std::move(clientId), std::move(context));
}

QCoro::Task<NativeNotificationSummary> NativeHubApi::summaryOf(StatePtr state, std::optional<QString> clientId,
                                                               RequestContext context)
{
    checkClientArgument(clientId);
    QList<std::pair<QString, QString>> items;
    if (clientId)
        items.append({QStringLiteral("client_id"), *clientId});
    const Json reply = co_await get(state, summaryPath, std::move(items), std::move(context));
    verifyClientScope(*state, reply, clientId);
    co_return NativeNotificationSummary::fromJson(reply);
}

QCoro::Task<NativeNotificationSummary> NativeHubApi::notificationSummaryForAllClients(RequestContext context)
{
    return allClientsSummaryOf(m_state, std::move(context));
}

QCoro::Task<NativeNotificationSummary> NativeHubApi::allClientsSummaryOf(StatePtr state, RequestContext context)
{
    // Taken before the first await, so that a catalogue page loaded during either request can be
    // noticed. If it is 4 here and still 4 after the unscoped reply, "all" is marked unsupported
    // and the next call skips it; if it has become 5, "all" is asked once more and the unscoped
    // reply is dropped.
    const quint64 generation = state->clientCatalogueGeneration;
    if (!state->allClientsSummaryUnsupported) {
        try {
            co_return co_await summaryOf(state, allClients, context);
        } catch (const LiveMapException& error) {
            // Only a 400 is read as "all" not being understood. The handler merely falls through,
            // because C++ does not allow co_await inside a catch block; the unscoped request
            // therefore follows after it.
            if (!isStatus(error, 400))
                throw;
        }
    }
    NativeNotificationSummary unscoped = co_await summaryOf(state, std::nullopt, context);
    // A catalogue page that loaded meanwhile means the platform may take "all" again.
    if (state->clientCatalogueGeneration != generation)
        co_return co_await summaryOf(state, allClients, context);
    // Reached only once the unscoped request has succeeded, so a lost connection or a refused
    // account does not switch "all" off.
    state->allClientsSummaryUnsupported = true;
    co_return unscoped;
}

QCoro::Task<NativeNotificationClientsPage> NativeHubApi::notificationClients(int offset, QString query,
                                                                             RequestContext context)
{
    return clientsOf(m_state, offset, std::move(query), std::move(context));
}

QCoro::Task<NativeNotificationClientsPage> NativeHubApi::clientsOf(StatePtr state, int offset, QString query,
                                                                   RequestContext context)
{
    // Length and characters are judged before trimming: a query of 121 blanks is refused, and so
    // is a tab or line break at either end, although trimming would have removed it.
    const bool queryFits = query.size() <= 120
                           && std::none_of(query.begin(), query.end(), [](QChar c) { return c.unicode() < 0x20; });
    if (!queryFits || offset < 0 || offset > 1000000)
        refuse(invalidClientSearch);
    QList<std::pair<QString, QString>> items{{QStringLiteral("q"), query.trimmed()},
                                             {QStringLiteral("offset"), QString::number(offset)},
                                             {QStringLiteral("limit"), QStringLiteral("50")}};
    const Json reply = co_await get(state, clientsPath, std::move(items), std::move(context));
    verify(*state, reply);
    NativeNotificationClientsPage page = NativeNotificationClientsPage::fromJson(reply);
    // A further page must start right after this one: offset 50 with 50 clients allows only 100.
    // An empty page may not name a next offset at all, since that would equal the current one and
    // a caller following it would never get on.
    const qint64 expectedNext = qint64(offset) + page.clients.size();
    if (page.clients.size() > 50 || (page.nextOffset && (*page.nextOffset <= offset || *page.nextOffset != expectedNext)))
        refuse(invalidClientPagination);
    // Done only after the page has passed its checks. Clearing the flag lets later summaries try
    // "all" again; raising the generation tells a summary already under way to do the same.
    state->allClientsSummaryUnsupported = false;
    ++state->clientCatalogueGeneration;
    co_return page;
}

QCoro::Task<NativeSearchPage> NativeHubApi::search(QString query, RequestContext context)
{
    return searchOf(m_state, std::move(query), std::move(context));
}

QCoro::Task<NativeSearchPage> NativeHubApi::searchOf(StatePtr state, QString query, RequestContext context)
{
    const QList<std::pair<QString, QString>> items{{QStringLiteral("q"), query},
                                                   {QStringLiteral("limit"), QStringLiteral("30")}};
    std::optional<Json> reply;
    try {
        // The list is extended in a copy, so that the original is still there, without "types",
        // for the second request.
        QList<std::pair<QString, QString>> typed = items;
        typed.append({QStringLiteral("types"), QStringLiteral("asset,client,customer,site")});
        reply = co_await get(state, searchPath, std::move(typed), context);
    } catch (const LiveMapException& error) {
        // An older platform knows the search but not its "types".
        if (!isStatus(error, 400) || error.cancelled())
            throw;
    }
    if (!reply)
        reply = co_await get(state, searchPath, items, context);
    verify(*state, *reply);
    co_return NativeSearchPage::fromJson(*reply);
}

QCoro::Task<NativeNotificationStatistics> NativeHubApi::notificationStatistics(
    NativeNotificationStatisticsAction action, NativeStatisticsQuery query, RequestContext context)
{
    return statisticsOf(m_state, std::move(action), std::move(query), std::move(context));
}

QCoro::Task<NativeNotificationStatistics> NativeHubApi::statisticsOf(StatePtr state,
                                                                     NativeNotificationStatisticsAction action,
                                                                     NativeStatisticsQuery query,
                                                                     RequestContext context)
{
    // The query and the action stay in the frame after the parameters are built, because the reply
    // is checked against both at the end.
    QList<std::pair<QString, QString>> parameters = query.parameters(action);
    // Read in the text's order: the screen lists each group's counters as the platform sent them.
    auto call = state->client->getOrderedJson(std::move(context), statisticsPath, std::move(parameters));
    const OrderedJson ordered = co_await call;
    // The account check takes the unordered JSON type, so it gets a converted copy, while the
    // ordered value is kept for parsing.
    verify(*state, Json(ordered));
    NativeNotificationStatistics statistics = NativeNotificationStatistics::fromJson(ordered);
    statistics.verify(action, query);
    co_return statistics;
}

QCoro::Task<Json> NativeHubApi::devicePost(StatePtr state, Json body, RequestContext context)
{
    std::optional<Json> reply;
    bool withoutVersion = false;
    try {
        reply = co_await post(state, devicesPath, body, context);
    } catch (const LiveMapException& error) {
        // A 400 leads to another attempt only when there is a payload version to lower; for a body
        // without one, the error goes to the caller.
        if (!isStatus(error, 400) || !body.contains("payload_version"))
            throw;
        // Version "3" leads to a try with "2" and then one without the member, three posts at
        // most. Any other version, such as "2", goes straight to the one without. The choice is
        // noted in a flag because the next request cannot be awaited in this handler.
        withoutVersion = body["payload_version"] != "3";
    }
    if (reply)
        co_return *reply;
    // An older platform may know payload 2, or no payload version at all.
    if (!withoutVersion) {
        try {
            Json second = body;
            second["payload_version"] = "2";
            // The await has to stay inside the try: returning the bare task would let its 400 pass
            // the handler below, and the last attempt would never be made.
            co_return co_await post(state, devicesPath, std::move(second), context);
        } catch (const LiveMapException& error) {
            if (!isStatus(error, 400))
                throw;
        }
    }
    body.erase("payload_version");
    co_return co_await post(state, devicesPath, std::move(body), context);
}

QCoro::Task<NativePushCapability> NativeHubApi::registerDevice(NativeDeviceRegistration registration,
                                                               RequestContext context)
{
    return registerOf(m_state, std::move(registration), std::move(context));
}

QCoro::Task<NativePushCapability> NativeHubApi::registerOf(StatePtr state, NativeDeviceRegistration registration,
                                                           RequestContext context)
{
    Json body = Json::object();
    body["action"] = "register";
    body["installation_id"] = jsonText(registration.installationId);
    body["platform"] = jsonText(registration.platform);
    body["provider"] = jsonText(registration.provider);
    body["environment"] = jsonText(registration.environment);
    body["token"] = jsonText(registration.token);
    // Metadata is written after the fixed members, so an entry named like one of them, such as
    // "token", would replace it. The payload version that devicePost may lower can only come from
    // here.
    for (const auto& [name, value] : registration.metadata)
        body[name.toStdString()] = jsonText(value);
    if (registration.enableAlerts)
        body["enable_alerts"] = true;
    const Json reply = co_await devicePost(state, std::move(body), std::move(context));
    verify(*state, reply);
    NativePushCapability capability = NativePushCapability::fromJson(map(w, member(reply, "capability")));
    // May be empty when the reply carries a null device; registration accepts that, whereas a sync
    // refuses it.
    capability.device = currentDevice(reply, registration.installationId);
    co_return capability;
}

QCoro::Task<NativePushDeviceRecord> NativeHubApi::syncDevice(QString installationId, NativeDeviceMetadata metadata,
                                                             RequestContext context)
{
    return syncOf(m_state, std::move(installationId), std::move(metadata), std::move(context));
}

QCoro::Task<NativePushDeviceRecord> NativeHubApi::syncOf(StatePtr state, QString installationId,
                                                         NativeDeviceMetadata metadata, RequestContext context)
{
    Json body = Json::object();
    body["action"] = "sync";
    body["installation_id"] = jsonText(installationId);
    for (const auto& [name, value] : metadata)
        body[name.toStdString()] = jsonText(value);
    const Json reply = co_await devicePost(state, std::move(body), std::move(context));
    verify(*state, reply);
    std::optional<NativePushDeviceRecord> record = currentDevice(reply, installationId);
    // The record is the whole result of a sync, so its absence is an error here.
    if (!record)
        refuse(u"No device registration was returned.");
    co_return std::move(*record);
}

QCoro::Task<> NativeHubApi::unregisterDevice(QString installationId, RequestContext context)
{
    return unregisterOf(m_state, std::move(installationId), std::move(context));
}

QCoro::Task<> NativeHubApi::unregisterOf(StatePtr state, QString installationId, RequestContext context)
{
    Json body = Json::object();
    body["action"] = "unregister";
    body["installation_id"] = jsonText(installationId);
    // Sent with plain post(), since this body has no payload version to fall back from. Beyond the
    // account check, the reply's content is not looked at.
    const Json reply = co_await post(state, devicesPath, std::move(body), std::move(context));
    verify(*state, reply);
}

QCoro::Task<NativePushTest> NativeHubApi::requestPushTest(QString installationId, QString requestId,
                                                          RequestContext context)
{
    return pushTestOf(m_state, true, std::move(installationId), std::move(requestId), std::move(context));
}

QCoro::Task<NativePushTest> NativeHubApi::pushTestStatus(QString installationId, QString requestId,
                                                         RequestContext context)
{
    return pushTestOf(m_state, false, std::move(installationId), std::move(requestId), std::move(context));
}

QCoro::Task<Json> NativeHubApi::pushTestRequest(StatePtr state, bool create, QString installationId,
                                                QString requestId, RequestContext context)
{
    try {
        if (create) {
            Json body = Json::object();
            body["installation_id"] = jsonText(installationId);
            body["request_id"] = jsonText(requestId);
            co_return co_await post(state, pushTestPath, std::move(body), std::move(context));
        }
        QList<std::pair<QString, QString>> items{{QStringLiteral("request_id"), requestId}};
        co_return co_await get(state, pushTestPath, std::move(items), std::move(context));
    } catch (const LiveMapException& error) {
        // A sign-in problem keeps its type so that callers can react to it; other request failures
        // become a NativePushTestException with a sentence for the user.
        if (error.needsSignIn())
            throw;
        throw pushTestFailure(error);
    }
}

QCoro::Task<NativePushTest> NativeHubApi::pushTestOf(StatePtr state, bool create, QString installationId,
                                                     QString requestId, RequestContext context)
{
    // Both ids are checked before anything is sent, and an installation id with upper-case letters
    // is refused here.
    if (!NativePushTest::isUuid(installationId) || !NativePushTest::isUuid(requestId))
        refuse(invalidPushTestId);
    const Json reply = co_await pushTestRequest(state, create, installationId, requestId, std::move(context));
    verify(*state, reply);
    const Json* test = member(reply, "test");
    if (!test || !test->is_object())
        refuse(u"Invalid push test response.");
    const NativePushTest read = NativePushTest::fromJson(*test);
    // A status request sends only the request id, so this comparison is what ties its answer to
    // the installation as well.
    if (read.requestId != requestId || read.installationId != installationId)
        refuse(u"The push test does not match this request.");
    co_return read;
}

std::optional<QString> NativeNotificationTarget::inboxItemId() const
{
    // The event id names an inbox item only for this kind; for other kinds there is no item to
    // open.
    if (kind == QLatin1String("native_inbox"))
        return eventId;
    return std::nullopt;
}

} // namespace vantorel
