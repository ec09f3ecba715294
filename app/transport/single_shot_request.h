#pragma once

#include "core/one_shot.h"
#include "transport/http_exchange.h"
#include "transport/request_context.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QTcpSocket;

namespace vantorel {

class Clock;
class Timer;

/// One HTTP/1.1 request on a connection of its own, written and read here rather than by Qt's
/// HTTP stack, which sends a request again when its connection drops before the reply. For
/// state-changing requests that must reach the platform at most once: nothing is ever resent.
/// Also for downloads that must see every byte the server sends: Qt's stack stops reading at
/// the stated length, so a body longer than it would pass unseen.
class SingleShotRequest : public QObject
{
    Q_OBJECT

public:
    struct Result
    {
        HttpExchange::Failure failure = HttpExchange::Failure::none;
        int statusCode = 0;
        /// Lower-case names; repeated headers joined by ", ".
        QHash<QByteArray, QByteArray> headers;
        QByteArray body;
    };

    SingleShotRequest(Clock& clock, std::optional<AbortTrigger> trigger, QObject* parent = nullptr);
    ~SingleShotRequest() override;

    /// Bounds the body send() reads: a declared length or chunk beyond `bytes` ends the request
    /// as tooLarge before it is read, and so does a body that runs past it to the end of the
    /// connection. None by default; an opened body is not bounded.
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }
    /// The body's bytes send() has taken from the connection so far.
    qint64 bodyBytesRead() const { return m_bodyBytesRead; }

    /// Sends `method` to `url` with `headers` (Host and Connection are added) and reads the
    /// whole reply: at most `headTimeout` for its head, then `bodyTimeout` for the rest.
    QCoro::Task<Result> send(QByteArray method, QUrl url, QList<std::pair<QByteArray, QByteArray>> headers,
                             QByteArray body, QSslConfiguration ssl, std::chrono::milliseconds headTimeout,
                             std::chrono::milliseconds bodyTimeout);

    /// Sends like send() and returns once the head has arrived (true) or the request failed
    /// (false). The body is then read with nextChunk(): every byte up to the end of the
    /// connection, whatever the head says of its length.
    QCoro::Task<bool> open(QByteArray method, QUrl url, QList<std::pair<QByteArray, QByteArray>> headers,
                           QByteArray body, QSslConfiguration ssl, std::chrono::milliseconds headTimeout);
    /// The next piece of an opened body, allowing `gap` of silence; none once the connection
    /// has ended or on failure.
    QCoro::Task<std::optional<QByteArray>> nextChunk(std::chrono::milliseconds gap);

    int statusCode() const { return m_result.statusCode; }
    /// Lower-case names; repeated headers joined by ", ".
    const QHash<QByteArray, QByteArray>& headers() const { return m_result.headers; }
    QByteArray header(const QByteArray& lowerName) const { return m_result.headers.value(lowerName); }
    HttpExchange::Failure failure() const { return m_result.failure; }

    /// Ends the request now with `reason` (nothing happens once it has ended).
    void abort(HttpExchange::Failure reason);

private:
    /// A fresh one-shot for the next change.
    OneShot<> nextChange() { return m_change = OneShot<>(this); }
    void connectAndSend(QByteArray method, const QUrl& url, const QList<std::pair<QByteArray, QByteArray>>& headers,
                        const QByteArray& body, const QSslConfiguration& ssl, std::chrono::milliseconds headTimeout);
    void finish(HttpExchange::Failure failure);
    void onReadable();
    /// Takes the head line by line, so no byte of the body is read with it.
    bool readHead();
    bool parseHead();
    /// Takes what send()'s body has available, up to its end or its bound.
    void readBody();

    Timer* m_timer;
    std::optional<AbortTrigger> m_trigger;
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_buffer;
    bool m_headRead = false;
    bool m_done = false;
    bool m_chunked = false;
    bool m_streaming = false;
    bool m_gapTimer = false;
    std::chrono::milliseconds m_bodyTimeout{0};
    std::optional<qint64> m_contentLength;
    std::optional<qint64> m_maxBodyBytes;
    enum class ChunkPart { size, data, dataEnd, trailer };
    ChunkPart m_chunkPart = ChunkPart::size;
    qint64 m_chunkLeft = 0;
    qint64 m_bodyBytesRead = 0;
    Result m_result;
    /// What the running wait waits for: a change while nobody waits is dropped, and several in
    /// one pass resume the waiter once, from the event loop, so it may destroy this object and
    /// its sources freely.
    OneShot<> m_change;
};

} // namespace vantorel
