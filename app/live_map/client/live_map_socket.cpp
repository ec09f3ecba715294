#include "live_map/client/live_map_socket.h"

#include "core/one_shot.h"
#include "core/wire_json.h"
#include "live_map/client/live_map_exception.h"
#include "core/release_off_thread.h"
#include "transport/websocket_request.h"

#include <QMutex>
#include <QNetworkRequest>
#include <QThreadPool>
#include <QWebSocket>

#include <deque>

namespace vantorel {

namespace {

class NativeMapSocket;

/// A socket's frames waiting to be read: read one after another on the thread pool (a large
/// fleet's frame takes longer to decode than a frame of the UI lasts) and handed back to the
/// socket's thread in order, the end of the connection after them.
class FrameQueue final : public std::enable_shared_from_this<FrameQueue>
{
public:
    struct Item
    {
        QString text;
        QByteArray bytes;
        bool binary = false;
        bool end = false;
        LiveMapSocket::Frames frames = LiveMapSocket::Frames::json;
        std::shared_ptr<const LiveFleetIndex> index;
    };

    explicit FrameQueue(NativeMapSocket* target)
        : m_target(target)
    { }

    void push(Item item);
    /// The socket is going: nothing more is read or handed back.
    void detach()
    {
        QMutexLocker lock(&m_mutex);
        m_target = nullptr;
        m_items.clear();
    }

private:
    void drain();

    QMutex m_mutex;
    NativeMapSocket* m_target; // guarded by m_mutex: the socket cannot go while a hand-back is posted
    std::deque<Item> m_items;
    bool m_running = false;
};

/// The live socket over one QWebSocket.
class NativeMapSocket final : public LiveMapSocket
{
public:
    explicit NativeMapSocket(std::unique_ptr<QWebSocket> socket)
        : m_socket(std::move(socket))
        , m_queue(std::make_shared<FrameQueue>(this))
    {
        connect(m_socket.get(), &QWebSocket::textMessageReceived, this, [this](const QString& text) {
            m_queue->push({.text = text, .frames = frames(), .index = fleetIndex()});
        });
        connect(m_socket.get(), &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& bytes) {
            m_queue->push({.bytes = bytes, .binary = true, .frames = frames(), .index = fleetIndex()});
        });
        connect(m_socket.get(), &QWebSocket::disconnected, this, [this] { m_queue->push({.end = true}); });
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            markEnded();
    }

    ~NativeMapSocket() override
    {
        m_queue->detach();
        m_socket->disconnect(this);
        m_socket->abort();
    }

    /// A frame read on the pool (none: the connection ended), back on this socket's thread.
    void handBack(std::optional<ReadFrame> frame)
    {
        if (frame)
            deliverRead(std::move(*frame));
        else
            markEnded();
    }

    QCoro::Task<> close() override
    {
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->close();
        co_return;
    }

private:
    std::unique_ptr<QWebSocket> m_socket;
    std::shared_ptr<FrameQueue> m_queue;
};

void FrameQueue::push(Item item)
{
    QMutexLocker lock(&m_mutex);
    if (!m_target)
        return;
    m_items.push_back(std::move(item));
    if (m_running)
        return;
    m_running = true;
    QThreadPool::globalInstance()->start([self = shared_from_this()] { self->drain(); });
}

void FrameQueue::drain()
{
    for (;;) {
        Item item;
        {
            QMutexLocker lock(&m_mutex);
            if (m_items.empty() || !m_target) {
                m_running = false;
                return;
            }
            item = std::move(m_items.front());
            m_items.pop_front();
        }
        std::optional<LiveMapSocket::ReadFrame> read;
        if (!item.end)
            read = LiveMapSocket::readFrame(item.binary ? item.bytes : item.text.toUtf8(), item.frames, item.index);
        QMutexLocker lock(&m_mutex);
        if (!m_target) {
            m_running = false;
            return;
        }
        NativeMapSocket* target = m_target;
        QMetaObject::invokeMethod(
            target, [target, read = std::move(read)]() mutable { target->handBack(std::move(read)); },
            Qt::QueuedConnection);
    }
}

LiveSocketConnectError::Kind kindOf(QAbstractSocket::SocketError error, const QString& detail)
{
    // QWebSocket reports a refused or broken upgrade as a refused connection whose message
    // names its handshake step; a plain refusal carries the socket's own message.
    if (error == QAbstractSocket::ConnectionRefusedError && detail.contains(u"andshake"))
        return LiveSocketConnectError::Kind::websocket;
    return LiveSocketConnectError::Kind::socket;
}

QCoro::Task<std::unique_ptr<LiveMapSocket>> openNative(QSslConfiguration ssl, QUrl url,
                                                       QList<std::pair<QByteArray, QByteArray>> headers)
{
    QString origin;
    const QNetworkRequest request = webSocketRequest(url, headers, origin);
    auto socket = std::make_unique<QWebSocket>(origin);
    socket->setSslConfiguration(ssl);
    OneShot<> done;
    auto failure = std::make_shared<std::optional<QAbstractSocket::SocketError>>();
    const QMetaObject::Connection connected =
        QObject::connect(socket.get(), &QWebSocket::connected, socket.get(), [done] { done.set(); });
    const QMetaObject::Connection failed =
        QObject::connect(socket.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket.get(),
                         [done, failure](QAbstractSocket::SocketError error) {
                             if (!*failure)
                                 *failure = error;
                             done.set();
                         });
    socket->open(request);
    co_await done;
    QObject::disconnect(connected);
    QObject::disconnect(failed);
    if (*failure)
        throw LiveSocketConnectError(kindOf(**failure, socket->errorString()), socket->errorString());
    co_return std::make_unique<NativeMapSocket>(std::move(socket));
}

} // namespace

LiveMapSocket::ReadFrame LiveMapSocket::readFrame(const QByteArray& utf8, Frames frames,
                                                  std::shared_ptr<const LiveFleetIndex> index)
{
    try {
        if (frames == Frames::fleet)
            return LiveFleetMessage::readText(utf8, std::move(index));
        Json message = decodeWireJson(utf8);
        if (!message.is_object())
            return live_map_text::unexpectedLiveMessage.toString();
        return message;
    } catch (const JsonDecodeError& error) {
        return QString::fromUtf8(error.what());
    } catch (const std::invalid_argument&) {
        return live_map_text::unexpectedLiveMessage.toString();
    }
}

void LiveMapSocket::deliverFrame(const QByteArray& utf8)
{
    deliverRead(readFrame(utf8, m_frames, m_fleetIndex));
}

void LiveMapSocket::deliverMessage(Json message)
{
    if (!message.is_object())
        deliverRead(live_map_text::unexpectedLiveMessage.toString());
    else if (m_frames == Frames::fleet)
        deliverRead(LiveFleetMessage::read(std::move(message), m_fleetIndex));
    else
        deliverRead(std::move(message));
}

void LiveMapSocket::deliverRead(ReadFrame frame)
{
    if (const auto* error = std::get_if<QString>(&frame))
        emit messageError(*error);
    else if (auto* fleet = std::get_if<LiveFleetMessage>(&frame)) {
        emit fleetMessageReceived(*fleet);
        // A merged message holds thousands of updates: let go of where the UI thread does not
        // wait for it (a receiver that kept a copy lets go of it later itself).
        releaseOffThread(std::exchange(*fleet, LiveFleetMessage()));
    }
    else
        emit messageReceived(std::get<Json>(frame));
}

void LiveMapSocket::markEnded()
{
    if (m_ended)
        return;
    m_ended = true;
    emit ended();
}

LiveSocketConnectError::LiveSocketConnectError(Kind kind, const QString& detail)
    : std::runtime_error(detail.toStdString())
    , m_kind(kind)
{ }

QCoro::Task<> closeAndRelease(std::unique_ptr<LiveMapSocket> socket)
{
    if (!socket)
        co_return;
    try {
        auto closing = socket->close();
        co_await closing;
    } catch (...) {
        // A close that fails still lets the socket go.
    }
    socket.release()->deleteLater();
}

SocketConnector nativeSocketConnector(QSslConfiguration ssl)
{
    return [ssl](QUrl url, QList<std::pair<QByteArray, QByteArray>> headers) {
        return openNative(ssl, std::move(url), std::move(headers));
    };
}

} // namespace vantorel
