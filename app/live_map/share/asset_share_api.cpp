/*
 * Wraps each list, create and revoke call in guarded, which runs identityCheck, then the
 * operation's own steps, then one more sessionCheck before the result is handed out. The steps
 * reach the client through clientOf, which refuses once the sharing context has closed or the
 * client is destroyed. A failure in the steps goes to reworded, which turns platform and format
 * errors into share_text sentences. The coroutines share one State, and the session and account id
 * pinned there by the first checks bind later operations too.
 */
#include "live_map/share/asset_share_api.h"

#include "core/clock.h"
#include "core/validation.h"
#include "live_map/client/live_map_exception.h"
#include "transport/transport_failure.h"

#include <QSet>

#include <exception>
#include <variant>

namespace vantorel {

// Copies of the API object share this through m_state, and a running coroutine holds its own
// reference, so the state outlives the object that started it.
struct NativeAssetShareApi::State
{
    // Not owned: the QPointer turns null when the client is destroyed, and ensureOpen then
    // refuses.
    QPointer<LiveMapApi> client;
    QUrl origin;
    QString assetId;
    IsOpen isOpen;
    // Empty until the first successful sessionCheck and not replaced afterwards, so a different
    // session needs a new API object.
    std::optional<QString> pinnedSession;
    // Given by the caller or, when empty, filled with the first profile id that identityCheck
    // fetches.
    std::optional<QString> websiteUserId;
};

namespace {

using State = NativeAssetShareApi::State;
using StatePtr = std::shared_ptr<State>;

const QString listPath = QStringLiteral("/share-link/list/");
const QString createPath = QStringLiteral("/share-link/create/");
const QString revokePath = QStringLiteral("/share-link/revoke/");

LiveMapException failure(QStringView sentence, LiveMapExceptionDetails details = {})
{
    return LiveMapException(sentence.toString(), details);
}

// An empty isOpen counts as open.
void ensureOpen(const State& s)
{
    if ((s.isOpen && !s.isOpen()) || !s.client)
        throw failure(share_text::noLongerOpen);
}

// Use the reference before the next wait only, because the client may be destroyed meanwhile;
// callers ask again after a co_await instead of keeping it.
LiveMapApi& clientOf(const State& s)
{
    ensureOpen(s);
    return *s.client;
}

QCoro::Task<QString> sessionCheck(StatePtr s)
{
    ensureOpen(*s);
    QString value;
    try {
        auto read = s->client->transport().readSession();
        value = co_await read;
    } catch (const TransportFailure& f) {
        // A missing session leaves value empty and so ends in the sign-in failure below; other
        // transport failures go to raise.
        if (f.kind() != TransportFailure::Kind::noSession)
            LiveMapApi::raise(f);
    }
    // The context can close during the wait, so it is tested again before the value is pinned or
    // compared.
    ensureOpen(*s);
    if (value.isEmpty())
        throw failure(share_text::signIn, {.needsSignIn = true});
    if (!s->pinnedSession)
        s->pinnedSession = value;
    else if (*s->pinnedSession != value)
        throw failure(share_text::accountChanged);
    co_return value;
}

// Reads the session on both sides of the profile request, so that an id fetched while the account
// was switching is not accepted. If "17" is expected and the profile answers 18, the operation
// ends in accountChanged.
QCoro::Task<> identityCheck(StatePtr s)
{
    auto first = sessionCheck(s);
    co_await first;
    auto profile = clientOf(*s).fetchOwnProfileId(RequestContext{});
    const QString id = QString::number(co_await profile);
    auto second = sessionCheck(s);
    co_await second;
    if (!s->websiteUserId)
        s->websiteUserId = id;
    else if (*s->websiteUserId != id)
        throw failure(share_text::accountChanged);
}

// Only a JSON boolean true counts; an ok of 1 or "true" is unconfirmed.
bool confirmed(const Json& reply)
{
    if (!reply.is_object())
        return false;
    const auto ok = reply.find("ok");
    return ok != reply.end() && ok->is_boolean() && ok->get<bool>();
}

void requireOk(const Json& reply)
{
    if (!confirmed(reply))
        throw LiveMapFormatError(share_text::unconfirmed.toString());
}

// One bad element refuses the whole list, so callers never work with a partial one. Tokens must be
// unique because revokeSteps and the sheet find a link by its token alone.
QList<AssetShareLink> linksOf(const Json& reply, const QUrl& origin)
{
    requireOk(reply);
    const auto links = reply.find("links");
    if (links == reply.end() || !links->is_array())
        throw LiveMapFormatError(share_text::invalidList.toString());
    QList<AssetShareLink> out;
    QSet<QString> seen;
    for (const Json& element : *links) {
        if (!element.is_object())
            throw LiveMapFormatError(share_text::invalidDetails.toString());
        AssetShareLink link = AssetShareLink::fromJson(element, origin);
        if (seen.contains(link.token))
            throw LiveMapFormatError(share_text::duplicate.toString());
        seen.insert(link.token);
        out.append(std::move(link));
    }
    return out;
}

// Dereferences pinnedSession unchecked, so a sessionCheck must have succeeded first; guarded sees
// to that through identityCheck.
QCoro::Task<QList<AssetShareLink>> listSteps(StatePtr s)
{
    auto get = clientOf(*s).getJsonWithSession(RequestContext{}, listPath, *s->pinnedSession,
                                                {{QStringLiteral("asset_id"), s->assetId}});
    const Json reply = co_await get;
    co_return linksOf(reply, s->origin);
}

QCoro::Task<Json> postSteps(StatePtr s, QString path, Json body)
{
    auto boot = clientOf(*s).bootstrap(RequestContext{});
    const LiveMapBootstrap bootstrap = co_await boot;
    // The session may change while the bootstrap is fetched, so it is compared again before the
    // change is sent.
    auto check = sessionCheck(s);
    co_await check;
    // A change reaches the platform at most once: a resend after a dropped connection would
    // make a second link.
    LiveMapRequestOptions options;
    options.body = std::move(body);
    options.csrf = bootstrap.csrf;
    options.session = *s->pinnedSession;
    options.sendOnce = true;
    auto post = clientOf(*s).request(RequestContext{}, "POST", path, std::move(options));
    const LiveMapReply reply = co_await post;
    co_return LiveMapApi::decodeJson(reply);
}

// A missing status equals none of these numbers and gets the general sentence. A 404 gives
// unavailable for both kinds of operation, while a 500 gives listFailed for a list and
// changeNotConfirmed for a change.
QStringView sentenceFor(std::optional<int> status, bool change)
{
    if (status == 403)
        return share_text::forbidden;
    if (status == 404 || status == 405 || status == 501)
        return share_text::unavailable;
    return change ? share_text::changeNotConfirmed : share_text::listFailed;
}

/// The failure of an operation's steps as the caller sees it (always throws).
QCoro::Task<> reworded(StatePtr s, bool change, std::exception_ptr error)
{
    // Stays empty for a LiveMapFormatError, which then ends as invalidData.
    std::variant<std::monostate, LiveMapException> platform;
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException& e) {
        platform = e;
    } catch (const LiveMapFormatError&) {
    }
    // Anything else has already left through the rethrow.
    auto check = sessionCheck(s);
    // Runs before the rewording so that a closed context, a lost session or a changed account is
    // reported instead of the platform error it may have caused.
    co_await check;
    if (const auto* e = std::get_if<LiveMapException>(&platform)) {
        // Passed on whole, because the sheet reads needsSignIn to start the sign-in.
        if (e->needsSignIn())
            throw *e;
        throw failure(sentenceFor(e->statusCode(), change), {.statusCode = e->statusCode()});
    }
    throw failure(share_text::invalidData);
}

// identityCheck runs outside the try, so its failures reach the caller with their own sentences;
// only failures of the steps and the closing sessionCheck are reworded.
template <typename T, typename Steps>
QCoro::Task<T> guarded(StatePtr s, bool change, Steps steps)
{
    auto identity = identityCheck(s);
    co_await identity;
    std::exception_ptr error;
    try {
        auto run = steps(s);
        T value = co_await run;
        auto check = sessionCheck(s);
        co_await check;
        co_return value;
    } catch (...) {
        // C++ forbids co_await inside a catch block, so the error is kept and handled after it.
        error = std::current_exception();
    }
    auto failed = reworded(s, change, error);
    co_await failed;
    throw std::logic_error("unreachable");
}

// A malformed reply fails here after the POST was sent, so the link may exist on the platform even
// though the caller gets an error.
QCoro::Task<AssetShareCreated> createSteps(StatePtr s, Json body)
{
    auto post = postSteps(s, createPath, std::move(body));
    const Json reply = co_await post;
    requireOk(reply);
    co_return AssetShareCreated::fromJson(reply, s->origin);
}

QCoro::Task<bool> revokeSteps(StatePtr s, AssetShareLink link)
{
    const QString token = assetShareToken(Json(link.token.toStdString()));
    // Called only for its refusal: a link whose URL does not belong to this origin and token is
    // rejected before any request is made.
    assetShareUrl(Json(link.url.toString(QUrl::FullyEncoded).toStdString()), s->origin, token);
    auto fresh = listSteps(s);
    const QList<AssetShareLink> links = co_await fresh;
    auto check = sessionCheck(s);
    co_await check;
    const bool present = std::any_of(links.begin(), links.end(), [&](const AssetShareLink& l) { return l.token == token; });
    // The empty message is never shown, since reworded maps the 404 to share_text::unavailable.
    if (!present)
        throw LiveMapException(QString(), 404);
    auto post = postSteps(s, revokePath, Json{{"token", token.toStdString()}});
    const Json reply = co_await post;
    requireOk(reply);
    co_return true;
}

} // namespace

NativeAssetShareApi::NativeAssetShareApi(LiveMapApi& client, const LiveMapAsset& asset,
                                         std::optional<QString> expectedWebsiteUserId, IsOpen isOpen)
    : m_state(std::make_shared<State>())
{
    if (!validation::isEntityId(asset.assetId(), 2147483647)
        || (expectedWebsiteUserId && !validation::isEntityId(*expectedWebsiteUserId)))
        throw LiveMapArgumentError(QStringLiteral("asset"), share_text::unverified.toString());
    m_state->client = &client;
    m_state->origin = client.origin();
    m_state->assetId = asset.assetId();
    m_state->isOpen = std::move(isOpen);
    m_state->websiteUserId = std::move(expectedWebsiteUserId);
}

QString NativeAssetShareApi::assetId() const
{
    return m_state->assetId;
}

// Null once the client is destroyed.
const LiveMapApi* NativeAssetShareApi::client() const
{
    return m_state->client.data();
}

QCoro::Task<QList<AssetShareLink>> NativeAssetShareApi::list()
{
    auto run = guarded<QList<AssetShareLink>>(m_state, false, [](StatePtr s) { return listSteps(s); });
    co_return co_await run;
}

QCoro::Task<AssetShareCreated> NativeAssetShareApi::create(AssetShareDraft draft)
{
    const StatePtr s = m_state;
    // Validated outside guarded, so a refusal keeps its own sentence and no request is sent.
    draft.validate(clientOf(*s).clock().now());
    const Json body(draft.toJson(s->assetId));
    // The lambda is not a coroutine itself: it hands copies to createSteps, whose frame keeps
    // them. Were it a coroutine, its captures could be gone after the first wait.
    auto steps = [body](StatePtr state) { return createSteps(state, body); };
    auto run = guarded<AssetShareCreated>(s, true, steps);
    co_return co_await run;
}

QCoro::Task<> NativeAssetShareApi::revoke(AssetShareLink link)
{
    const StatePtr s = m_state;
    auto steps = [link](StatePtr state) { return revokeSteps(state, link); };
    // guarded needs a value to return, so revokeSteps yields true and it is dropped here.
    auto run = guarded<bool>(s, true, steps);
    co_await run;
}

} // namespace vantorel
