#include "prestart/api/online_prestart_socket.h"

#include "core/clock.h"
#include "core/one_shot.h"
#include "transport/websocket_request.h"

#include <QNetworkRequest>
#include <QRegularExpression>
#include <QWebSocket>

namespace vantorel {

namespace {

/// The live socket over one QWebSocket: reads its frames, pings it, and reports its end. Made
/// before the opening, so that no frame that follows the handshake at once is missed; frames and
/// the end are delivered from the event loop, after whoever awaited the opening has taken over.
class NativePrestartSocket final : public OnlinePrestartSocket
{
public:
    NativePrestartSocket(const QString& origin, Clock& clock, std::chrono::milliseconds pingInterval)
        : m_socket(std::make_unique<QWebSocket>(origin))
        , m_pingInterval(pingInterval)
    {
        QWebSocket* raw = m_socket.get();
        connect(raw, &QWebSocket::textMessageReceived, this, [this](const QString& text) { post(text.toUtf8()); });
        connect(raw, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& bytes) { post(bytes); });
        connect(raw, &QWebSocket::pong, this, [this] { emit pong(); });
        // A close frame from either side comes with aboutToClose; a connection that merely
        // broke goes straight to disconnected and so has no close code.
        connect(raw, &QWebSocket::aboutToClose, this, [this] { m_closing = true; });
        connect(raw, &QWebSocket::disconnected, this, [this] { finish(); });
        m_ping.reset(clock.createTimer(nullptr));
        connect(m_ping.get(), &Timer::timeout, this, [this] {
            if (m_socket->state() == QAbstractSocket::ConnectedState)
                m_socket->ping();
        });
    }

    ~NativePrestartSocket() override
    {
        m_socket->disconnect(this);
        m_socket->abort();
        // The owner may let go of this socket inside one of the QWebSocket's own signals.
        m_socket.release()->deleteLater();
    }

    QWebSocket& webSocket() { return *m_socket; }

    /// The opening is over and the socket handed out: pings run while it stays open.
    void opened()
    {
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            m_ping->start(m_pingInterval);
        else
            finish();
    }

    std::optional<int> closeCode() const override
    {
        if (!isEnded() || !m_closing)
            return std::nullopt;
        return int(m_socket->closeCode());
    }

    void close() override
    {
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->close();
        else
            finish();
    }

private:
    void post(QByteArray utf8)
    {
        QMetaObject::invokeMethod(
            this, [this, utf8 = std::move(utf8)] { deliverFrame(utf8); }, Qt::QueuedConnection);
    }

    void finish()
    {
        m_ping->stop();
        if (m_finishing)
            return;
        m_finishing = true;
        // From the event loop, after the frames before it, and never from inside close().
        QMetaObject::invokeMethod(
            this, [this] { markEnded(); }, Qt::QueuedConnection);
    }

    std::unique_ptr<QWebSocket> m_socket;
    std::unique_ptr<Timer> m_ping;
    std::chrono::milliseconds m_pingInterval;
    bool m_closing = false;
    bool m_finishing = false;
};

/// The status of a refused upgrade: Qt 6.4 reports any answer but 101 as a refused connection
/// whose text names the handshake and the HTTP status.
std::optional<int> refusedUpgradeStatus(QAbstractSocket::SocketError error, const QString& detail)
{
    if (error != QAbstractSocket::ConnectionRefusedError)
        return std::nullopt;
    static const QRegularExpression status(
        QStringLiteral("processHandshake: Unhandled http status code: (\\d{3}) \\("));
    const QRegularExpressionMatch match = status.match(detail);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

struct OpeningFailure
{
    QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
    QString detail;
};

enum class OpeningOutcome {
    open,
    failed,
    timedOut
};

} // namespace

OnlinePrestartSocketOpenError::OnlinePrestartSocketOpenError(Kind kind, std::optional<int> status,
                                                             const QString& detail)
    : std::runtime_error(detail.toStdString())
    , m_kind(kind)
    , m_status(status)
{ }

QCoro::Task<std::unique_ptr<OnlinePrestartSocket>>
OnlinePrestartSocket::open(QUrl url, QList<std::pair<QByteArray, QByteArray>> headers, QSslConfiguration ssl,
                           Clock& clock)
{
    return open(std::move(url), std::move(headers), std::move(ssl), clock, Options{});
}

QCoro::Task<std::unique_ptr<OnlinePrestartSocket>>
OnlinePrestartSocket::open(QUrl url, QList<std::pair<QByteArray, QByteArray>> headers, QSslConfiguration ssl,
                           Clock& clock, Options options)
{
    QString origin;
    const QNetworkRequest request = webSocketRequest(url, headers, origin);
    auto socket = std::make_unique<NativePrestartSocket>(origin, clock, options.pingInterval);
    QWebSocket* raw = &socket->webSocket();
    raw->setSslConfiguration(ssl);

    OneShot<OpeningOutcome> done;
    auto failure = std::make_shared<std::optional<OpeningFailure>>();
    const QMetaObject::Connection connected =
        QObject::connect(raw, &QWebSocket::connected, raw, [done] { done.set(OpeningOutcome::open); });
    const QMetaObject::Connection failed =
        QObject::connect(raw, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), raw,
                         [done, failure, raw](QAbstractSocket::SocketError error) {
                             // The first error says why; closing the socket after it may add more.
                             if (!*failure)
                                 *failure = OpeningFailure{error, raw->errorString()};
                             done.set(OpeningOutcome::failed);
                         });
    const QMetaObject::Connection closed =
        QObject::connect(raw, &QWebSocket::disconnected, raw, [done] { done.set(OpeningOutcome::failed); });
    done.expireAfter(clock, options.openingLimit, OpeningOutcome::timedOut);
    raw->open(request);
    const OpeningOutcome outcome = co_await done;
    QObject::disconnect(connected);
    QObject::disconnect(failed);
    QObject::disconnect(closed);

    if (outcome == OpeningOutcome::open) {
        // One that closed again meanwhile is still handed out: its end says how it closed.
        socket->opened();
        co_return std::move(socket);
    }
    // Whatever is still on its way goes with the socket, so a late opening never goes anywhere.
    socket.reset();
    if (outcome == OpeningOutcome::timedOut)
        throw OnlinePrestartSocketOpenError(OnlinePrestartSocketOpenError::Kind::failed, std::nullopt,
                                            QStringLiteral("The live connection did not open in time."));
    const OpeningFailure why = failure->value_or(OpeningFailure{
        QAbstractSocket::RemoteHostClosedError, QStringLiteral("The live connection closed while opening.")});
    if (const std::optional<int> status = refusedUpgradeStatus(why.error, why.detail); status == 401 || status == 403)
        throw OnlinePrestartSocketOpenError(OnlinePrestartSocketOpenError::Kind::refused, status, why.detail);
    throw OnlinePrestartSocketOpenError(OnlinePrestartSocketOpenError::Kind::failed, std::nullopt, why.detail);
}

std::optional<Json> OnlinePrestartSocket::readFrame(QByteArrayView utf8)
{
    try {
        Json message = decodeJson(utf8);
        if (message.is_object())
            return message;
    } catch (const JsonDecodeError&) {
    }
    return std::nullopt;
}

void OnlinePrestartSocket::deliverFrame(QByteArrayView utf8)
{
    if (std::optional<Json> message = readFrame(utf8))
        emit messageReceived(*message);
    else
        emit messageError(notAnObject.toString());
}

void OnlinePrestartSocket::markEnded()
{
    if (m_ended)
        return;
    m_ended = true;
    emit ended();
}

OnlinePrestartSocketOpener nativeOnlinePrestartSocketOpener(QSslConfiguration ssl, Clock& clock,
                                                            OnlinePrestartSocket::Options options)
{
    return [ssl, &clock, options](QUrl url, QList<std::pair<QByteArray, QByteArray>> headers) {
        return OnlinePrestartSocket::open(std::move(url), std::move(headers), ssl, clock, options);
    };
}

} // namespace vantorel
