/*
 * Keeps the sockets that each follow one asset's pre-start status and passes on what
 * OnlinePrestartBoard announces. The board's signals drive statuses, raw frames and closes, while
 * a timer runs the board's due steps and repeats the status to sockets that have gone without one
 * for too long. checkUpgrade() does the access checks, and accept() relies on it having run, as it
 * only reads the asset id again. A silent asset gets neither statuses nor frames, though its
 * sockets stay open.
 */
#include "sim/streams_prestart_online.h"

#include "sim/online_prestart_board.h"
#include "sim/platform_simulator.h"
#include "sim/prestart_handset_access.h"
#include "sim/request_context.h"
#include "sim/stream_sockets.h"

#include <QRegularExpression>

#include <algorithm>

namespace vantorel::sim {

namespace {

const QString onlinePrestartSocketPrefix = QStringLiteral("/ws/prestart/online/asset/");

/// How often the sockets look at the simulator clock for heartbeats and scripted steps.
constexpr int onlinePrestartBeatMs = 100;

/// The account behind a live web session, when the session is live and its account may see
/// the asset.
const Account* onlinePrestartSessionPerson(PlatformSimulator& sim, const QByteArray& sessionId, const FleetAsset& asset)
{
    if (sessionId.isEmpty())
        return nullptr;
    const PlatformSession* session = sim.sessions().find(QString::fromLatin1(sessionId));
    // A session alone is not enough: its account must still exist, not be deleted and see the
    // asset's client.
    const Account* account = session ? sim.accounts().byId(session->websiteUserId) : nullptr;
    if (!account || account->deleted || !account->seesClient(asset.clientId))
        return nullptr;
    return account;
}

/// An operator of the handset's account: one who may pre-start one of its assets, this one.
const Account* onlinePrestartOperator(PlatformSimulator& sim, const QByteArray& operatorId, const FleetAsset& asset)
{
    // No leading zero and ten digits at most, so "0" and "007" fail and toLongLong() cannot
    // overflow. "3000000000" passes the pattern and is stopped by the range check, before the cast
    // to int.
    static const QRegularExpression id(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]{0,9}")));
    const QString text = QString::fromLatin1(operatorId);
    if (!id.match(text).hasMatch() || text.toLongLong() > 2147483647)
        return nullptr;
    const Account* account = sim.accounts().byId(int(text.toLongLong()));
    if (!account || account->deleted || !account->seesClient(asset.clientId))
        return nullptr;
    return account;
}

} // namespace

OnlinePrestartStreams::OnlinePrestartStreams(PlatformSimulator& sim)
    : m_sim(sim)
{
    OnlinePrestartBoard& board = m_sim.onlinePrestartBoard();
    // Goes through sendStatus(), so an announced status also restarts the heartbeat wait of each
    // socket it reaches.
    connect(&board, &OnlinePrestartBoard::statusReady, this, [this](int assetId, const QByteArray& message) {
        for (const auto& s : m_streams)
            if (s->assetId == assetId)
                sendStatus(*s, message);
    });
    connect(&board, &OnlinePrestartBoard::frameReady, this, [this](int assetId, const QByteArray& frame, bool binary) {
        // Raw frames bypass sendStatus(), so silence is checked here too. They leave lastStatusMs
        // alone and therefore do not put off the next heartbeat.
        if (m_sim.onlinePrestartBoard().isSilent(assetId))
            return;
        for (const auto& s : m_streams) {
            if (s->assetId != assetId)
                continue;
            if (binary)
                s->socket->sendBinaryMessage(frame);
            else
                s->socket->sendTextMessage(QString::fromUtf8(frame));
            // Counts sends, not frames: one frame to three sockets of an asset adds 3.
            ++m_sent[assetId];
        }
    });
    // Silence is not asked about here, so a close goes through for a silent asset as well. The
    // sockets are gathered first because closing one can lead to remove().
    connect(&board, &OnlinePrestartBoard::closeRequested, this, [this](int assetId, int code, const QString& reason) {
        QList<QWebSocket*> closing;
        for (const auto& s : m_streams)
            if (s->assetId == assetId)
                closing.append(s->socket.get());
        for (QWebSocket* socket : std::as_const(closing))
            socket->close(QWebSocketProtocol::CloseCode(code), reason);
    });
    // Scripts run with or without a socket open, as the routes read the board too.
    m_beat.setInterval(onlinePrestartBeatMs);
    connect(&m_beat, &QTimer::timeout, this, &OnlinePrestartStreams::beat);
    m_beat.start();
}

OnlinePrestartStreams::~OnlinePrestartStreams()
{
    // Without this, a socket that disconnects while it is destroyed could still call remove() on
    // this object.
    for (auto& s : m_streams)
        s->socket->disconnect(this);
}

bool OnlinePrestartStreams::handles(const QString& path)
{
    // Wider than assetOf() on purpose of routing: ".../asset/abc/" is claimed here and then gets
    // the JSON 404 of checkUpgrade().
    return path.startsWith(onlinePrestartSocketPrefix);
}

std::optional<int> OnlinePrestartStreams::assetOf(const QString& path)
{
    static const QRegularExpression socketPath(
        QRegularExpression::anchoredPattern(QStringLiteral("/ws/prestart/online/asset/([1-9][0-9]{0,9})/")));
    const QRegularExpressionMatch match = socketPath.match(path);
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 id = match.captured(1).toLongLong();
    if (id > 2147483647)
        return std::nullopt;
    return int(id);
}

std::optional<SimResponse> OnlinePrestartStreams::checkUpgrade(const SimRequest& request)
{
    const std::optional<int> assetId = assetOf(request.path);
    if (!assetId)
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    RequestContext ctx(m_sim, request);
    auto found = prestartHandset(ctx);
    // The refusal has to be ruled out before the handset is read, since std::get throws when the
    // variant holds something else.
    if (auto* refusal = std::get_if<SimResponse>(&found))
        return *refusal;
    const SimHandset& handset = *std::get<SimHandset*>(found);
    const QByteArray origin = request.header("origin");
    // The origin is compared only when one is sent; a request without it goes on to the asset and
    // person checks.
    if (!origin.isEmpty() && QString::fromLatin1(origin) != ctx.origin())
        return SimResponse::jsonError(403, QStringLiteral("Origin not allowed."));
    const FleetAsset* asset = prestartAssetOf(m_sim, handset, *assetId);
    if (!asset)
        return SimResponse::jsonError(404, QStringLiteral("This asset is not available to this handset."));
    const QByteArray operatorId = request.header("x-prestart-operator");
    // An operator header decides alone: if it names nobody suitable the request is refused, and
    // the web session is not tried in its place.
    if (!operatorId.isEmpty()) {
        if (!onlinePrestartOperator(m_sim, operatorId, *asset))
            return SimResponse::jsonError(403, QStringLiteral("This operator may not follow this asset."));
    } else if (!onlinePrestartSessionPerson(m_sim, request.header("x-prestart-web-session"), *asset)) {
        return SimResponse::jsonError(403, QStringLiteral("Sign in again to follow this asset."));
    }
    return std::nullopt;
}

void OnlinePrestartStreams::accept(std::unique_ptr<QWebSocket> socket)
{
    const std::optional<int> assetId = assetOf(socket->requestUrl().path());
    if (!assetId) {
        // A path without a usable asset id gets no stream. The socket is broken and handed to
        // deleteLater(), so it is not destroyed in the middle of this call.
        socket->abort();
        socket.release()->deleteLater();
        return;
    }
    auto stream = std::make_unique<Stream>();
    stream->assetId = *assetId;
    QWebSocket* raw = socket.get();
    stream->socket = std::move(socket);
    connect(raw, &QWebSocket::disconnected, this, [this, raw] { remove(raw); });
    // The socket only talks; what a client sends is read and dropped.
    connect(raw, &QWebSocket::textMessageReceived, this, [](const QString&) {});
    // The reference outlives the move because the Stream itself sits on the heap; only the pointer
    // to it goes into the vector.
    Stream& added = *stream;
    m_streams.push_back(std::move(stream));
    // A new follower gets the current status at once instead of waiting for a change or a
    // heartbeat.
    sendStatus(added, m_sim.onlinePrestartBoard().message(added.assetId));
}

void OnlinePrestartStreams::sendStatus(Stream& stream, const QByteArray& message)
{
    // lastStatusMs stays as it was during silence, so once that ends the next beat sends a status
    // straight away if the heartbeat time has passed.
    if (m_sim.onlinePrestartBoard().isSilent(stream.assetId))
        return;
    stream.socket->sendTextMessage(QString::fromUtf8(message));
    stream.lastStatusMs = m_sim.clock().nowMs();
    ++m_sent[stream.assetId];
}

void OnlinePrestartStreams::beat()
{
    OnlinePrestartBoard& board = m_sim.onlinePrestartBoard();
    // Steps run before the heartbeat check, so a status announced by a step renews lastStatusMs
    // and is not followed by a second one in the same beat.
    board.runDueSteps();
    // The timer fires in real time, but the wait is measured on the simulator clock, so a
    // heartbeat falls due by simulated time.
    const qint64 now = m_sim.clock().nowMs();
    for (const auto& s : m_streams)
        if (now - s->lastStatusMs >= OnlinePrestartBoard::heartbeatMs)
            sendStatus(*s, board.message(s->assetId));
}

void OnlinePrestartStreams::remove(QWebSocket* socket)
{
    releaseStreamSocket(m_streams, socket, this);
}

int OnlinePrestartStreams::count(std::optional<int> assetId) const
{
    // Without an asset id every open socket counts.
    return int(std::count_if(m_streams.begin(), m_streams.end(),
                             [assetId](const auto& s) { return !assetId || s->assetId == *assetId; }));
}

void OnlinePrestartStreams::dropAll()
{
    // Gathered first, as abort() can emit disconnected and so erase from m_streams.
    QList<QWebSocket*> all;
    for (const auto& s : m_streams)
        all.append(s->socket.get());
    for (QWebSocket* socket : std::as_const(all))
        socket->abort();
}

} // namespace vantorel::sim
