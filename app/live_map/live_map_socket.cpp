/*
 * Opens a WebSocket and presents it as a LiveMapSocket that delivers text and binary frames alike
 * as decoded JSON objects. A connector from nativeSocketConnector() runs openNative(), which waits
 * for a connected or error signal and then either throws LiveSocketConnectError or moves the
 * socket into a NativeMapSocket. From there frames pass through deliverFrame(), and the end of the
 * connection is announced once by markEnded(). closeAndRelease() takes over a socket that is no
 * longer wanted, closes it and deletes it.
 */
#include "live_map/live_map_socket.h"

#include "live_map/completion.h"
#include "live_map/live_map_exception.h"

#include <QNetworkRequest>
#include <QWebSocket>

namespace vantorel {

namespace {

/// The live socket over one QWebSocket.
class NativeMapSocket final : public LiveMapSocket
{
public:
    explicit NativeMapSocket(std::unique_ptr<QWebSocket> socket)
        : socket_(std::move(socket))
    {
        connect(socket_.get(), &QWebSocket::textMessageReceived, this,
                [this](const QString& text) { deliverFrame(text.toUtf8()); });
        connect(socket_.get(), &QWebSocket::binaryMessageReceived, this,
                [this](const QByteArray& bytes) { deliverFrame(bytes); });
        connect(socket_.get(), &QWebSocket::disconnected, this, [this] { markEnded(); });
        // A drop before the connections above were made will not be signalled again, so the state
        // is checked once. The ended() sent from here comes before a caller can listen to it; what
        // remains is the ended_ flag.
        if (socket_->state() != QAbstractSocket::ConnectedState)
            markEnded();
    }

    ~NativeMapSocket() override
    {
        // Disconnected first, because abort() can emit disconnected and would then call
        // markEnded() on an object being destroyed.
        socket_->disconnect(this);
        socket_->abort();
    }

    QCoro::Task<> close() override
    {
        if (socket_->state() != QAbstractSocket::UnconnectedState)
            socket_->close();
        // Completes without waiting for the closing handshake; markEnded() follows when
        // disconnected arrives.
        co_return;
    }

private:
    std::unique_ptr<QWebSocket> socket_;
};

// The text searched for lacks its first letter, so "Handshake" and "handshake" both match.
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
    // The origin is kept out of the raw headers because QWebSocket takes it in its constructor and
    // writes the Origin header itself.
    QString origin;
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers) {
        if (name.compare("origin", Qt::CaseInsensitive) == 0)
            origin = QString::fromUtf8(value);
        else
            request.setRawHeader(name, value);
    }
    auto socket = std::make_unique<QWebSocket>(origin);
    socket->setSslConfiguration(ssl);
    auto done = std::make_shared<Completion>();
    auto failure = std::make_shared<std::optional<QAbstractSocket::SocketError>>();
    const QMetaObject::Connection connected =
        QObject::connect(socket.get(), &QWebSocket::connected, done.get(), [done] { done->complete(); });
    const QMetaObject::Connection failed = QObject::connect(
        socket.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), done.get(),
        [done, failure](QAbstractSocket::SocketError error) {
            // The first error is kept as the cause; later ones do not replace it.
            if (!*failure)
                *failure = error;
            done->complete();
        });
    socket->open(request);
    auto settled = Completion::wait(done);
    co_await settled;
    // The lambdas own done, so leaving them connected would keep it alive as long as the socket
    // and let later errors still write to failure.
    QObject::disconnect(connected);
    QObject::disconnect(failed);
    if (*failure)
        throw LiveSocketConnectError(kindOf(**failure, socket->errorString()), socket->errorString());
    co_return std::make_unique<NativeMapSocket>(std::move(socket));
}

} // namespace

// A frame that is no JSON, or JSON other than an object, such as "[1]", ends in messageError and
// leaves the socket open.
void LiveMapSocket::deliverFrame(const QByteArray& utf8)
{
    Json message;
    try {
        message = decodeJson(utf8);
    } catch (const JsonDecodeError& error) {
        emit messageError(QString::fromUtf8(error.what()));
        return;
    }
    if (!message.is_object()) {
        emit messageError(live_map_text::unexpectedLiveMessage.toString());
        return;
    }
    emit messageReceived(message);
}

void LiveMapSocket::markEnded()
{
    if (ended_)
        return;
    // Set before the signal, so a listener that leads back here does not cause a second ended().
    ended_ = true;
    emit ended();
}

LiveSocketConnectError::LiveSocketConnectError(Kind kind, const QString& detail)
    : std::runtime_error(detail.toStdString())
    , kind_(kind)
{
}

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
    // Deletion waits for the event loop, so a handler of this socket's signals that is still on
    // the stack does not lose its sender.
    socket.release()->deleteLater();
}

SocketConnector nativeSocketConnector(QSslConfiguration ssl)
{
    // openNative() takes its arguments by value into its own coroutine frame, so a running attempt
    // does not depend on this connector staying alive.
    return [ssl](QUrl url, QList<std::pair<QByteArray, QByteArray>> headers) {
        return openNative(ssl, std::move(url), std::move(headers));
    };
}

} // namespace vantorel
