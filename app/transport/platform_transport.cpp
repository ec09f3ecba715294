/*
 * Runs a request against one origin and reports each way it can fail as a TransportFailure with a
 * kind and a stage. send() checks the session, writes the headers by hand, lets transfer() do the
 * exchange and checks the session again before it judges the status; fetch() goes to transfer()
 * with no session at all. Coroutines that touch the transport after a wait first copy m_life into
 * their own frame, since that copy alone can tell them afterwards that the transport is gone.
 * close() reaches running exchanges through the closing() signal, which transfer() ties to each
 * one.
 */
#include "transport/platform_transport.h"

#include "config.h"
#include "core/clock.h"
#include "core/origin.h"
#include "transport/http_exchange.h"
#include "transport/single_shot_request.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace vantorel {

namespace {

using Kind = TransportFailure::Kind;
using Stage = TransportFailure::Stage;

// A relative reference such as "/login" is valid here and comes back unresolved. A missing, empty
// or malformed Location gives none.
std::optional<QUrl> parseLocation(const std::optional<QByteArray>& location)
{
    if (!location)
        return std::nullopt;
    const QUrl url(QString::fromUtf8(*location), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Called only for an exchange that failed, so `none` has no meaning of its own here. `other` also
// covers the abort that closing() triggers.
Kind kindOf(HttpExchange::Failure failure)
{
    switch (failure) {
    case HttpExchange::Failure::timedOut:
        return Kind::timedOut;
    case HttpExchange::Failure::socket:
        return Kind::noConnection;
    case HttpExchange::Failure::aborted:
        return Kind::cancelled;
    case HttpExchange::Failure::tooLarge:
        return Kind::tooLarge;
    case HttpExchange::Failure::none:
    case HttpExchange::Failure::other:
        break;
    }
    return Kind::couldNotConnect;
}

} // namespace

QNetworkRequest PlatformTransport::platformRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setSslConfiguration(VantorelConfig::sslConfiguration());
    // A followed redirect would hide the 3xx status and its Location from send(), which needs both
    // to recognise an expired session.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // No cookie jar: the Cookie header each request writes is the whole of what is sent.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

// m_network reads m_ownNetwork, so m_ownNetwork has to stay declared before it in the class:
// members are initialised in order of declaration.
PlatformTransport::PlatformTransport(QUrl origin, SessionReader sessionReader, Clock& clock,
                                     QNetworkAccessManager* network, QObject* parent)
    : QObject(parent)
    , m_origin(std::move(origin))
    , m_reader(std::move(sessionReader))
    , m_clock(&clock)
    , m_ownNetwork(network ? nullptr : std::make_unique<QNetworkAccessManager>())
    , m_network(network ? network : m_ownNetwork.get())
    , m_life(std::make_shared<Lifetime>())
{
    if (!m_reader)
        throw std::invalid_argument("A platform transport needs a session reader");
    if (m_ownNetwork)
        m_ownNetwork->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

PlatformTransport::~PlatformTransport()
{
    // Set before close(), so that whatever closing() sets off already sees it. The waits it ends
    // resume later from the event loop, when only their copy of the Lifetime is left to ask.
    m_life->destroyed = true;
    close();
}

// Static, and given the caller's own copy, so it can run once the object is gone. It does not look
// at `closed`: a closed transport that still exists passes.
void PlatformTransport::ensureAlive(const std::shared_ptr<Lifetime>& life, Stage stage)
{
    if (life->destroyed)
        throw TransportFailure(Kind::closed, stage);
}

void PlatformTransport::close()
{
    // After an explicit close() the destructor's call stops here, so closing() is emitted once.
    if (m_life->closed)
        return;
    m_life->closed = true;
    m_currentSession.reset();
    // Requests still waiting give up through the transport failure rules.
    emit closing();
}

bool PlatformTransport::isClosed() const
{
    return m_life->closed;
}

bool PlatformTransport::sameOrigin(const QUrl& url) const
{
    return web_origin::sameOrigin(url, m_origin) && url.userInfo().isEmpty();
}

std::optional<QUrl> PlatformTransport::locationOnOrigin(const std::optional<QByteArray>& location) const
{
    const std::optional<QUrl> parsed = parseLocation(location);
    if (!parsed)
        return std::nullopt;
    // "/login" takes the origin's scheme and host, while a reference that starts with "//" and
    // another host resolves to that host and is dropped by the check below.
    const QUrl resolved = m_origin.resolved(*parsed);
    if (!sameOrigin(resolved))
        return std::nullopt;
    return resolved;
}

bool PlatformTransport::isLoginRedirect(const std::optional<QByteArray>& location) const
{
    const std::optional<QUrl> target = locationOnOrigin(location);
    // path() leaves out the query, so "/login?next=/a" matches, as does "/login/x"; "/loginhelp"
    // does not.
    return target && (target->path() == u"/login" || target->path().startsWith(u"/login/"));
}

QCoro::Task<QString> PlatformTransport::readSession()
{
    const auto life = m_life;
    if (life->closed)
        throw TransportFailure(Kind::closed, Stage::session);
    auto read = m_reader();
    const std::optional<QString> value = co_await read;
    // Must come before m_currentSession is touched, as the reader's wait may have outlasted the
    // transport.
    ensureAlive(life, Stage::session);
    if (!value || value->isEmpty())
        throw TransportFailure(Kind::noSession, Stage::session);
    // The value is pasted into the Cookie header: a semicolon would begin a second cookie there,
    // and a line break would end the header.
    if (value->contains(u';') || value->contains(u'\r') || value->contains(u'\n'))
        throw TransportFailure(Kind::invalidSession, Stage::session);
    // Stored before the signal, so a slot that asks currentSession() gets the new value. The first
    // session read counts as a change too.
    if (m_currentSession != value) {
        m_currentSession = value;
        emit sessionChanged();
    }
    co_return *value;
}

// readSession() fails with stage session, so its failures are thrown again under the stage asked
// for: a session gone after the exchange reaches send()'s caller as noSession at recheck.
QCoro::Task<> PlatformTransport::verifySession(QString session, Stage stage)
{
    try {
        auto read = readSession();
        const QString current = co_await read;
        if (current != session)
            throw TransportFailure(Kind::sessionChanged, stage);
    } catch (const TransportFailure& failure) {
        if (failure.stage() == stage)
            throw;
        throw TransportFailure(failure.kind(), stage);
    }
}

// `context` and `options` are references held across waits, so the caller must keep both alive
// until the task ends; send() and fetch() do so by holding them in their own frames.
QCoro::Task<TransportReply> PlatformTransport::transfer(const RequestContext& context, const Request& options,
                                                        QNetworkRequest request)
{
    const auto life = m_life;
    HttpExchange::Failure failure = HttpExchange::Failure::none;
    TransportReply result;
    const qint64 maxBodyBytes = options.maxBodyBytes.value_or(defaultMaxBodyBytes);
    if (options.sendOnce && options.multipart)
        throw std::logic_error("A multipart upload does not go on a single-shot connection");
    if (options.sendOnce) {
        // Qt's HTTP stack sends a request again when its connection drops while it waits for
        // the reply; a command goes on a connection of its own that never does.
        Headers headers;
        for (const QByteArray& name : request.rawHeaderList())
            headers.append({name, request.rawHeader(name)});
        SingleShotRequest single(*m_clock, context.abortTrigger());
        single.setMaxBodyBytes(maxBodyBytes);
        // `single` is the connection's context object, so the connection goes with it and
        // closing() cannot reach a dead reference.
        QObject::connect(this, &PlatformTransport::closing, &single,
                         [&single] { single.abort(HttpExchange::Failure::other); });
        auto sent =
            single.send(options.method, request.url(), headers, options.body, VantorelConfig::sslConfiguration(),
                        options.headTimeout, options.bodyTimeout.value_or(options.headTimeout));
        const SingleShotRequest::Result reply = co_await sent;
        failure = reply.failure;
        result = TransportReply{reply.statusCode, reply.headers, reply.body};
    } else {
        if (!m_network)
            throw TransportFailure(Kind::couldNotConnect, Stage::exchange);
        QNetworkReply* reply = nullptr;
        // A multipart upload is a POST whatever `method` says, and `body` is then ignored. The
        // parts live as long as the caller's options.
        if (options.multipart)
            reply = m_network->post(request, options.multipart.get());
        else if (options.method == "GET")
            reply = m_network->get(request);
        else if (options.method == "POST")
            reply = m_network->post(request, options.body);
        else
            reply = m_network->sendCustomRequest(request, options.method, options.body);
        HttpExchange exchange(reply, *m_clock, context.abortTrigger(), options.headTimeout);
        exchange.setMaxBodyBytes(maxBodyBytes);
        if (!options.piecewise)
            exchange.setBodyWatch(options.bodyWatch.get());
        QObject::connect(this, &PlatformTransport::closing, &exchange,
                         [&exchange] { exchange.abort(HttpExchange::Failure::other); });
        // Measures what the head used up. With a headTimeout of 30000, no bodyTimeout and a head
        // after 12000 ms, the body gets 18000 ms; a late head leaves 0, not a negative time.
        const qint64 startedMs = m_clock->monotonicMs();
        auto head = exchange.waitForHead();
        bool ok = co_await head;
        // A transport destroyed during the wait has taken its clock with it.
        ensureAlive(life, Stage::exchange);
        QByteArray bounded;
        if (ok && options.piecewise) {
            auto body = readBoundedBody(exchange, options, bounded);
            ok = co_await body;
        } else if (ok) {
            // Without a time-out of its own the body has what the head left.
            const std::chrono::milliseconds bodyTimeout = options.bodyTimeout.value_or(std::chrono::milliseconds(
                std::max<qint64>(0, options.headTimeout.count() - (m_clock->monotonicMs() - startedMs))));
            auto body = exchange.readBody(bodyTimeout);
            ok = co_await body;
        }
        // `ok` outranks the exchange's own failure: readBoundedBody() aborts a reply whose body is
        // not wanted and still returns true. The reverse happens as well: a reply that finishes
        // without error but without a status has failure `none`, and counts as `other`.
        failure = ok                                            ? HttpExchange::Failure::none
            : exchange.failure() == HttpExchange::Failure::none ? HttpExchange::Failure::other
                                                                : exchange.failure();
        result = TransportReply{exchange.statusCode(), exchange.headers(),
                                options.piecewise ? std::move(bounded) : exchange.body()};
    }
    ensureAlive(life, Stage::exchange);
    if (failure == HttpExchange::Failure::tooLarge) {
        result.body.clear();
        // A status the request does not read decides by itself; its body was never wanted.
        if (readsBodyOf(options, result.statusCode, result.headers))
            throw TransportFailure(Kind::tooLarge, Stage::exchange, std::move(result));
        // The reply goes on as complete with an empty body: a 404 that declares 20 MiB against the
        // default 16 MiB still reaches send() as a 404.
        failure = HttpExchange::Failure::none;
    }
    if (failure != HttpExchange::Failure::none) {
        const Kind kind = kindOf(failure);
        if (kind == Kind::couldNotConnect && context.isCancelled())
            throw TransportFailure(Kind::cancelled, Stage::exchange);
        throw TransportFailure(kind, Stage::exchange);
    }
    // A cancellation may arrive after the whole reply did, and the reply is then dropped. The
    // platform may have carried out the request all the same.
    if (context.isCancelled())
        throw TransportFailure(Kind::cancelled, Stage::exchange);
    co_return result;
}

QCoro::Task<TransportReply> PlatformTransport::fetch(RequestContext context, Request options)
{
    if (m_life->closed)
        throw TransportFailure(Kind::closed, Stage::exchange);
    QNetworkRequest request = platformRequest(options.url);
    if (!options.accept.isEmpty())
        request.setRawHeader("Accept", options.accept);
    for (const auto& [name, value] : options.headers)
        request.setRawHeader(name, value);
    if (options.noStore)
        request.setRawHeader("Cache-Control", "no-store");
    auto transferred = transfer(context, options, std::move(request));
    co_return co_await transferred;
}

// `accepts` is asked here with an empty body and by send() with the real one, so it has to decide
// from the status and headers alone.
bool PlatformTransport::readsBodyOf(const Request& options, int status, const QHash<QByteArray, QByteArray>& headers)
{
    return (status >= 200 && status <= 299) || (options.accepts && options.accepts(TransportReply{status, headers, {}}));
}

QCoro::Task<bool> PlatformTransport::readBoundedBody(HttpExchange& exchange, const Request& options, QByteArray& body)
{
    if (!readsBodyOf(options, exchange.statusCode(), exchange.headers())) {
        // Only the status matters: the connection goes now instead of after a body nobody reads.
        exchange.abort(HttpExchange::Failure::other);
        co_return true;
    }
    // The exchange holds the body to its bound.
    const std::chrono::milliseconds gap = options.bodyTimeout.value_or(options.headTimeout);
    // The gap starts afresh for each piece: ten pieces 20 s apart pass a gap of 30 s, though they
    // take 200 s together. No piece means either the end or a failure, and only failure() tells
    // which.
    for (;;) {
        auto next = exchange.nextChunk(gap);
        const std::optional<QByteArray> chunk = co_await next;
        if (!chunk)
            co_return exchange.failure() == HttpExchange::Failure::none;
        body.append(*chunk);
    }
}

QCoro::Task<TransportReply> PlatformTransport::send(RequestContext context, Request options)
{
    const auto life = m_life;
    if (life->closed)
        throw TransportFailure(Kind::closed, Stage::session);
    QString session;
    if (options.session) {
        session = *options.session;
    } else {
        auto read = readSession();
        session = co_await read;
    }
    if (context.isCancelled())
        throw TransportFailure(Kind::cancelled, Stage::session);
    // A session from the caller has not been through readSession()'s checks. Having to equal the
    // value read there holds it to the same rules before it goes into the Cookie header.
    if (options.session) {
        auto check = verifySession(session);
        co_await check;
        if (context.isCancelled())
            throw TransportFailure(Kind::cancelled, Stage::session);
    }
    ensureAlive(life, Stage::session);
    // Catches a close() during the session wait. From here to the connect in transfer() control
    // does not return to the event loop, so a later close() finds the exchange connected.
    if (life->closed)
        throw TransportFailure(Kind::closed, Stage::session);

    QNetworkRequest request = platformRequest(options.url);
    request.setRawHeader("Accept", options.accept);
    QByteArray cookie = "sessionid=" + session.toUtf8();
    if (options.csrf)
        cookie += "; csrftoken=" + options.csrf->toUtf8();
    request.setRawHeader("Cookie", cookie);
    // setRawHeader() replaces a header of the same name, so an entry here overrides Accept or
    // Cookie above, while the headers written below override an entry here.
    for (const auto& [name, value] : options.headers)
        request.setRawHeader(name, value);
    if (options.csrf)
        request.setRawHeader("X-CSRFToken", options.csrf->toUtf8());
    // Leave contentType empty for a multipart upload: Qt adds its own, with the boundary, only
    // when none is set.
    if (!options.contentType.isEmpty())
        request.setRawHeader("Content-Type", options.contentType);
    if (options.sendOnce || options.noStore)
        request.setRawHeader("Cache-Control", "no-store");

    auto transferred = transfer(context, options, request);
    TransportReply result = co_await transferred;
    // Done before the status is judged, so a 401 that answers a replaced session is reported as
    // sessionChanged, not as sessionExpired.
    auto check = verifySession(session, Stage::recheck);
    co_await check;

    const int status = result.statusCode;
    const std::optional<QByteArray> location = result.header("location");
    if (status == 401 || (status >= 300 && status <= 399 && isLoginRedirect(location)))
        throw TransportFailure(Kind::sessionExpired, Stage::reply, std::move(result));
    if ((status >= 200 && status <= 299) || (options.accepts && options.accepts(result)))
        co_return result;
    // The reply travels with the failure. Its body is empty when the read was piecewise or the
    // body passed its bound.
    throw TransportFailure(Kind::status, Stage::reply, std::move(result));
}

} // namespace vantorel
