/*
 * Runs the simulated platform as an HTTPS server on the loopback address. SimHttpServer turns each
 * request into a SimRequest and hands it to handleHttp(), which counts it, passes upgrades to the
 * stream hub, applies a fault set for the path, and otherwise has respond() check the request and
 * run the route's handler. writeResponse() and streamBody() put the reply on the socket, delayed
 * ones by way of writeLater(). Beside that, a timer moves the fleet and broadcasts each tick to
 * the streams. The constructor sets everything up; start() then opens the port.
 */
#include "sim/platform_simulator.h"

#include "sim/online_prestart_data_sets.h"
#include "sim/request_context.h"
#include "sim/routes.h"
#include "sim/streams.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace vantorel::sim {

namespace {

/// The reply's bytes on the wire, a streamed body's as well: a fault that cuts a reply short
/// cuts its body, not its head.
QByteArray wholeReply(const SimResponse& response)
{
    QByteArray out = response.serialize();
    if (response.streamed && response.streamed->bytes)
        out += response.streamed->bytes(0, response.streamed->sent);
    return out;
}

QByteArray methodName(QHttpServerRequest::Method m)
{
    using M = QHttpServerRequest::Method;
    switch (m) {
    case M::Get:
        return "GET";
    case M::Put:
        return "PUT";
    case M::Delete:
        return "DELETE";
    case M::Post:
        return "POST";
    case M::Head:
        return "HEAD";
    case M::Options:
        return "OPTIONS";
    case M::Patch:
        return "PATCH";
    case M::Connect:
        return "CONNECT";
    case M::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

} // namespace

/// The HTTP server under the simulator: hands every request, upgrades included, to it.
class SimHttpServer final : public QAbstractHttpServer
{
public:
    explicit SimHttpServer(PlatformSimulator& sim)
        : m_sim(sim)
    { }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        SimRequest r;
        r.method = methodName(request.method());
        // Decoded, except that an encoded "/" stays "%2F": it belongs to its segment, as a
        // sticker code with a slash does, and must not split the path.
        const QByteArray encodedPath = request.url().path(QUrl::FullyEncoded).toLatin1();
        // Doubling the escape makes one round of decoding give it back: "/a%2fb%20c" becomes
        // "/a%252Fb%20c" and then "/a%2Fb c".
        r.path = QString::fromUtf8(
            QByteArray::fromPercentEncoding(QByteArray(encodedPath).replace("%2F", "%252F").replace("%2f", "%252F")));
        r.query = QUrlQuery(request.url().query(QUrl::FullyEncoded));
        for (const auto& [name, value] : request.headers()) {
            // Names are stored in lower case, so look-ups must use lower case too. A repeated
            // header is joined into one value; cookies need "; " between them, because they are
            // parsed below as a single Cookie header.
            const QByteArray key = name.toLower();
            if (r.headers.contains(key))
                r.headers[key] += (key == "cookie" ? "; " : ", ") + value;
            else
                r.headers.insert(key, value);
        }
        r.cookies = SimRequest::parseCookieHeader(r.headers.value("cookie"));
        r.body = request.body();
        r.upgrade = r.headers.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
        return m_sim.handleHttp(std::move(r), socket);
    }

    void missingHandler(const QHttpServerRequest&, QTcpSocket* socket) override
    {
        // Only refused upgrades come here: every other request is answered by handleRequest.
        SimResponse refusal = m_sim.takeRefusal();
        refusal.header("Connection", "close");
        socket->write(refusal.serialize());
        socket->flush();
    }

private:
    PlatformSimulator& m_sim;
};

namespace {

QByteArray resource(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing simulator resource " + path.toStdString());
    return f.readAll();
}

// Decides the form of a 404 where no route matched and so no route kind can tell:
// "/native-hub/nothing" gets JSON, "/nothing/" an HTML page.
bool isApiPath(const QString& path)
{
    return path.startsWith(QLatin1String("/map-view/")) || path.startsWith(QLatin1String("/api/"))
        || path.startsWith(QLatin1String("/ajax/")) || path.startsWith(QLatin1String("/native-"));
}

bool isSafeMethod(const QByteArray& m)
{
    return m == "GET" || m == "HEAD" || m == "OPTIONS" || m == "TRACE";
}

} // namespace

// A clock passed in is not owned and is used as long as the simulator lives, so it must outlive
// it. Without one, the simulator's own system clock serves.
PlatformSimulator::PlatformSimulator(const SimOptions& options, const SimClock* clock, QObject* parent)
    : QObject(parent)
    , m_options(options)
    , m_clock(clock ? clock : &m_systemClock)
    , m_tls(TlsIdentity::generate())
    , m_accounts(AccountDirectory::fromJson(resource(QStringLiteral(":/sim/data/accounts.json"))))
    , m_sessions(*m_clock)
    , m_fleet(Fleet::generate(resource(QStringLiteral(":/sim/data/fleet.json")), options.assets, options.seed,
                              m_clock->nowMs()))
    , m_assetJson(m_fleet, &m_assetControl)
    , m_assetControl(m_fleet)
    , m_assistantDelayMs(options.assistantDelayMs)
{
    if (options.tickMs <= 0)
        throw std::invalid_argument("the stream interval must be positive");
    m_motion = std::make_unique<FleetMotion>(m_fleet, *m_clock, options.tickMs, options.seed);
    // The board holds the live statuses, so it comes before the seeding, whose pre-starts still in
    // use show in their assets' live status.
    m_onlinePrestartBoard = std::make_unique<OnlinePrestartBoard>(*m_clock);
    if (options.livePrestarts) {
        m_onlinePrestartBoard->movesOnByItself = true;
        seedLivePrestartHistory(*this);
    }
    // handleHttp() and runTick() use the hub without testing it, so it must exist before start()
    // lets requests in or the timer runs.
    m_streams = std::make_unique<StreamHub>(*this);
    addAuthRoutes(m_router);
    addPageRoutes(m_router);
    addNavigationRoutes(m_router);
    addMapRoutes(m_router);
    addImmobilisationRoutes(m_router);
    addStreamRoutes(m_router);
    addHistoryRoutes(m_router);
    addActivityRoutes(m_router);
    addStatsRoutes(m_router);
    addMediaRoutes(m_router);
    addWebPageRoutes(m_router);
    addWatchlistRoutes(m_router);
    addNativeHubRoutes(m_router);
    addAssetControlRoutes(m_router);
    addAssetControlFeedRoutes(m_router);
    addTileRoutes(m_router);
    addAiChatRoutes(m_router);
    addMapScriptRoutes(m_router);
    addGaugeRoutes(m_router);
    addMapToolRoutes(m_router);
    addShareLinkRoutes(m_router);
    addTrackerDetailRoutes(m_router);
    addMapSearchRoutes(m_router);
    addPrestartRoutes(m_router);
    addPrestartOnlineRoutes(m_router);
    addPrestartFileRoutes(m_router);
    addKioskRoutes(m_router);
    m_tickTimer.setInterval(options.tickMs);
    connect(&m_tickTimer, &QTimer::timeout, this, &PlatformSimulator::runTick);
}

// The ticks stop first, because runTick() uses the hub without testing it. The hub then goes
// before the server, from which it took its connections.
PlatformSimulator::~PlatformSimulator()
{
    m_tickTimer.stop();
    m_streams.reset();
    m_server.reset();
}

void PlatformSimulator::start()
{
    m_server = std::make_unique<SimHttpServer>(*this);
    m_server->sslSetup(m_tls.certificate(), m_tls.privateKey());
    connect(m_server.get(), &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (m_server->hasPendingWebSocketConnections())
            m_streams->accept(m_server->nextPendingWebSocketConnection());
    });
    // With port 0 the system picks a free one. m_port then holds the real number, which origin()
    // and the Host check in respond() need; a result of 0 means that listening failed.
    m_port = m_server->listen(QHostAddress::LocalHost, m_options.port);
    if (m_port == 0)
        throw std::runtime_error("could not listen on 127.0.0.1:" + std::to_string(m_options.port));
    if (!m_options.streamPaused)
        m_tickTimer.start();
}

QString PlatformSimulator::origin() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

bool PlatformSimulator::expireSession(const QString& sessionId)
{
    const bool live = m_sessions.end(sessionId);
    m_streams->closeSession(sessionId);
    return live;
}

bool PlatformSimulator::deleteAccount(int websiteUserId)
{
    Account* a = m_accounts.byId(websiteUserId);
    if (!a || a->deleted)
        return false;
    // Taken before markDeleted() touches the sessions, as their ids are needed afterwards to close
    // the streams. The account stays in the directory with its flag set, which is why a second
    // call returns false.
    const QList<PlatformSession> sessions = m_sessions.sessionsOf(websiteUserId);
    a->deleted = true;
    m_sessions.markDeleted(websiteUserId);
    for (const PlatformSession& s : sessions)
        m_streams->closeSession(s.id);
    return true;
}

void PlatformSimulator::pauseStream()
{
    m_tickTimer.stop();
}

void PlatformSimulator::resumeStream()
{
    // Starting a running timer would begin its interval anew and put off the next tick.
    if (!m_tickTimer.isActive())
        m_tickTimer.start();
}

// The ticks run at once, one after another, whether the timer is running or paused; a count of 0
// or less does nothing.
void PlatformSimulator::stepStream(int ticks)
{
    for (int i = 0; i < ticks; ++i)
        runTick();
}

void PlatformSimulator::runTick()
{
    m_streams->broadcast(m_motion->tick());
}

std::optional<SimRequest> PlatformSimulator::lastRequest(const QString& path) const
{
    // The key is the decoded path without its query. handleHttp() stores a request before routing
    // it, so one that got a 404 or a refused upgrade is found as well.
    const auto it = m_lastRequests.constFind(path);
    if (it == m_lastRequests.cend())
        return std::nullopt;
    return *it;
}

// Hands out the refusal that handleHttp() stored and puts a plain 404 in its place, so that an old
// refusal is not sent again for a later request.
SimResponse PlatformSimulator::takeRefusal()
{
    SimResponse r = m_refusal;
    m_refusal = SimResponse::htmlError(404, QStringLiteral("Not found"), QStringLiteral("No such page."));
    return r;
}

// Returns false only for a refused upgrade, which missingHandler() then answers; everything else
// is dealt with here, at once or on a timer.
bool PlatformSimulator::handleHttp(SimRequest request, QTcpSocket* socket)
{
    // Counted on arrival, while m_answeredCounts rises when a reply is due on the socket, so the
    // gap between them shows requests still waiting. Drop, Stall, Raw, Trickle and Endless bypass
    // writeResponse() and leave that gap for good.
    ++m_requestCounts[request.path];
    m_lastRequests.insert(request.path, request);
    if (request.upgrade) {
        // Upgrades skip the router and the faults. A refusal is parked in m_refusal because
        // missingHandler() is given only the request and the socket.
        if (auto refusal = m_streams->checkUpgrade(request)) {
            m_refusal = *refusal;
            return false;
        }
        return true;
    }
    QStringList captures;
    const Route* route = m_router.match(request.path, &captures);
    if (route) {
        if (const auto fault = m_faults.take(request.path)) {
            switch (fault->kind) {
            case FaultRule::Kind::Fail: {
                // The route's handler does not run, so its effects do not happen either. The error
                // takes the form that the route's kind calls for.
                SimResponse r = route->kind == RouteKind::Json
                    ? SimResponse::json({{"error", "Simulated failure."}}, fault->status)
                    : SimResponse::htmlError(fault->status, QStringLiteral("Error"),
                                             QStringLiteral("Simulated failure."));
                writeResponse(socket, r, request);
                return true;
            }
            case FaultRule::Kind::Drop: {
                // The handler runs in full, with its effects; only the reply is cut.
                const QByteArray bytes = wholeReply(respond(route, captures, request));
                // A negative dropAfterBytes means half of the reply, but at least one byte: of
                // 1001 bytes, 500 are sent. With 0 nothing is sent and the connection just ends.
                const qsizetype sent =
                    fault->dropAfterBytes >= 0 ? fault->dropAfterBytes : std::max<qsizetype>(1, bytes.size() / 2);
                if (sent > 0)
                    socket->write(bytes.left(sent));
                socket->flush();
                socket->disconnectFromHost();
                return true;
            }
            case FaultRule::Kind::Stall: {
                // Sends half as well, but leaves the connection open, so the client waits for the
                // rest until it gives up.
                const QByteArray bytes = wholeReply(respond(route, captures, request));
                socket->write(bytes.left(std::max<qsizetype>(1, bytes.size() / 2)));
                socket->flush();
                return true;
            }
            case FaultRule::Kind::Raw:
                socket->write(fault->raw);
                socket->flush();
                socket->disconnectFromHost();
                return true;
            case FaultRule::Kind::Trickle: {
                socket->write("HTTP/1.1 " + QByteArray::number(fault->status)
                              + " Trickle\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                              + QByteArray::number(fault->raw.size()) + "\r\nConnection: close\r\n\r\n");
                socket->flush();
                // The socket can be deleted between two ticks; the guarded pointer is null then.
                QPointer<QTcpSocket> guard(socket);
                auto* timer = new QTimer(this);
                auto sent = std::make_shared<qsizetype>(0);
                QObject::connect(timer, &QTimer::timeout, this, [this, guard, timer, sent, body = fault->raw] {
                    if (!guard || guard->state() != QAbstractSocket::ConnectedState) {
                        ++m_bodiesCutShort;
                        timer->deleteLater();
                        return;
                    }
                    // A body of 2500 bytes goes out as 1024, 1024 and 452. The third tick brings
                    // the count to 3072, past the end, and closes the connection.
                    guard->write(body.mid(*sent, 1024));
                    *sent += 1024;
                    if (*sent >= body.size()) {
                        guard->disconnectFromHost();
                        timer->deleteLater();
                    }
                });
                timer->start(std::max(1, fault->delayMs));
                return true;
            }
            case FaultRule::Kind::Endless: {
                // No length: the body ends when the connection does, which only the client decides.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"
                              "{\"features\":[],\"pad\":\"");
                socket->flush();
                QPointer<QTcpSocket> guard(socket);
                auto* timer = new QTimer(this);
                // Each tick adds 64 KiB while less than 256 KiB wait, so the queue stays below 320
                // KiB. The JSON string opened above is never closed.
                QObject::connect(timer, &QTimer::timeout, this, [this, guard, timer] {
                    if (!guard || guard->state() != QAbstractSocket::ConnectedState) {
                        ++m_bodiesCutShort;
                        timer->deleteLater();
                        return;
                    }
                    // Written only as fast as it leaves, so the simulator holds little of it.
                    if (guard->bytesToWrite() < 256 * 1024)
                        guard->write(QByteArray(64 * 1024, 'a'));
                });
                timer->start(std::max(1, fault->delayMs));
                return true;
            }
            case FaultRule::Kind::Large: {
                auto body = std::make_shared<StreamedBody>();
                body->length = body->sent = fault->bodyBytes;
                body->pieceBytes = 1024 * 1024;
                body->lengthStated = fault->lengthStated;
                body->bytes = [](qint64 offset, qint64 size) {
                    static const QByteArray jpegStart = QByteArray::fromHex("ffd8ffe0");
                    QByteArray piece(size, '\x5a');
                    // Lays jpegStart over the filler where the piece covers its positions. With
                    // pieces of 1 MiB that is the first one only; for later offsets the loop does
                    // not run.
                    for (qint64 at = offset; at < std::min<qint64>(jpegStart.size(), offset + size); ++at)
                        piece[at - offset] = jpegStart[at];
                    return piece;
                };
                SimResponse large;
                large.header("Content-Type", fault->contentType);
                large.streamed = std::move(body);
                writeResponse(socket, large, request);
                return true;
            }
            case FaultRule::Kind::Delay:
                // respond() itself runs after the wait, so the reply shows the state at that time.
                // The function holds copies because handleHttp() has returned by then.
                writeLater(socket, request, fault->delayMs, [=, this] { return respond(route, captures, request); });
                return true;
            }
        }
    }
    SimResponse response = respond(route, captures, request);
    if (response.delayMs > 0) {
        // A route's own delay works the other way round: the handler has already run, and only the
        // sending waits.
        const int delayMs = std::exchange(response.delayMs, 0);
        writeLater(socket, request, delayMs, [response] { return response; });
        return true;
    }
    writeResponse(socket, response, request);
    return true;
}

void PlatformSimulator::writeLater(QTcpSocket* socket, const SimRequest& request, int delayMs,
                                   std::function<SimResponse()> make)
{
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(delayMs, this, [this, guard, request, make = std::move(make)] {
        // For a client that has gone, make() is not called, so a handler put off by a Delay fault
        // does not run at all. The request still counts as answered.
        if (guard)
            writeResponse(guard, make(), request);
        else
            ++m_answeredCounts[request.path];
    });
}

// The order of the checks decides which refusal a client sees: host, route, method, then session
// and CSRF, then map access. The handler runs only once all of them have passed.
SimResponse PlatformSimulator::respond(const Route* route, const QStringList& captures, const SimRequest& request)
{
    RequestContext ctx(*this, request);
    const QByteArray host = request.header("host");
    // The port is part of the match: on port 8443, "localhost:8443" passes and "localhost" alone
    // gets a 400.
    if (host != "127.0.0.1:" + QByteArray::number(m_port) && host != "localhost:" + QByteArray::number(m_port))
        return SimResponse::htmlError(400, QStringLiteral("Bad Request (400)"), QStringLiteral("Invalid host header."));
    if (!route) {
        return isApiPath(request.path)
            ? SimResponse::jsonError(404, QStringLiteral("Not found."))
            : SimResponse::htmlError(404, QStringLiteral("Page not found"),
                                     QStringLiteral("The page you asked for does not exist."));
    }
    ctx.captures = captures;
    if (!route->allows(request.method)) {
        QByteArray allow = route->methods.join(", ");
        if (route->methods.contains("GET"))
            allow += ", HEAD";
        SimResponse r = route->kind == RouteKind::Json
            ? SimResponse::jsonError(
                405, QStringLiteral("Method \"%1\" not allowed.").arg(QString::fromLatin1(request.method)))
            : SimResponse::htmlError(405, QStringLiteral("Method not allowed"),
                                     QStringLiteral("This page does not take that method."));
        return r.header("Allow", allow);
    }
    ctx.resolveSession();
    const bool write = !isSafeMethod(request.method) && !route->csrfExempt;
    SimResponse response;
    const auto csrfRefusal = [&](const QString& reason) {
        return route->kind == RouteKind::Json
            ? SimResponse::jsonError(403, QStringLiteral("CSRF Failed: %1").arg(reason))
            : SimResponse::htmlError(403, QStringLiteral("Forbidden (403)"),
                                     QStringLiteral("CSRF verification failed. Request aborted. %1").arg(reason));
    };
    // A JSON route reports a missing session first, as 401. The others check CSRF first, so a
    // write that fails that check gets 403 there even when nobody is signed in.
    if (route->kind == RouteKind::Json) {
        if (!ctx.session())
            return SimResponse::jsonError(401, QStringLiteral("Authentication credentials were not provided."))
                .header("WWW-Authenticate", "Session");
        if (write)
            if (const auto reason = ctx.csrfFailure())
                return csrfRefusal(*reason);
    } else {
        if (write)
            if (const auto reason = ctx.csrfFailure())
                return csrfRefusal(*reason);
        // Only Page routes send the visitor to sign in. Other kinds that are not JSON go on
        // without a session, so their handlers must cope with having none.
        if (route->kind == RouteKind::Page && !ctx.session()) {
            if (ctx.endedSession() == EndedSession::AccountDeleted)
                return SimResponse::redirect(QStringLiteral("/account-deleted/"))
                    .cookie(SetCookie{QStringLiteral("sessionid"), QString(), 0, true, true, "Lax"});
            // Everything but "/" is encoded, so the target stays one value: "/map/?a=1" becomes
            // "/login/?next=/map/%3Fa%3D1".
            return SimResponse::redirect(QStringLiteral("/login/?next=")
                                         + QString::fromLatin1(QUrl::toPercentEncoding(request.pathWithQuery(), "/")));
        }
    }
    if (route->mapAccess && ctx.account() && !ctx.account()->mapAccess) {
        return route->kind == RouteKind::Json
            ? SimResponse::jsonError(403, QStringLiteral("You do not have permission to perform this action."))
            : SimResponse::htmlError(403, QStringLiteral("Forbidden"),
                                     QStringLiteral("You do not have access to the map."));
    }
    response = route->handler(ctx);
    // Cookies gathered on the context join the reply here; the refusals returned above go out
    // without them.
    for (const SetCookie& c : std::as_const(ctx.replyCookies()))
        response.cookie(c);
    const bool hasCacheControl = std::any_of(response.headers.cbegin(), response.headers.cend(),
                                             [](const auto& h) { return h.first.toLower() == "cache-control"; });
    // A Cache-Control set by the handler is kept. Otherwise the reply is marked as not to be
    // stored, except on public routes outside "/app-".
    if (!hasCacheControl && (route->kind != RouteKind::Public || request.path.startsWith(QLatin1String("/app-"))))
        response.header("Cache-Control", "no-cache, no-store, must-revalidate, private").header("Vary", "Cookie");
    response.header("X-Content-Type-Options", "nosniff");
    return response;
}

void PlatformSimulator::writeResponse(QTcpSocket* socket, const SimResponse& response, const SimRequest& request)
{
    ++m_answeredCounts[request.path];
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->write(response.head());
    const bool closing = request.headers.value("connection").compare("close", Qt::CaseInsensitive) == 0;
    if (request.method != "HEAD") {
        std::shared_ptr<const StreamedBody> streamed = response.streamed;
        // A large body goes out as the socket takes it: written whole, the TLS layer would grow
        // its buffer through a hundred megabytes of copies before sending any of it.
        constexpr qsizetype largeBody = 4 * 1024 * 1024;
        if (!streamed && response.body.size() > largeBody) {
            auto pieces = std::make_shared<StreamedBody>();
            pieces->length = pieces->sent = response.body.size();
            pieces->pieceBytes = 1024 * 1024;
            pieces->bytes = [body = response.body](qint64 offset, qint64 size) { return body.mid(offset, size); };
            streamed = std::move(pieces);
        }
        // streamBody() ends the connection itself where needed: closing it here would come before
        // the first piece is written.
        if (streamed) {
            streamBody(socket, streamed, closing);
            return;
        }
        socket->write(response.body);
    }
    // A client that asks to close gets its reply and then the end of the connection.
    if (closing) {
        socket->flush();
        socket->disconnectFromHost();
    }
}

void PlatformSimulator::streamBody(QTcpSocket* socket, std::shared_ptr<const StreamedBody> body, bool closing)
{
    QPointer<QTcpSocket> guard(socket);
    auto* timer = new QTimer(this);
    auto offset = std::make_shared<qint64>(0);
    QObject::connect(timer, &QTimer::timeout, this, [this, guard, timer, offset, body, closing] {
        if (!guard || guard->state() != QAbstractSocket::ConnectedState) {
            ++m_bodiesCutShort;
            timer->deleteLater();
            return;
        }
        // Made only as fast as it leaves, so the simulator holds little of it.
        const qint64 queued = body->intervalMs > 0 ? 0 : 1024 * 1024;
        // Without an interval, pieces are added until more than 1 MiB waits, so with pieces of 1
        // MiB the first tick writes two. With an interval, one piece goes out per tick, and only
        // once the one before has left the queue.
        while (*offset < body->sent && guard->bytesToWrite() <= queued) {
            const qint64 size = std::min<qint64>(body->pieceBytes, body->sent - *offset);
            guard->write(body->bytes(*offset, size));
            *offset += size;
            if (body->intervalMs > 0)
                break;
        }
        if (*offset < body->sent)
            return;
        // A body cut short ends with its connection.
        if (closing || body->sent < body->length || !body->lengthStated) {
            guard->flush();
            guard->disconnectFromHost();
        }
        timer->deleteLater();
    });
    timer->start(std::max(1, body->intervalMs));
}

const RecordedHistory& PlatformSimulator::recordedHistory(const FleetAsset& asset)
{
    // Made on first use and kept, so later calls give the same history even when the clock has
    // moved on. The returned reference stays good as more assets are added, because the history
    // lives behind a pointer.
    std::unique_ptr<const RecordedHistory>& kept = m_recordedHistories[asset.id];
    if (!kept) {
        const int days = asset.id == longHistoryAssetId(m_fleet) ? 92 : 3;
        kept = std::make_unique<const RecordedHistory>(
            RecordedHistory::generate(m_fleet.roads(), asset, m_clock->nowMs(), days));
    }
    return *kept;
}

void PlatformSimulator::applyTripsScript(nlohmann::json& trips) const
{
    // Plays the chosen script on trips that are already built: unsupported replaces them entirely,
    // truncated only sets a flag, and mismatchedTotal claims one more than there are, so 3 items
    // give 4 and no items give 1.
    switch (m_tripsScript) {
    case TripsScript::recorded:
        return;
    case TripsScript::unsupported:
        trips = {{"state", "unsupported"}, {"message", "Trip summaries are not available for this tracker."}};
        return;
    case TripsScript::truncated:
        trips["truncated"] = true;
        return;
    case TripsScript::mismatchedTotal:
        trips["total_items"] = trips.value("items", nlohmann::json::array()).size() + 1;
        return;
    }
}

bool PlatformSimulator::takeAnalysisPending()
{
    // Each call uses up one pending answer: with 2 left it returns true, true and then false.
    if (m_analysisPendingLeft <= 0)
        return false;
    --m_analysisPendingLeft;
    return true;
}

QString PlatformSimulator::mapPageToken() const
{
    return m_mapPageToken.value_or(mapboxToken(m_options.seed));
}

} // namespace vantorel::sim
