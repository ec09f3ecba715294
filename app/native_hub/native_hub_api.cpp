#include "native_hub/native_hub_api.h"

#include "core/validation.h"
#include "live_map/client/live_map_api.h"
#include "native_hub/native_hub_search.h"

#include <stdexcept>

namespace vantorel {

namespace {
const QString unexpectedReply = QStringLiteral("The notification hub returned unexpected data.");
} // namespace

NativeHubApi::NativeHubApi(std::unique_ptr<LiveMapApi> client, QString websiteUserId)
    : m_state(std::make_shared<State>())
{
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
    if (!m_state->borrowed)
        m_state->client->close();
}

void NativeHubApi::checkEnvelope(const State& state, const Json& reply)
{
    const Json* version = jsonMember(reply, "version");
    const Json* user = jsonMember(reply, "website_user_id");
    if (!version || jsonInt64(*version) != 1 || !user || jsonInt64(*user) != state.websiteUserId.toLongLong())
        throw LiveMapException(unexpectedReply);
}

int NativeHubApi::countOf(const Json& reply, const char* member)
{
    const Json* value = jsonMember(reply, member);
    const std::optional<qint64> count = value ? jsonInt64(*value) : std::nullopt;
    if (!count || *count < 0 || *count > 1000000000)
        throw LiveMapException(unexpectedReply);
    return int(*count);
}

QCoro::Task<NativeNotificationSummary> NativeHubApi::notificationSummaryForAllClients()
{
    return summary(m_state);
}

QCoro::Task<NativeInboxPage> NativeHubApi::inbox(int limit)
{
    return inboxPage(m_state, limit);
}

QCoro::Task<NativeNotificationSummary> NativeHubApi::summary(std::shared_ptr<State> state)
{
    if (!state->summaryWithoutClient) {
        bool retryWithoutClient = false;
        try {
            auto call = state->client->getJson(RequestContext{}, QStringLiteral("/native-hub/summary/"),
                                               {{QStringLiteral("client_id"), QStringLiteral("all")}});
            const Json reply = co_await call;
            checkEnvelope(*state, reply);
            co_return NativeNotificationSummary{countOf(reply, "total_count")};
        } catch (const LiveMapException& error) {
            if (error.statusCode() != 400)
                throw;
            retryWithoutClient = true;
        }
        // A platform that refuses the client id is asked without it from now on.
        if (retryWithoutClient)
            state->summaryWithoutClient = true;
    }
    auto call = state->client->getJson(RequestContext{}, QStringLiteral("/native-hub/summary/"));
    const Json reply = co_await call;
    checkEnvelope(*state, reply);
    co_return NativeNotificationSummary{countOf(reply, "total_count")};
}

QCoro::Task<NativeInboxPage> NativeHubApi::inboxPage(std::shared_ptr<State> state, int limit)
{
    auto call = state->client->getJson(
        RequestContext{}, QStringLiteral("/native-hub/inbox/"),
        {{QStringLiteral("limit"), QString::number(limit)}, {QStringLiteral("filter"), QStringLiteral("all")}});
    const Json reply = co_await call;
    checkEnvelope(*state, reply);
    co_return NativeInboxPage{countOf(reply, "unread_count")};
}

QCoro::Task<NativeSearchPage> NativeHubApi::search(RequestContext context, QString query)
{
    return searchPage(m_state, std::move(context), std::move(query));
}

QCoro::Task<NativeSearchPage> NativeHubApi::searchPage(std::shared_ptr<State> state, RequestContext context,
                                                       QString query)
{
    const QString path = QStringLiteral("/native-hub/search/");
    LiveMapQueryItems items{{QStringLiteral("q"), query}, {QStringLiteral("limit"), QStringLiteral("30")}};
    Json reply;
    bool withoutTypes = false;
    try {
        LiveMapQueryItems typed = items;
        typed.append({QStringLiteral("types"), QStringLiteral("asset,client,customer,site")});
        auto call = state->client->getJson(context, path, typed);
        reply = co_await call;
    } catch (const LiveMapException& error) {
        // An older platform knows the search but not its "types".
        if (error.statusCode() != 400 || error.cancelled())
            throw;
        withoutTypes = true;
    }
    if (withoutTypes) {
        auto call = state->client->getJson(context, path, items);
        reply = co_await call;
    }
    const Json* version = jsonMember(reply, "version");
    const Json* user = jsonMember(reply, "website_user_id");
    const std::optional<QString> userText = !user                   ? std::nullopt
                                            : user->is_string()     ? jsonString(*user)
                                            : jsonInt64(*user)      ? std::optional(QString::number(*jsonInt64(*user)))
                                                                    : std::nullopt;
    if (!version || jsonInt64(*version) != 1 || userText != state->websiteUserId)
        throw LiveMapException(QStringLiteral("Your account changed. Reopen this screen."),
                               LiveMapException::Details{.needsSignIn = true});
    co_return NativeSearchPage::fromJson(reply);
}

quint64 NativeHubRouteGuard::acquire()
{
    if (m_holder)
        throw std::logic_error("A native hub route is already opening.");
    m_holder = ++m_next;
    return *m_holder;
}

bool NativeHubRouteGuard::release(quint64 token)
{
    if (m_holder != token)
        return false;
    m_holder.reset();
    return true;
}

std::optional<QString> NativeNotificationTarget::inboxItemId() const
{
    if (kind == QLatin1String("native_inbox"))
        return eventId;
    return std::nullopt;
}

NativeHubAction NativeHubAction::fromJson(const Json& json)
{
    auto fail = []() -> NativeHubAction { throw std::invalid_argument("Invalid native action."); };
    if (!json.is_object())
        return fail();
    auto text = [&](const char* name) -> std::optional<QString> {
        const Json* value = jsonMember(json, name);
        if (!value || value->is_null())
            return std::nullopt;
        const std::optional<QString> read = jsonString(*value);
        if (!read || read->isEmpty())
            throw std::invalid_argument("Invalid native action.");
        return read;
    };
    NativeHubAction action;
    action.kind = text("kind").value_or(QString());
    action.assetId = text("asset_id");
    action.clientId = text("client_id");
    action.path = text("path");
    static const QStringList kinds{QStringLiteral("map"), QStringLiteral("history"), QStringLiteral("prestart"),
                                   QStringLiteral("web")};
    if (!kinds.contains(action.kind))
        return fail();
    if ((action.assetId && !validation::isEntityId(*action.assetId))
        || (action.clientId && !validation::isEntityId(*action.clientId)))
        return fail();
    if ((action.kind == QLatin1String("history") || action.kind == QLatin1String("prestart")) && !action.assetId)
        return fail();
    if (action.kind == QLatin1String("map") && !action.assetId && !action.clientId)
        return fail();
    if (action.path && action.kind != QLatin1String("web"))
        return fail();
    if (action.kind == QLatin1String("web")) {
        // Only a path of the platform: one leading "/", no scheme or host of its own.
        if (!action.path || !action.path->startsWith(QLatin1Char('/')) || action.path->startsWith(QLatin1String("//"))
            || action.path->contains(QLatin1Char('\\')) || validation::hasControlCharacter(*action.path))
            return fail();
    }
    return action;
}

Json NativeHubAction::toJson() const
{
    Json json = Json::object();
    json["kind"] = kind.toStdString();
    json["asset_id"] = assetId ? Json(assetId->toStdString()) : Json();
    json["client_id"] = clientId ? Json(clientId->toStdString()) : Json();
    json["path"] = path ? Json(path->toStdString()) : Json();
    return json;
}

} // namespace vantorel
