#pragma once

#include "core/one_shot.h"
#include "transport/request_context.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class QNetworkReply;

namespace vantorel {

class BodyWatch;
class Clock;
class Timer;

/// One HTTP request in flight: waits for its head and its body with time-outs on a Clock,
/// aborts on the request's abort trigger, and says how it failed in the classes the client's
/// sentences need. Owns the reply.
class HttpExchange : public QObject
{
    Q_OBJECT

public:
    enum class Failure {
        none,
        timedOut, ///< no head, or no body data, in time
        socket,   ///< the connection could not be made or broke
        aborted,  ///< the abort trigger fired
        other,    ///< any other failure of the HTTP stack (TLS, proxy, a closed client)
        tooLarge, ///< the body declared or grew beyond setMaxBodyBytes()
    };

    /// Starts the head time-out at once.
    HttpExchange(QNetworkReply* reply, Clock& clock, std::optional<AbortTrigger> trigger,
                 std::chrono::milliseconds headTimeout, QObject* parent = nullptr);
    ~HttpExchange() override;

    /// Bounds the body: a declared length beyond `bytes` ends the exchange at its head, and a body
    /// that grows past it ends once it does, with no more than `bytes` of it read. Set it before
    /// the event loop runs again; none by default.
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }
    /// Tells `watch` (not owned; it must outlive the exchange) of the body readBody() reads while
    /// it comes in, from when room for its whole declared length is set aside. Set it before
    /// readBody().
    void setBodyWatch(BodyWatch* watch) { m_watch = watch; }
    /// The body's bytes taken from the reply so far.
    qint64 bodyBytesRead() const { return m_bodyBytesRead; }

    /// True once the status and headers arrived (even if the exchange failed right after);
    /// false when it failed before them.
    QCoro::Task<bool> waitForHead();
    /// Reads the whole body, which may take at most `timeout` after the call; false on failure.
    QCoro::Task<bool> readBody(std::chrono::milliseconds timeout);
    /// The next piece of the body, allowing `gap` of silence; none at the end or on failure.
    QCoro::Task<std::optional<QByteArray>> nextChunk(std::chrono::milliseconds gap);

    int statusCode() const { return m_statusCode; }
    /// Reply headers with lower-case names; repeated Set-Cookie lines joined by line feeds, other
    /// repeated headers by ", ".
    const QHash<QByteArray, QByteArray>& headers() const { return m_headers; }
    QByteArray header(const QByteArray& lowerName) const { return m_headers.value(lowerName); }
    const QByteArray& body() const { return m_body; }
    Failure failure() const { return m_failure; }

    /// Ends the exchange now with `reason` (nothing happens once it has ended).
    void abort(Failure reason);

private:
    /// A fresh one-shot for the next change.
    OneShot<> nextChange() { return m_change = OneShot<>(this); }
    void onHead();
    void onReadyRead();
    void onFinished();
    /// False once the body has passed its bound; the exchange is then failing as tooLarge.
    bool takeAvailable();
    /// Fails as tooLarge; the reply ends once control is back in the event loop, since this may
    /// run inside one of its signals.
    void refuseOversize();
    void startTimer(std::chrono::milliseconds timeout);
    /// Tells the watch that the bytes it was told move or go, and tells it no more.
    void releaseWatch();

    QPointer<QNetworkReply> m_reply;
    Timer* m_timer;
    std::optional<AbortTrigger> m_trigger;
    int m_statusCode = 0;
    bool m_headReady = false;
    bool m_finished = false;
    bool m_gapTimer = false;
    Failure m_failure = Failure::none;
    std::optional<qint64> m_maxBodyBytes;
    qint64 m_bodyBytesRead = 0;
    QHash<QByteArray, QByteArray> m_headers;
    QByteArray m_body;
    QByteArray m_pending;
    BodyWatch* m_watch = nullptr;
    bool m_watching = false; // m_pending stays in place and the watch reads it
    /// What the running wait waits for: a change while nobody waits is dropped, and several in
    /// one pass resume the waiter once, from the event loop, so it may destroy this object and
    /// its sources freely.
    OneShot<> m_change;
};

} // namespace vantorel
