#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace vantorel {

class Clock;

/// Why a live pre-start connection did not open.
class OnlinePrestartSocketOpenError : public std::runtime_error
{
public:
    enum class Kind {
        /// The platform answered the upgrade with HTTP 401 or 403; status() says which.
        refused,
        /// Anything else: no connection, another answer to the upgrade, a broken handshake, or
        /// the opening took longer than its limit.
        failed,
    };

    OnlinePrestartSocketOpenError(Kind kind, std::optional<int> status, const QString& detail);

    Kind kind() const { return m_kind; }
    /// The HTTP status of a refused upgrade (401 or 403); none for any other failure.
    std::optional<int> status() const { return m_status; }

private:
    Kind m_kind;
    std::optional<int> m_status;
};

/// The live status connection of one asset's online pre-start, as its users see it.
///
/// Messages arrive in order as messageReceived(), each a JSON object (a text frame read as JSON,
/// a binary frame read as UTF-8 and then as JSON). A frame that is not a JSON object arrives as
/// messageError() with "Expected a JSON object."; the connection stays open, and it is for the
/// listener to stop at the first error. ended() comes once, after the last message, when the
/// connection has closed from either side; closeCode() then tells how. pong() comes for each
/// answer to the protocol pings the socket sends on its own.
///
/// Messages and the end come from the event loop, never from inside a call to the socket, and
/// none is lost between the opening and the first listener: whoever connects as soon as open()
/// hands the socket over gets every message from the first on.
///
/// The owner closes it. Deleting it closes it too and emits nothing more, so an owner that lets
/// go of a socket gets no late calls from it (inside one of its signals, let go with
/// deleteLater()).
class OnlinePrestartSocket : public QObject
{
    Q_OBJECT

public:
    /// The error a frame that is not a JSON object stands for.
    static constexpr QStringView notAnObject = u"Expected a JSON object.";

    /// How long an opening may take, and how often an open socket pings the platform.
    struct Options
    {
        std::chrono::milliseconds openingLimit = std::chrono::seconds(30);
        std::chrono::milliseconds pingInterval = std::chrono::seconds(20);
    };

    using QObject::QObject;

    /// Opens the WebSocket at `url` ("wss" or "ws") with `headers` on the opening handshake,
    /// trusting what `ssl` trusts; the limit and the pings run on `clock`, which must outlive the
    /// socket. An "Origin" header becomes the handshake's origin. Completes once the connection
    /// is open, and throws OnlinePrestartSocketOpenError when it cannot be (a socket still on
    /// its way when the limit passes is dropped then and never handed out).
    static QCoro::Task<std::unique_ptr<OnlinePrestartSocket>> open(QUrl url,
                                                                   QList<std::pair<QByteArray, QByteArray>> headers,
                                                                   QSslConfiguration ssl, Clock& clock,
                                                                   Options options);
    static QCoro::Task<std::unique_ptr<OnlinePrestartSocket>>
    open(QUrl url, QList<std::pair<QByteArray, QByteArray>> headers, QSslConfiguration ssl, Clock& clock);

    /// The close code of the platform's close frame once ended(); none while open, and none
    /// when the connection broke without one.
    virtual std::optional<int> closeCode() const = 0;
    /// Closes the connection normally; ended() follows from the event loop. Closing again, or
    /// closing an ended socket, does nothing.
    virtual void close() = 0;

    bool isEnded() const { return m_ended; }

    /// Reads one frame's UTF-8 text: the JSON object, or none when it is not one.
    static std::optional<Json> readFrame(QByteArrayView utf8);

signals:
    void messageReceived(const vantorel::Json& message);
    void messageError(const QString& error);
    void ended();
    void pong();

protected:
    /// Delivers one frame's text as a message or as the error that stands for it.
    void deliverFrame(QByteArrayView utf8);
    /// Emits ended() the first time only.
    void markEnded();

private:
    bool m_ended = false;
};

/// Opens live pre-start sockets; the API takes one so that tests can hand it other sockets.
using OnlinePrestartSocketOpener = std::function<QCoro::Task<std::unique_ptr<OnlinePrestartSocket>>(
    QUrl url, QList<std::pair<QByteArray, QByteArray>> headers)>;

/// The opener over QWebSocket: OnlinePrestartSocket::open with `ssl`, `clock` and `options`.
OnlinePrestartSocketOpener nativeOnlinePrestartSocketOpener(QSslConfiguration ssl, Clock& clock,
                                                            OnlinePrestartSocket::Options options = {});

} // namespace vantorel
