/*
 * Decides which WebSocket upgrades go through, keeps the accepted sockets and writes fleet and CAN
 * JSON to them. An upgrade meets checkUpgrade() first and accept() second; the two share
 * m_dropOnAccept, through which a Drop fault taken in the first breaks the socket in the second.
 * Pre-start and asset control paths are handed on to two owned helpers. broadcast() looks up
 * session and account again for every socket, so a lost session shows at the next interval. Code
 * that closes sockets gathers them first, because a disconnect ends in remove(), which changes
 * m_streams.
 */
#include "sim/streams.h"

#include "sim/asset_json.h"
#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/stream_sockets.h"
#include "sim/routes.h"

#include <QHash>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace vantorel::sim {
namespace {

const QString FleetPath = QStringLiteral("/ws/map/asset/data-stream/");

/// The clients a socket of this session follows: the platform's chosen client, else every
/// client of an ordinary user; a superuser who chose none gets nothing.
QList<int> streamClients(PlatformSimulator& sim, const PlatformSession& session, const Account& account)
{
    QList<int> out;
    // A chosen client the account may not see is passed over, not refused: an ordinary user then
    // falls back to every visible client, a superuser to none.
    if (session.selectedClientId && account.seesClient(*session.selectedClientId))
        return {*session.selectedClientId};
    if (account.isSuperuser)
        return out;
    for (const FleetClient& c : sim.fleet().clients())
        if (account.seesClient(c.id))
            out.append(c.id);
    return out;
}

} // namespace

StreamHub::StreamHub(PlatformSimulator& sim)
    : m_sim(sim)
    , m_prestartOnline(std::make_unique<OnlinePrestartStreams>(sim))
    , m_assetControlFeed(std::make_unique<AssetControlFeedStreams>(sim))
{ }

StreamHub::~StreamHub()
{
    // The connections are cut while the hub is still whole, so a socket that reports its
    // disconnect during teardown cannot call remove() on a vector being destroyed.
    for (auto& s : m_streams)
        s->socket->disconnect(this);
}

std::optional<std::pair<StreamHub::Kind, int>> StreamHub::classify(const QString& path)
{
    if (path == FleetPath)
        return std::make_pair(Kind::Fleet, 0);
    // Twelve digits at most always fit a qint64, so toLongLong() below cannot overflow.
    static const QRegularExpression can(
        QRegularExpression::anchoredPattern(QStringLiteral("/ws/asset-view/canbus-stream/(\\d{1,12})/")));
    const auto m = can.match(path);
    if (m.hasMatch()) {
        const qint64 id = m.captured(1).toLongLong();
        // An id beyond int stays a CAN path but becomes -1: ".../canbus-stream/3000000000/" gives
        // {Can, -1}, which checkUpgrade() answers with "No such asset".
        return std::make_pair(Kind::Can, id > 2147483647 ? -1 : int(id));
    }
    return std::nullopt;
}

std::optional<SimResponse> StreamHub::checkUpgrade(const SimRequest& request)
{
    const auto kind = classify(request.path);
    const bool prestartOnline = OnlinePrestartStreams::handles(request.path);
    const bool assetControlFeed = request.path == AssetControlFeedStreams::path;
    if (!kind && !prestartOnline && !assetControlFeed)
        return SimResponse::htmlError(404, QStringLiteral("Not found"), QStringLiteral("No such stream."));
    // The fault is taken once the path is known to be a stream but before origin, session and
    // rights are looked at, so a Fail rule answers even a request that would be refused anyway.
    if (const auto fault = m_sim.faults().take(request.path)) {
        if (fault->kind == FaultRule::Kind::Fail)
            return SimResponse::htmlError(fault->status, QStringLiteral("Refused"),
                                          QStringLiteral("Simulated failure."));
        // A Drop rule does not refuse: the checks below still run, and accept() breaks the socket
        // after the handshake.
        if (fault->kind == FaultRule::Kind::Drop)
            m_dropOnAccept.append(request.path);
    }
    if (prestartOnline)
        return m_prestartOnline->checkUpgrade(request);
    if (assetControlFeed)
        return m_assetControlFeed->checkUpgrade(request);
    RequestContext ctx(m_sim, request);
    // An empty origin gets no exception here, unlike in OnlinePrestartStreams::checkUpgrade().
    if (QString::fromLatin1(request.header("origin")) != ctx.origin())
        return SimResponse::htmlError(403, QStringLiteral("Forbidden"), QStringLiteral("Origin not allowed."));
    ctx.resolveSession();
    if (!ctx.session())
        return SimResponse::htmlError(403, QStringLiteral("Forbidden"), QStringLiteral("Sign in first."));
    if (!ctx.account()->mapAccess)
        return SimResponse::htmlError(403, QStringLiteral("Forbidden"), QStringLiteral("No map access."));
    if (kind->first == Kind::Can) {
        // Ids of 0 and -1 are treated as unknown without asking the fleet.
        const FleetAsset* asset = kind->second > 0 ? m_sim.fleet().asset(kind->second) : nullptr;
        if (!asset)
            return SimResponse::htmlError(404, QStringLiteral("Not found"), QStringLiteral("No such asset."));
        if (!ctx.account()->seesClient(asset->clientId))
            return SimResponse::htmlError(403, QStringLiteral("Forbidden"), QStringLiteral("Not your asset."));
    }
    return std::nullopt;
}

void StreamHub::accept(std::unique_ptr<QWebSocket> socket)
{
    const QString path = socket->requestUrl().path();
    if (OnlinePrestartStreams::handles(path)) {
        // The raw pointer is taken before the move, as the abort below still needs it once the
        // helper holds the socket.
        QWebSocket* raw = socket.get();
        m_prestartOnline->accept(std::move(socket));
        // removeOne() uses up a single entry, so one noted Drop breaks one socket. The zero timer
        // puts the abort off until control is back in the event loop, and with raw as its context
        // the call falls away if the socket is deleted first.
        if (m_dropOnAccept.removeOne(path))
            QTimer::singleShot(0, raw, [raw] { raw->abort(); });
        return;
    }
    if (path == AssetControlFeedStreams::path) {
        QWebSocket* raw = socket.get();
        m_assetControlFeed->accept(std::move(socket));
        if (m_dropOnAccept.removeOne(path))
            QTimer::singleShot(0, raw, [raw] { raw->abort(); });
        return;
    }
    const auto kind = classify(path);
    const auto cookies = SimRequest::parseCookieHeader(socket->request().rawHeader("Cookie"));
    auto stream = std::make_unique<Stream>();
    stream->kind = kind ? kind->first : Kind::Fleet;
    stream->assetId = kind ? kind->second : 0;
    // Only the id from the handshake's cookie is kept, never a session pointer; broadcast() looks
    // it up again, so a session that ended in between is noticed.
    stream->sessionId = cookies.value(QStringLiteral("sessionid"));
    QWebSocket* raw = socket.get();
    stream->socket = std::move(socket);
    connect(raw, &QWebSocket::disconnected, this, [this, raw] { remove(raw); });
    // Streams only talk; what a client sends is read and dropped.
    connect(raw, &QWebSocket::textMessageReceived, this, [](const QString&) {});
    m_streams.push_back(std::move(stream));
    if (m_dropOnAccept.removeOne(path))
        QTimer::singleShot(0, raw, [raw] { raw->abort(); });
}

void StreamHub::remove(QWebSocket* socket)
{
    // This runs inside the socket's own disconnected signal, which is why the helper leaves
    // deletion to deleteLater().
    releaseStreamSocket(m_streams, socket, this);
}

// Works in two passes: the first serialises the changed assets, the second puts together a message
// for each socket from the pieces its account may see. CAN sockets get their own record instead,
// whether or not their asset is in the list.
void StreamHub::broadcast(const QList<int>& changedAssetIds)
{
    // Each changed asset is serialised once, then shared by every socket that may see it.
    QHash<int, std::string> fragments;
    QHash<int, int> clientOf;
    const AssetJson& aj = m_sim.assetJson();
    for (int id : changedAssetIds) {
        const FleetAsset* a = m_sim.fleet().asset(id);
        if (!a)
            continue;
        // A fragment is a key with its value and no outer braces, such as "7":{...}, so fragments
        // can be joined with commas into one object.
        fragments.insert(id, '"' + std::to_string(id) + "\":" + aj.partial(*a).dump());
        clientOf.insert(id, a->clientId);
    }
    // Sockets without a live session or account are closed after the loop, since closing inside it
    // could erase from m_streams while it is being walked.
    QList<QWebSocket*> ended;
    for (const auto& s : m_streams) {
        PlatformSession* session = m_sim.sessions().find(s->sessionId);
        Account* account = session ? m_sim.accounts().byId(session->websiteUserId) : nullptr;
        if (!session || !account || account->deleted) {
            ended.append(s->socket.get());
            continue;
        }
        if (s->kind == Kind::Can) {
            const FleetAsset* a = m_sim.fleet().asset(s->assetId);
            // With the ignition on a record goes out at every call; with it off only when the tick
            // count is a multiple of ten, so at ticks 20 and 30 but not 21 to 29.
            if (a && a->hasTracker && (a->ignitionOn() || m_sim.motion().ticks() % 10 == 0))
                s->socket->sendTextMessage(QString::fromUtf8(canMessage(s->assetId)));
            continue;
        }
        if (fragments.isEmpty())
            continue;
        // Worked out anew at each broadcast, so a change of the selected client takes effect at
        // the next one.
        const QList<int> clients = streamClients(m_sim, *session, *account);
        std::string message = "{";
        // Walking the list rather than the hash keeps the order of the changes. With 4 and 9
        // changed and only the client of 9 visible, the message is {"9":{...}}.
        for (int id : changedAssetIds) {
            const auto f = fragments.constFind(id);
            if (f == fragments.constEnd() || !clients.contains(clientOf.value(id)))
                continue;
            if (message.size() > 1)
                message += ',';
            message += *f;
        }
        // A length of 1 means only the opening brace was written: nothing is visible to this
        // socket, so nothing is sent.
        if (message.size() == 1)
            continue;
        message += '}';
        s->socket->sendTextMessage(QString::fromStdString(message));
    }
    for (QWebSocket* socket : std::as_const(ended))
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Session ended"));
}

nlohmann::json canRecordOf(const FleetAsset& a, qint64 id, qint64 recordMs, qint64 receiveMs)
{
    const bool on = a.ignitionOn();
    // A running engine never holds one speed: its revolutions and load wander a little from
    // second to second, the same for the same asset and time.
    const double wander = on ? std::sin(double(recordMs) / 1300.0 + a.id) : 0;
    // At 50 km/h, 50 * 23 = 1150 wraps at 900 to 250, giving 1650 rpm, give or take 60; standing
    // with the engine on gives 765 to 795. The wrap keeps the speed's share below 900 at any
    // speed.
    const double rpm = on ? (a.moving() ? 1400 + std::fmod(a.speedKmh * 23.0, 900.0) + 60 * wander : 780 + 15 * wander) : 0;
    const nlohmann::json fields = {
        {"Engine RPM", {{"value", std::round(rpm)}, {"measure", "rpm"}, {"is_fault", false}}},
        {"Vehicle Speed",
         {{"value", std::round(a.moving() ? a.speedKmh : 0.0)}, {"measure", "km/h"}, {"is_fault", false}}},
        {"Fuel Level", {{"value", std::round(a.fuelPct * 10) / 10}, {"measure", "%"}, {"is_fault", false}}},
        {"Engine Coolant Temperature", {{"value", on ? 86 : 31}, {"measure", "°C"}, {"is_fault", false}}},
        {"Engine Load",
         {{"value", on ? std::round(a.moving() ? 46 + 6 * wander : 18 + 2 * wander) : 0}, {"measure", "%"}, {"is_fault", false}}},
        {"Battery Voltage (ECU)", {{"value", std::round(a.batteryV * 10) / 10}, {"measure", "V"}, {"is_fault", false}}},
    };
    // The signals are dumped to text first, so "can_data_decoded" holds a JSON string inside the
    // JSON record, and a reader has to parse it a second time.
    return {
        {"id", id},
        {"asset_id", a.id},
        {"record_time", AssetJson::isoTime(recordMs)},
        {"receive_time", AssetJson::isoTime(receiveMs)},
        {"can_data_decoded", nlohmann::json({{"fields", fields}}).dump()},
    };
}

QByteArray StreamHub::canMessage(int assetId, int fields)
{
    const FleetAsset* a = m_sim.fleet().asset(assetId);
    // Returning before the counter moves means an unknown asset uses up no record id.
    if (!a)
        return "{}";
    const qint64 now = m_sim.clock().nowMs();
    const qint64 id = ++m_canRecordId;
    // The record time lies 800 ms before the receive time, and both come from the simulator clock.
    nlohmann::json record = canRecordOf(*a, id, now - 800, now);
    // Pads the six usual signals up to the wanted number: 10 adds "Bus Signal 1" to "Bus Signal
    // 4", while 6 or less adds none. The text has to be parsed and dumped again because the record
    // holds it as a string.
    if (fields > 0) {
        nlohmann::json decoded = nlohmann::json::parse(record["can_data_decoded"].get<std::string>());
        // Each pass adds a new name, so the size grows until the loop ends. Values depend on
        // record id and signal number: id 900001 with n = 1 gives 6300020 % 1000 = 20, so 2.0.
        for (int n = 1; int(decoded["fields"].size()) < fields; ++n)
            decoded["fields"]["Bus Signal " + std::to_string(n)] = {
                {"value", double((id * 7 + n * 13) % 1000) / 10}, {"measure", "kPa"}, {"is_fault", false}};
        record["can_data_decoded"] = decoded.dump();
    }
    // The platform names the asset beside its records, so a client can tell whose they are.
    const nlohmann::json message = {{"asset_id", std::to_string(assetId)}, {std::to_string(id), record}};
    return QByteArray::fromStdString(message.dump());
}

// The text goes out as given, without the session and client checks that broadcast() makes.
int StreamHub::pushFleetMessage(const QByteArray& text)
{
    int n = 0;
    for (const auto& s : m_streams)
        if (s->kind == Kind::Fleet) {
            s->socket->sendTextMessage(QString::fromUtf8(text));
            ++n;
        }
    return n;
}

int StreamHub::pushCanMessage(int assetId, const QByteArray& text)
{
    int n = 0;
    for (const auto& s : m_streams)
        if (s->kind == Kind::Can && s->assetId == assetId) {
            s->socket->sendTextMessage(QString::fromUtf8(text));
            ++n;
        }
    return n;
}

void StreamHub::setCanRate(int assetId, int perSecond, int fields)
{
    // Any earlier timer goes first, so a second call replaces the rate instead of adding to it,
    // and a rate of 0 needs no more than this. For an asset without a timer take() gives null,
    // which delete accepts.
    delete m_canRates.take(assetId);
    if (perSecond <= 0)
        return;
    auto* timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    // Whole milliseconds only: 3 a second becomes 333 ms, and anything above 1000 a second is held
    // at 1 ms, since 0 would fire without pause.
    timer->setInterval(std::max(1, 1000 / perSecond));
    // These messages come on top of the records broadcast() sends, and each one uses up a record
    // id even when no CAN socket is open.
    connect(timer, &QTimer::timeout, this,
            [this, assetId, fields] { pushCanMessage(assetId, canMessage(assetId, fields)); });
    timer->start();
    m_canRates.insert(assetId, timer);
}

int StreamHub::closeCanStreams(int assetId)
{
    QList<QWebSocket*> matching;
    for (const auto& s : m_streams)
        if (s->kind == Kind::Can && s->assetId == assetId)
            matching.append(s->socket.get());
    for (QWebSocket* socket : std::as_const(matching))
        socket->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("Stream closed"));
    return int(matching.size());
}

void StreamHub::closeSession(const QString& sessionId)
{
    QList<QWebSocket*> matching;
    for (const auto& s : m_streams)
        if (s->sessionId == sessionId)
            matching.append(s->socket.get());
    for (QWebSocket* socket : std::as_const(matching))
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Session ended"));
    // The feed keeps its sockets outside m_streams, so the loop above does not reach them.
    m_assetControlFeed->closeSession(sessionId);
}

void StreamHub::dropAll()
{
    QList<QWebSocket*> all;
    for (const auto& s : m_streams)
        all.append(s->socket.get());
    for (QWebSocket* socket : std::as_const(all))
        socket->abort();
    m_prestartOnline->dropAll();
    m_assetControlFeed->dropAll();
}

int StreamHub::count(Kind kind) const
{
    // Counts m_streams alone; pre-start and asset control sockets are not in it.
    return int(std::count_if(m_streams.begin(), m_streams.end(), [kind](const auto& s) { return s->kind == kind; }));
}

void addStreamRoutes(Router& router)
{
    // A plain GET of a stream path is not an upgrade.
    auto upgradeRequired = [](RequestContext&) {
        return SimResponse::text("This address takes WebSocket connections only.", "text/plain; charset=utf-8", 426)
            .header("Upgrade", "websocket");
    };
    router.add(FleetPath, {"GET"}, RouteKind::Public, upgradeRequired);
    router.addPattern(QStringLiteral("^/ws/asset-view/canbus-stream/\\d+/$"), {"GET"}, RouteKind::Public,
                      upgradeRequired);
    router.addPattern(QStringLiteral("^/ws/prestart/online/asset/\\d+/$"), {"GET"}, RouteKind::Public,
                      upgradeRequired);
}

} // namespace vantorel::sim
