/*
 * Turns pre-start operations into HTTP requests and a live socket, and reports failures as
 * sentences a screen can show. A public call checks its arguments, builds a Call and usually goes
 * through requestFor(), which reads the person's headers before request() adds the handset's and
 * sends. Image loads take a parallel route through media(). Most replies become models through
 * parse(), while history calls hand back the Json as it came. Coroutines here can resume after the
 * client is gone, so they hold the shared closed flag and check it before they touch members
 * again.
 */
#include "prestart/api/online_prestart_api.h"

#include "config.h"
#include "core/clock.h"
#include "core/iso_date_time.h"
#include "core/pool_task.h"
#include "core/uuid.h"
#include "core/wire_json.h"
#include "prestart/api/handset_identity.h"
#include "transport/request_context.h"

#include <QCoro/QCoroFuture>

#include <QRegularExpression>

#include <exception>
#include <memory>

namespace vantorel {

namespace online_prestart_sentences {

const QString closed = QStringLiteral("Pre-start API is closed.");
const QString notEnrolled = QStringLiteral("This handset must be enrolled before starting an online pre-start.");
const QString webSession = QStringLiteral("Sign in again on this phone to carry on.");
const QString pinPassNeeded = QStringLiteral("Enter your PIN again to view this asset\u2019s pre-starts.");
const QString invalidOperator = QStringLiteral("A valid pre-start operator is required.");
const QString assetRequired = QStringLiteral("An asset is required.");
const QString uuidRequired = QStringLiteral("A pre-start UUID is required.");
const QString pinNotRecognised = QStringLiteral("That PIN was not recognised.");
const QString pinSignInUnavailable =
    QStringLiteral("The server needs the kiosk PIN sign-in update. Ask your administrator to update Vantorel.");
const QString unreachable = QStringLiteral("Could not reach the platform. Check your connection and try again.");
// Stands in for the unreachable sentence when the request was a write: the platform may have
// applied it, so the operator is told to look before repeating it.
const QString lost = QStringLiteral("The response was lost. Check this pre-start before trying again.");
const QString unreadable = QStringLiteral("The platform returned an unreadable pre-start response.");
const QString incomplete = QStringLiteral("The platform returned an incomplete pre-start response.");
const QString invalidImage = QStringLiteral("Invalid pre-start image.");
const QString imageUnreachable = QStringLiteral("Could not load the pre-start image. Check your connection and retry.");
const QString imageRefused = QStringLiteral("Could not load the pre-start image.");
const QString liveRefused = QStringLiteral("The platform refused the live pre-start status.");
const QString liveUnreachable = QStringLiteral("Could not connect to live pre-start status.");
const QString liveEnded = QStringLiteral("Live pre-start connection ended.");
const QString leaveUnidentified = QStringLiteral("The current pre-start must be identified before leaving it.");

} // namespace online_prestart_sentences

namespace online_prestart_request {

namespace words = online_prestart_sentences;

// The prefix request() puts before a Call's path. The paths given to media() already carry it.
const QString apiPath = QStringLiteral("/api/v1/prestart/online/");

// Given to the transport as its session reader, so the transport gets no web session from this
// client. Credentials travel in the headers that handsetHeaders() and the person header methods
// build.
QCoro::Task<std::optional<QString>> noSessionForHandsetCalls()
{
    co_return std::nullopt;
}

/// The model read from a reply; any failure of the reader is the incomplete-response sentence.
template <typename Model>
Model parse(const Json& object, bool mutation)
{
    try {
        return Model::fromJson(object);
    } catch (const std::exception&) {
        // After a write, a reply the model cannot read does not show that the write failed, so
        // `mutation` goes on into the exception.
        throw OnlinePrestartException(words::incomplete, std::nullopt, std::nullopt, mutation);
    }
}

// A missing member and one that does not read as text both give nothing, so callers need one
// fallback only.
std::optional<QString> replyText(const Json& object, std::string_view key)
{
    const Json* value = jsonMember(object, key);
    return value ? online_prestart_values::text(*value) : std::nullopt;
}

// A body that does not decode and one that decodes to an array or a bare value both give nothing.
// request() treats that as an error only under a 2xx status; a refusal can do without a readable
// body.
std::optional<Json> replyObject(const QByteArray& body)
{
    try {
        Json decoded = decodeWireJson(body);
        if (decoded.is_object())
            return decoded;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The whole string must be 4 to 12 ASCII digits: "0421" passes, while "123", "12 34" and the
// number 1234 do not. It has to stay text, since a number would lose the leading zero.
bool isPin(const Json& value)
{
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4,12}")));
    return value.is_string() && digits.match(jsonQString(value.get_ref<const std::string&>())).hasMatch();
}

// Printable ASCII without spaces, 1 to 4096 characters. assetHistoryHeaders() writes the value
// into a header as it is, so a line break or a control character must not get through.
bool isPinPass(const Json& value)
{
    static const QRegularExpression printable(QRegularExpression::anchoredPattern(QStringLiteral("[!-~]{1,4096}")));
    return value.is_string() && printable.match(jsonQString(value.get_ref<const std::string&>())).hasMatch();
}

// Tells the two modes apart but checks nothing else, so it is meant for an identity that
// checkOperator() has accepted.
bool isKioskOperator(const Json& identity)
{
    const Json* mode = jsonMember(identity, "mode");
    return mode && *mode == "pin";
}

/// The operator's id of a checked kiosk identity.
QString operatorId(const Json& identity)
{
    // Only valid after checkOperator(): at() throws when the member is absent, and the optional is
    // dereferenced without a look.
    return QString::number(*jsonInt64(identity.at("operator_id")));
}

// Takes JSON integers from 1 up. 7 passes; 0, -7, 7.0 and "7" give nothing, as does a null pointer
// from a missing member.
std::optional<qint64> positiveJsonInteger(const Json* value)
{
    if (!value || !value->is_number_integer())
        return std::nullopt;
    const std::optional<qint64> number = jsonInt64(*value);
    if (!number || *number < 1)
        return std::nullopt;
    return number;
}

/// "?name=value&…" with every character but the unreserved ones percent-encoded.
QByteArray encodedQuery(const QList<std::pair<QString, QString>>& items)
{
    QByteArray query;
    for (const auto& [name, value] : items) {
        // The first pair opens with "?" and later ones with "&", so limit=20 and cursor="a b" give
        // "?limit=20&cursor=a%20b". An empty list gives an empty string, and the URL then has no
        // "?" at all.
        query += query.isEmpty() ? "?" : "&";
        query += QUrl::toPercentEncoding(name) + "=" + QUrl::toPercentEncoding(value);
    }
    return query;
}

// Refuses 0 and negative ids before anything is sent.
void requireAsset(qint64 assetId)
{
    if (assetId < 1)
        throw OnlinePrestartException(words::assetRequired);
}

/// A UUID goes into a path only as a UUID: anything else could name another path.
void requireUuid(const QString& clientUuid)
{
    if (!isUuidText(clientUuid))
        throw OnlinePrestartException(words::uuidRequired);
}

// Drops parameters and case, so "Image/JPEG; q=1" becomes "image/jpeg". Without the header the
// result is empty, which media() refuses.
QString mediaType(const TransportReply& reply)
{
    const QByteArray value = reply.header("content-type").value_or(QByteArray());
    const qsizetype semicolon = value.indexOf(';');
    return QString::fromLatin1(semicolon < 0 ? value : value.left(semicolon)).trimmed().toLower();
}

} // namespace online_prestart_request

OnlinePrestartArgumentError::OnlinePrestartArgumentError(QString name, const QString& message)
    : std::invalid_argument(message.toStdString())
    , m_name(std::move(name))
{ }

namespace online_prestart_request {

// Reduces the address to scheme, host and port with the path "/", so an origin given with a path
// or query cannot leak them into request URLs. User info is refused rather than dropped, as are
// schemes other than http and https.
QUrl checkedOrigin(const QUrl& origin)
{
    const QString scheme = origin.scheme();
    if (!origin.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        || origin.host().isEmpty() || !origin.userInfo().isEmpty())
        throw OnlinePrestartArgumentError(QStringLiteral("origin"), QStringLiteral("Invalid platform origin"));
    QUrl root = origin.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    root.setPath(QStringLiteral("/"));
    return root;
}

} // namespace online_prestart_request

// The transport is built from m_origin, not from the argument, so m_origin must be initialised
// before it; an origin that checkedOrigin() refuses throws before any transport exists.
OnlinePrestartApi::OnlinePrestartApi(const QUrl& origin, HandsetIdentity& identity, WebSessionReader webSession,
                                     OnlinePrestartApiOptions options)
    : m_origin(online_prestart_request::checkedOrigin(origin))
    , m_identity(identity)
    , m_webSession(std::move(webSession))
    , m_options(options)
    , m_transport(std::make_unique<PlatformTransport>(m_origin, online_prestart_request::noSessionForHandsetCalls,
                                                      options.clock ? *options.clock : Clock::system(),
                                                      options.network))
{
    // An opener from the options wins. The default one shares the transport's clock, which is why
    // it is made here in the body, once the transport exists.
    if (!m_options.socketOpener) {
        OnlinePrestartSocket::Options socket;
        socket.openingLimit = m_options.socketOpenTimeout;
        m_options.socketOpener = nativeOnlinePrestartSocketOpener(VantorelConfig::sslConfiguration(),
                                                                  m_transport->clock(), socket);
    }
}

// The flag is shared with running coroutines and outlives the client through their copies, so they
// can still find out that it has gone.
OnlinePrestartApi::~OnlinePrestartApi()
{
    *m_closed = true;
}

// The flag is set before the transport closes, so a request that fails because of this finds it
// set and reports the closed sentence instead of a connection failure.
void OnlinePrestartApi::close()
{
    *m_closed = true;
    m_transport->close();
}

// Takes the caller's copy of the flag instead of reading m_closed, because a coroutine resumed
// after the client is destroyed may no longer read members.
void OnlinePrestartApi::ensureOpen(const std::shared_ptr<const bool>& closed)
{
    if (*closed)
        throw OnlinePrestartException(online_prestart_sentences::closed);
}

// Accepts exactly {"mode":"user"}, or mode "pin" with a positive operator_id. With `secrets` a
// kiosk identity may carry one more member, a PIN or a PIN session. Sizes are compared so that an
// unexpected member is refused instead of being passed on to the platform.
void OnlinePrestartApi::checkOperator(const Json& identity, bool secrets)
{
    using namespace online_prestart_request;
    const auto refuse = [] { throw OnlinePrestartException(words::invalidOperator); };
    if (!identity.is_object())
        refuse();
    const Json* mode = jsonMember(identity, "mode");
    if (mode && *mode == "user") {
        if (identity.size() != 1)
            refuse();
        return;
    }
    if (!mode || *mode != "pin" || !positiveJsonInteger(jsonMember(identity, "operator_id")))
        refuse();
    // A kiosk identity with no secret passes even when `secrets` is set; a call that cannot do
    // without one has to check that itself, as assetHistoryHeaders() does.
    if (identity.size() == 2)
        return;
    // Where `secrets` is false, a third member is refused, so a PIN does not slip into a call that
    // has no use for it.
    if (!secrets || identity.size() != 3)
        refuse();
    const Json* pin = jsonMember(identity, "pin");
    const Json* pass = jsonMember(identity, "pin_session");
    const bool pinOk = pin && isPin(*pin);
    const bool passOk = pass && pass->is_string() && !pass->get_ref<const std::string&>().empty();
    // With three members in all, only one of the two can be present, and it must hold up. The
    // session is merely non-empty text here; isPinPass() looks closer where it becomes a header.
    if (!pinOk && !passOk)
        refuse();
}

// Builds the headers that identify the handset and are sent with HTTP requests and the live socket
// alike. The flag is checked again after the token read, since m_origin is used below.
QCoro::Task<OnlinePrestartApi::Headers> OnlinePrestartApi::handsetHeaders()
{
    namespace words = online_prestart_sentences;
    const std::shared_ptr<const bool> closed = m_closed;
    ensureOpen(closed);
    std::optional<QString> token;
    try {
        auto read = m_identity.token();
        token = co_await read;
    } catch (const std::exception&) {
        // A credential that cannot be read cannot be sent either.
        token.reset();
    }
    ensureOpen(closed);
    // A line break in the token would end the header early and start another, so such a token
    // counts as no enrolment.
    if (!token || token->isEmpty() || token->contains(QLatin1Char('\r')) || token->contains(QLatin1Char('\n')))
        throw OnlinePrestartException(words::notEnrolled, std::nullopt, QStringLiteral("not_enrolled"));
    const QString origin =
        m_origin.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    co_return Headers{{"Authorization", "Handset " + token->toUtf8()}, {"Origin", origin.toUtf8()}};
}

// Reads the web session for a "user" identity and gives no headers for a kiosk operator, whose id
// travels in the query, the body or a header of its own.
QCoro::Task<OnlinePrestartApi::Headers> OnlinePrestartApi::personHeaders(Json identity)
{
    namespace words = online_prestart_sentences;
    const Json* mode = jsonMember(identity, "mode");
    if (!mode || *mode != "user")
        co_return Headers{};
    std::optional<QString> session;
    // The reader runs from this frame's own copy: the client may be gone before it answers.
    const WebSessionReader reader = m_webSession;
    if (reader) {
        try {
            auto read = reader();
            session = co_await read;
        } catch (const std::exception&) {
            session.reset();
        }
    }
    // Cookie octets only: the value is written into a header as it is.
    static const QRegularExpression cookieSafe(
        QRegularExpression::anchoredPattern(QStringLiteral("[\\x21\\x23-\\x2B\\x2D-\\x3A\\x3C-\\x5B\\x5D-\\x7E]+")));
    // A failed read, a missing session and one with a space, quote, comma, semicolon or backslash
    // all end in the same 401. That status is made here, before a request is sent, so callers
    // handle it like a refusal by the platform.
    if (!session || !cookieSafe.match(*session).hasMatch())
        throw OnlinePrestartException(words::webSession, 401, QStringLiteral("web_session"));
    co_return Headers{{"X-Prestart-Web-Session", session->toUtf8()}};
}

// Completed history belongs to a signed-in person, so the identity is fixed to "user" and a
// missing web session throws.
QCoro::Task<OnlinePrestartApi::Headers> OnlinePrestartApi::historyPersonHeaders()
{
    auto headers = personHeaders(Json{{"mode", "user"}});
    co_return co_await headers;
}

// Picks the proof for an asset's history: the web session for a user, the PIN session for a kiosk
// operator. A bare PIN is not enough here, although checkOperator() lets it through.
QCoro::Task<OnlinePrestartApi::Headers> OnlinePrestartApi::assetHistoryHeaders(Json identity)
{
    using namespace online_prestart_request;
    checkOperator(identity, true);
    if (!isKioskOperator(identity)) {
        auto headers = historyPersonHeaders();
        co_return co_await headers;
    }
    const Json* pass = jsonMember(identity, "pin_session");
    // {"mode":"pin","operator_id":7} and the same identity with a "pin" both end here, with the
    // code that asks for the PIN again.
    if (identity.size() != 3 || !pass || !isPinPass(*pass))
        throw OnlinePrestartException(words::pinPassNeeded, 401, QStringLiteral("pin_required"));
    co_return Headers{{"X-Prestart-Pin-Session", QByteArray::fromStdString(pass->get<std::string>())}};
}

// Runs `person` first and sends only when it succeeds, so a person without a session gets an
// exception and no request leaves the handset.
QCoro::Task<Json> OnlinePrestartApi::requestFor(Call call, std::function<QCoro::Task<Headers>()> person)
{
    const std::shared_ptr<const bool> closed = m_closed;
    auto reading = person();
    call.extraHeaders = co_await reading;
    // request() uses members, so the flag must be checked after the wait and before the call.
    ensureOpen(closed);
    auto sent = request(std::move(call));
    co_return co_await sent;
}

// Sends one JSON call and gives back the decoded object of a 2xx reply; any other outcome is
// thrown. After the send it works from locals alone, so the client may be destroyed while the
// reply is on its way.
QCoro::Task<Json> OnlinePrestartApi::request(Call call)
{
    using namespace online_prestart_request;
    const std::shared_ptr<const bool> closed = m_closed;
    auto fetchHeaders = handsetHeaders();
    Headers headers = co_await fetchHeaders;

    PlatformTransport::Request request;
    request.method = call.method;
    // The pieces are joined already encoded and parsed strictly, so a badly encoded path is
    // reported below instead of being quietly repaired into a different address.
    request.url = QUrl::fromEncoded(m_origin.toEncoded(QUrl::RemovePath) + apiPath.toUtf8() + call.path.toUtf8()
                                        + encodedQuery(call.query),
                                    QUrl::StrictMode);
    if (!request.url.isValid())
        throw std::logic_error("An online pre-start request's address is not valid.");
    request.accept = "application/json";
    for (const auto& header : std::as_const(call.extraHeaders)) {
        // An extra header replaces a handset header of the same name, whatever its case, so the
        // request never carries both.
        headers.removeIf([&header](const auto& held) { return held.first.compare(header.first, Qt::CaseInsensitive) == 0; });
        headers.append(header);
    }
    if (call.body) {
        headers.emplaceBack("Content-Type", "application/json");
        request.body = encodeJson(*call.body);
    }
    request.headers = std::move(headers);
    // A write goes once: a dropped connection must not send it again behind our back.
    request.sendOnce = call.mutation;
    request.headTimeout = m_options.headTimeout;
    request.bodyTimeout = m_options.bodyTimeout;
    request.maxBodyBytes = maxJsonReplyBytes;

    TransportReply reply;
    try {
        auto sent = m_transport->fetch(RequestContext{}, std::move(request));
        reply = co_await sent;
    } catch (const TransportFailure& failure) {
        // A reply over the size bound did arrive, so it counts as unreadable and not as a lost
        // connection.
        if (failure.kind() == TransportFailure::Kind::tooLarge)
            throw OnlinePrestartException(words::unreadable, std::nullopt, std::nullopt, call.mutation);
        // Both conditions are needed: only a closing that this client asked for is reported as
        // closed.
        if (failure.kind() == TransportFailure::Kind::closed && *closed)
            throw OnlinePrestartException(words::closed, std::nullopt, std::nullopt, call.mutation);
        // A write may have reached the platform before the connection failed, so it gets the lost
        // sentence where a read gets the unreachable one.
        throw OnlinePrestartException(call.mutation ? words::lost : words::unreachable, std::nullopt, std::nullopt,
                                      call.mutation, true);
    }

    // Large history replies are decoded off the UI thread.
    auto decoding = onPool<std::shared_ptr<std::optional<Json>>>(
        [body = std::move(reply.body)] { return std::make_shared<std::optional<Json>>(replyObject(body)); });
    const std::shared_ptr<std::optional<Json>> object = co_await decoding;

    const int status = reply.statusCode;
    if (status >= 200 && status <= 299) {
        // A 2xx status with no JSON object is a failure; after a write the exception also carries
        // that the write may stand.
        if (!*object)
            throw OnlinePrestartException(words::unreadable, std::nullopt, std::nullopt, call.mutation);
        co_return std::move(**object);
    }
    const Json& refusal = *object ? **object : Json();
    // The platform's own sentence is preferred. Without one the operator sees, for status 502,
    // "Pre-start request failed (HTTP 502)."
    const QString detail = replyText(refusal, "detail").value_or(
        QStringLiteral("Pre-start request failed (HTTP ") + QString::number(status) + QStringLiteral(")."));
    // A refusal below 500 means the platform did not apply the write.
    throw OnlinePrestartException(detail, status, replyText(refusal, "code"), call.mutation && status >= 500);
}

// Loads an image from a path that the caller must have matched against its own pattern, since the
// handset credential and the person's headers are sent to whatever path it is given.
QCoro::Task<QByteArray> OnlinePrestartApi::media(QString path, Headers personHeaders,
                                                 QList<std::pair<QString, QString>> query)
{
    using namespace online_prestart_request;
    const std::shared_ptr<const bool> closed = m_closed;
    auto fetchHeaders = handsetHeaders();
    Headers headers = co_await fetchHeaders;
    headers.append(personHeaders);

    PlatformTransport::Request request;
    request.url = QUrl::fromEncoded(m_origin.toEncoded(QUrl::RemovePath) + path.toUtf8() + encodedQuery(query),
                                    QUrl::StrictMode);
    request.accept = "image/*, application/octet-stream, application/json";
    request.headers = std::move(headers);
    request.headTimeout = m_options.headTimeout;
    request.bodyTimeout = m_options.bodyTimeout;
    // A declared length above the bound is refused before the body, and a body that grows past
    // it stops there.
    request.maxBodyBytes = maxImageBytes;

    TransportReply reply;
    try {
        auto sent = m_transport->fetch(RequestContext{}, std::move(request));
        reply = co_await sent;
    } catch (const TransportFailure& failure) {
        // Unlike in request(), an oversized body counts as a refusal and keeps the status that the
        // failure recorded.
        if (failure.kind() == TransportFailure::Kind::tooLarge)
            throw OnlinePrestartException(words::imageRefused, failure.statusCode());
        if (failure.kind() == TransportFailure::Kind::closed && *closed)
            throw OnlinePrestartException(words::closed);
        throw OnlinePrestartException(words::imageUnreachable, std::nullopt, std::nullopt, false, true);
    }
    const QString type = mediaType(reply);
    // Only a plain 200 with an image or octet-stream type counts. A 204, or a JSON body sent with
    // 200, would otherwise be handed to the screen as image bytes.
    if (reply.statusCode != 200
        || !(type.startsWith(QLatin1String("image/")) || type == QLatin1String("application/octet-stream")))
        throw OnlinePrestartException(words::imageRefused, reply.statusCode);
    co_return std::move(reply.body);
}

// Opens the live socket for an asset. All headers are gathered before the opener runs, and the
// socket is given to the caller, who owns it from then on.
QCoro::Task<std::unique_ptr<OnlinePrestartSocket>> OnlinePrestartApi::connect(qint64 assetId, Json identity)
{
    using namespace online_prestart_request;
    requireAsset(assetId);
    checkOperator(identity);
    const std::shared_ptr<const bool> closed = m_closed;
    auto person = personHeaders(identity);
    const Headers personal = co_await person;
    ensureOpen(closed);
    auto handset = handsetHeaders();
    Headers headers = co_await handset;
    headers.append(personal);
    // personHeaders() gives nothing for a kiosk operator, so the operator's id goes along in this
    // header.
    if (isKioskOperator(identity))
        headers.emplaceBack("X-Prestart-Operator", operatorId(identity).toUtf8());
    QUrl url = m_origin;
    // The socket follows the security of the origin: https leads to wss and http to ws, with host
    // and port unchanged.
    url.setScheme(m_origin.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setPath(QStringLiteral("/ws/prestart/online/asset/%1/").arg(assetId));

    std::unique_ptr<OnlinePrestartSocket> socket;
    // Opened through this frame's own copy of the opener: the client may be gone before it opens.
    const OnlinePrestartSocketOpener opener = m_options.socketOpener;
    try {
        auto opening = opener(url, std::move(headers));
        socket = co_await opening;
    } catch (const OnlinePrestartSocketOpenError& failure) {
        // A refusal is an answer from the platform and keeps its status; other failures to open
        // are reported as a connection that could not be made.
        if (failure.kind() == OnlinePrestartSocketOpenError::Kind::refused)
            throw OnlinePrestartException(words::liveRefused, failure.status());
        throw OnlinePrestartException(words::liveUnreachable, std::nullopt, std::nullopt, false, true);
    } catch (const std::exception&) {
        throw OnlinePrestartException(words::liveUnreachable, std::nullopt, std::nullopt, false, true);
    }
    // An opener may also finish without a socket; the caller is promised one or an exception.
    if (!socket)
        throw OnlinePrestartException(words::liveUnreachable, std::nullopt, std::nullopt, false, true);
    if (*closed) {
        // Sockets handed out belong to their callers; one still opening at close never is.
        socket->close();
        throw OnlinePrestartException(words::liveEnded);
    }
    co_return socket;
}

// The operator's id goes into the query for a kiosk, while a user is known by the web session
// header alone.
QCoro::Task<OnlinePrestartCurrentSessionSnapshot> OnlinePrestartApi::currentSession(Json identity)
{
    using namespace online_prestart_request;
    checkOperator(identity);
    Call call;
    call.path = QStringLiteral("current-session/");
    if (isKioskOperator(identity))
        call.query.append({QStringLiteral("operator_id"), operatorId(identity)});
    // The lambda refers to `identity` in this coroutine's frame, which stays alive because the
    // coroutine waits for the request below.
    auto sent = requestFor(std::move(call), [&] { return personHeaders(identity); });
    const Json reply = co_await sent;
    co_return parse<OnlinePrestartCurrentSessionSnapshot>(reply, false);
}

// Sent as a POST but not marked as a mutation, so a dropped connection gives the unreachable
// sentence and not the lost one. The identity may carry a PIN or PIN session, which goes in the
// body.
QCoro::Task<OnlinePrestartPreparation> OnlinePrestartApi::prepare(qint64 assetId, Json identity, bool takingOver,
                                                                  std::optional<qint64> templateId)
{
    using namespace online_prestart_request;
    requireAsset(assetId);
    checkOperator(identity, true);
    Call call;
    call.method = "POST";
    call.path = QStringLiteral("assets/%1/prepare/").arg(assetId);
    Json body{{"identity", identity}, {"taking_over", takingOver}};
    if (templateId)
        body["template_id"] = *templateId;
    call.body = std::move(body);
    auto sent = requestFor(std::move(call), [&] { return personHeaders(identity); });
    const Json reply = co_await sent;
    co_return parse<OnlinePrestartPreparation>(reply, false);
}

// Goes straight to request(), so no web session is read or sent: the handset credential is enough
// to look up a submission, even once the person's session has ended.
QCoro::Task<OnlinePrestartSubmission> OnlinePrestartApi::lookup(QString clientUuid, Json identity)
{
    using namespace online_prestart_request;
    checkOperator(identity);
    Call call;
    call.path = submissionPath(clientUuid, "");
    if (isKioskOperator(identity))
        call.query.append({QStringLiteral("operator_id"), operatorId(identity)});
    auto sent = request(std::move(call));
    const Json reply = co_await sent;
    co_return parse<OnlinePrestartSubmission>(reply, false);
}

// Trades a PIN for a kiosk sign-in with the handset credential alone, as no operator is known yet.
QCoro::Task<KioskPinAuthentication> OnlinePrestartApi::authenticateKioskPin(qint64 assetId, QString pin)
{
    using namespace online_prestart_request;
    requireAsset(assetId);
    // A PIN of the wrong shape is turned away here with the code for an unrecognised PIN, which
    // saves a request that could not succeed.
    if (!isPin(jsonText(pin)))
        throw OnlinePrestartException(words::pinNotRecognised, std::nullopt, QStringLiteral("pin_not_recognised"));
    Call call;
    call.method = "POST";
    call.path = QStringLiteral("assets/%1/pin-signin/").arg(assetId);
    call.body = Json{{"pin", pin.toStdString()}};
    Json reply;
    try {
        auto sent = request(std::move(call));
        reply = co_await sent;
    } catch (const OnlinePrestartException& failure) {
        // These two statuses are taken to mean that the platform does not offer the sign-in, so
        // the sentence points to the administrator; other refusals pass through unchanged.
        if (failure.status() == 404 || failure.status() == 405)
            throw OnlinePrestartException(words::pinSignInUnavailable, failure.status(),
                                          QStringLiteral("pin_signin_unavailable"));
        throw;
    }
    co_return parse<KioskPinAuthentication>(reply, false);
}

// Asks for one page of history. Bounds and cursor that are not given are left out of the query
// instead of being sent empty, and times go out as UTC text whatever zone the caller used.
QCoro::Task<Json> OnlinePrestartApi::completedHistory(std::optional<QDateTime> start, std::optional<QDateTime> end,
                                                      std::optional<QString> cursor, int limit)
{
    Call call;
    call.path = QStringLiteral("history/");
    if (start)
        call.query.append({QStringLiteral("start"), isoUtcText(*start)});
    if (end)
        call.query.append({QStringLiteral("end"), isoUtcText(*end)});
    if (cursor)
        call.query.append({QStringLiteral("cursor"), *cursor});
    call.query.append({QStringLiteral("limit"), QString::number(limit)});
    auto sent = requestFor(std::move(call), [&] { return historyPersonHeaders(); });
    co_return co_await sent;
}

QCoro::Task<Json> OnlinePrestartApi::completedHistoryDetail(qint64 historyId)
{
    Call call;
    call.path = QStringLiteral("history/%1/").arg(historyId);
    auto sent = requestFor(std::move(call), [&] { return historyPersonHeaders(); });
    co_return co_await sent;
}

QCoro::Task<QByteArray> OnlinePrestartApi::completedHistoryMedia(QString path)
{
    namespace words = online_prestart_sentences;
    static const QRegularExpression allowed(QRegularExpression::anchoredPattern(
        QStringLiteral("/api/v1/prestart/online/history/[1-9][0-9]{0,9}/(?:photos/[1-9][0-9]{0,9}|signature)/")));
    // The path must match from end to end, since a session goes with the request. One ending in
    // "history/12/photos/3/" passes; "history/012/signature/", a full URL or an added query does
    // not.
    if (!allowed.match(path).hasMatch())
        throw OnlinePrestartException(words::invalidImage);
    const std::shared_ptr<const bool> closed = m_closed;
    auto person = historyPersonHeaders();
    Headers headers = co_await person;
    ensureOpen(closed);
    auto loaded = media(std::move(path), std::move(headers), {});
    co_return co_await loaded;
}

// Unlike completedHistory(), this also serves kiosk operators, who need a PIN session in the
// identity as well as their id in the query.
QCoro::Task<Json> OnlinePrestartApi::assetHistory(qint64 assetId, Json identity, std::optional<QString> cursor,
                                                  int limit)
{
    using namespace online_prestart_request;
    requireAsset(assetId);
    checkOperator(identity, true);
    Call call;
    call.path = QStringLiteral("assets/%1/history/").arg(assetId);
    call.query.append({QStringLiteral("limit"), QString::number(limit)});
    if (cursor)
        call.query.append({QStringLiteral("cursor"), *cursor});
    if (isKioskOperator(identity))
        call.query.append({QStringLiteral("operator_id"), operatorId(identity)});
    auto sent = requestFor(std::move(call), [&] { return assetHistoryHeaders(identity); });
    co_return co_await sent;
}

QCoro::Task<Json> OnlinePrestartApi::assetHistoryDetail(qint64 assetId, qint64 historyId, Json identity)
{
    using namespace online_prestart_request;
    requireAsset(assetId);
    requireAsset(historyId);
    checkOperator(identity, true);
    Call call;
    call.path = QStringLiteral("assets/%1/history/%2/").arg(assetId).arg(historyId);
    if (isKioskOperator(identity))
        call.query.append({QStringLiteral("operator_id"), operatorId(identity)});
    auto sent = requestFor(std::move(call), [&] { return assetHistoryHeaders(identity); });
    co_return co_await sent;
}

QCoro::Task<QByteArray> OnlinePrestartApi::assetHistoryMedia(qint64 assetId, QString path, Json identity)
{
    using namespace online_prestart_request;
    requireAsset(assetId);
    // The asset's id is part of the pattern, so it is built anew per call: with asset 5, an image
    // path of asset 6 is refused even if it is otherwise well formed.
    const QRegularExpression allowed(QRegularExpression::anchoredPattern(
        QStringLiteral("/api/v1/prestart/online/assets/%1/history/[1-9][0-9]{0,9}/(?:photos/[1-9][0-9]{0,9}|signature)/")
            .arg(assetId)));
    if (!allowed.match(path).hasMatch())
        throw OnlinePrestartException(words::invalidImage);
    checkOperator(identity, true);
    QList<std::pair<QString, QString>> query;
    if (isKioskOperator(identity))
        query.append({QStringLiteral("operator_id"), operatorId(identity)});
    const std::shared_ptr<const bool> closed = m_closed;
    auto person = assetHistoryHeaders(identity);
    Headers headers = co_await person;
    // Reading the session may take a while, and media() uses members, so the flag is checked in
    // between.
    ensureOpen(closed);
    auto loaded = media(std::move(path), std::move(headers), std::move(query));
    co_return co_await loaded;
}

// Sends a completed pre-start as a write. The payload is checked before the request is built, so a
// missing operator, asset or UUID costs no request and leaves no doubt about what was stored.
QCoro::Task<OnlinePrestartSubmission> OnlinePrestartApi::submit(Json payload)
{
    using namespace online_prestart_request;
    if (!payload.is_object())
        throw OnlinePrestartException(words::invalidOperator);
    const Json* identity = jsonMember(payload, "identity");
    if (!identity || !identity->is_object())
        throw OnlinePrestartException(words::invalidOperator);
    // Called without `secrets`, so a payload whose identity holds a PIN or PIN session is refused.
    checkOperator(*identity);
    if (!positiveJsonInteger(jsonMember(payload, "asset_id")))
        throw OnlinePrestartException(words::assetRequired);
    const Json* clientUuid = jsonMember(payload, "client_uuid");
    if (!clientUuid || !clientUuid->is_string() || clientUuid->get_ref<const std::string&>().empty())
        throw OnlinePrestartException(words::uuidRequired);
    Call call;
    call.method = "POST";
    call.path = QStringLiteral("submissions/");
    call.mutation = true;
    // `identity` points into the payload, which is moved into the call below, so the header lambda
    // needs its own copy.
    const Json person = *identity;
    // Overwrites whatever the caller put there: a submission through this client is an online one.
    payload["submitted_offline"] = false;
    call.body = std::move(payload);
    auto sent = requestFor(std::move(call), [&] { return personHeaders(person); });
    const Json reply = co_await sent;
    co_return parse<OnlinePrestartSubmission>(reply, true);
}

namespace online_prestart_request {

// Wraps the state in a local model so that parse() can turn a failed read into the
// incomplete-response sentence, marked as a write because the command has been sent by then.
OnlinePrestartState stateOf(const Json& reply)
{
    struct StateReply
    {
        OnlinePrestartState state;
        static StateReply fromJson(const Json& value)
        {
            return {OnlinePrestartState::fromJson(online_prestart_values::object(value).value("state", Json()))};
        }
    };
    return parse<StateReply>(reply, true).state;
}

} // namespace online_prestart_request

// Sets method and mutation itself, so a caller fills in only path and body and cannot send a
// command as a repeatable read.
QCoro::Task<OnlinePrestartState> OnlinePrestartApi::stateCommand(Call call, Json identity)
{
    call.method = "POST";
    call.mutation = true;
    auto sent = requestFor(std::move(call), [&] { return personHeaders(identity); });
    const Json reply = co_await sent;
    co_return online_prestart_request::stateOf(reply);
}

// An empty `command` gives "submissions/<uuid>/", the submission itself; "signout/" gives
// "submissions/<uuid>/signout/". A command must bring its own closing slash.
QString OnlinePrestartApi::submissionPath(const QString& clientUuid, const char* command)
{
    online_prestart_request::requireUuid(clientUuid);
    return QStringLiteral("submissions/") + QString::fromLatin1(QUrl::toPercentEncoding(clientUuid))
        + QLatin1Char('/') + QLatin1String(command);
}

QCoro::Task<OnlinePrestartState> OnlinePrestartApi::signOut(QString clientUuid, Json identity)
{
    checkOperator(identity, true);
    Call call;
    call.path = submissionPath(clientUuid, "signout/");
    // The body takes its copy of the identity before the next statement moves the original away.
    call.body = Json{{"identity", identity}};
    auto sent = stateCommand(std::move(call), std::move(identity));
    co_return co_await sent;
}

// Signs out by asset instead of by submission UUID, and can also abandon the pre-start that is
// open there.
QCoro::Task<OnlinePrestartState> OnlinePrestartApi::signOutAsset(qint64 assetId, bool abandon,
                                                                 std::optional<qint64> expectedHistoryId,
                                                                 Json identity)
{
    using namespace online_prestart_request;
    requireAsset(assetId);
    checkOperator(identity, true);
    // Abandoning must name the pre-start it means, so that the command cannot hit another one that
    // has since taken its place.
    if (abandon && (!expectedHistoryId || *expectedHistoryId < 1))
        throw OnlinePrestartException(words::leaveUnidentified);
    Call call;
    call.path = QStringLiteral("assets/%1/signout/").arg(assetId);
    Json body{{"identity", identity}};
    // An ordinary sign-out may carry the id too; it is then sent along, but not required.
    if (expectedHistoryId)
        body["expected_history_id"] = *expectedHistoryId;
    if (abandon)
        body["abandon"] = true;
    call.body = std::move(body);
    auto sent = stateCommand(std::move(call), std::move(identity));
    co_return co_await sent;
}

QCoro::Task<OnlinePrestartState> OnlinePrestartApi::resendStart(QString clientUuid, Json identity)
{
    checkOperator(identity, true);
    Call call;
    call.path = submissionPath(clientUuid, "resend-start/");
    call.body = Json{{"identity", identity}};
    auto sent = stateCommand(std::move(call), std::move(identity));
    co_return co_await sent;
}

// Decides from the latest state whether the wait after a sign-out command has ended. The order of
// the tests matters: permission to abandon wins over everything, and without permission to sign
// out neither a failed command nor elapsed time counts.
bool signOutWaitOver(const OnlinePrestartState& state, std::optional<QDateTime> sentAt, const QDateTime& now)
{
    if (state.canAbandon)
        return true;
    if (!state.canSignOut)
        return false;
    if (state.signedOut && state.status == QLatin1String("COMMAND_FAILED"))
        return true;
    // The wait lasts 30 seconds from the send: sent at 10:00:00, it is still on at 10:00:29 and
    // over at 10:00:30.
    if (sentAt)
        return !(now < sentAt->addSecs(30));
    // With no send time there is nothing to wait for.
    return true;
}

// Gives a function that tells the time passed since this call. It reads the monotonic clock, so a
// change of the handset's wall clock does not shift the result.
ElapsedSource elapsedSource(const Clock* clock)
{
    const Clock& source = clock ? *clock : Clock::system();
    const qint64 startedMs = source.monotonicMs();
    // The clock is held by reference, so one passed in must outlive the returned function.
    return [&source, startedMs] { return std::chrono::milliseconds(source.monotonicMs() - startedMs); };
}

} // namespace vantorel
