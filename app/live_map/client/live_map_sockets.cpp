#include "core/clock.h"
#include "core/origin.h"
#include "core/validation.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_socket.h"
#include "live_map/client/live_map_api_private.h"

#include <QRegularExpression>

namespace vantorel {

namespace {

constexpr std::chrono::seconds handshakeTimeout{30};

/// The meeting point of a connector that may finish after its caller stopped waiting.
struct PendingSocket
{
    OneShot<> done;
    std::unique_ptr<LiveMapSocket> socket;
    std::exception_ptr error;
    bool timedOut = false;
    bool abandoned = false;
};

// Runs detached: a socket that arrives after the caller gave up has no owner and is closed.
QCoro::Task<> runConnector(SocketConnector connector, QUrl url, QList<std::pair<QByteArray, QByteArray>> headers,
                           std::shared_ptr<PendingSocket> pending)
{
    try {
        auto opening = connector(std::move(url), std::move(headers));
        std::unique_ptr<LiveMapSocket> socket = co_await opening;
        if (pending->abandoned || pending->timedOut) {
            closeAndRelease(std::move(socket));
            co_return;
        }
        pending->socket = std::move(socket);
    } catch (...) {
        if (!pending->timedOut)
            pending->error = std::current_exception();
    }
    pending->done.set();
}

QString originText(const QUrl& origin)
{
    QString text = origin.scheme() + QStringLiteral("://") + origin.host(QUrl::FullyEncoded);
    const int defaultPort = web_origin::defaultPort(origin.scheme());
    if (origin.port(defaultPort) != defaultPort)
        text += u':' + QString::number(origin.port());
    return text;
}

} // namespace

QCoro::Task<std::unique_ptr<LiveMapSocket>> LiveMapApi::connect(QString path)
{
    const auto life = m_life;
    auto read = readSession();
    const QString session = co_await read;
    QUrl target = url(path);
    target.setScheme(m_origin.scheme() == u"https" ? QStringLiteral("wss") : QStringLiteral("ws"));
    QList<std::pair<QByteArray, QByteArray>> headers{
        {"Cookie", "sessionid=" + session.toUtf8()},
        {"Origin", originText(m_origin).toUtf8()},
    };

    auto pending = std::make_shared<PendingSocket>();
    const std::unique_ptr<Timer> timer(m_clock->createTimer(nullptr));
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &Timer::timeout, timer.get(), [pending] {
        pending->timedOut = true;
        pending->done.set();
    });
    timer->start(handshakeTimeout);
    runConnector(m_connector, target, headers, pending);
    OneShot<> settled = pending->done;
    co_await settled;
    timer->stop();
    if (pending->timedOut) {
        pending->abandoned = true;
        throw LiveMapException(live_map_text::liveTimedOut.toString());
    }
    if (pending->error) {
        try {
            std::rethrow_exception(pending->error);
        } catch (const LiveSocketConnectError& error) {
            throw LiveMapException(error.kind() == LiveSocketConnectError::Kind::websocket
                                       ? live_map_text::liveUnavailable.toString()
                                       : live_map_text::liveLost.toString());
        }
    }
    std::unique_ptr<LiveMapSocket> socket = std::move(pending->socket);
    if (life->closed || life->destroyed) {
        // Nobody may keep a live socket of a closed client: it goes out already closing.
        auto closing = socket->close();
    }
    co_return socket;
}

QCoro::Task<std::unique_ptr<LiveMapSocket>> LiveMapApi::connectFleet()
{
    auto opening = connect(QStringLiteral("/ws/map/asset/data-stream/"));
    co_return co_await opening;
}

QCoro::Task<std::unique_ptr<LiveMapSocket>> LiveMapApi::connectCan(QString assetId)
{
    static const QRegularExpression digits = validation::wholeStringPattern(QStringLiteral("\\d+"));
    if (!digits.match(assetId).hasMatch())
        throw LiveMapArgumentError(QStringLiteral("assetId"), live_map_text::invalidAssetId.toString());
    auto opening = connect(QStringLiteral("/ws/asset-view/canbus-stream/") + assetId + u'/');
    co_return co_await opening;
}

QCoro::Task<std::unique_ptr<LiveMapSocket>> LiveMapApi::connectAssetControlChanges()
{
    auto opening = connect(QStringLiteral("/ws/asset-control-2/nav/"));
    co_return co_await opening;
}

} // namespace vantorel
