/*
 * Sends one HTTP/1.1 request over its own TCP or TLS socket and turns the reply into a Result.
 * send() has the request written once the connection is up and waits, while socket signals drive
 * onReadable() to collect bytes, parse the head and test whether the body is whole. Success,
 * timeout, abort and socket errors all end in finish(), which latches done_ and wakes send().
 * Nothing here resets done_, headRead_ or buffer_, so one object serves one send().
 */
#include "live_map/single_shot_request.h"

#include "core/clock.h"

#include <QSslSocket>

namespace vantorel {

namespace {

// TLS and proxy errors become `other`; what falls to the default, such as a refused connection or
// an unknown host, becomes `socket`.
HttpExchange::Failure failureOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
    case QAbstractSocket::UnsupportedSocketOperationError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return HttpExchange::Failure::other;
    default:
        return HttpExchange::Failure::socket;
    }
}

int defaultPortOf(const QUrl& url)
{
    return url.scheme() == u"https" ? 443 : 80;
}

} // namespace

SingleShotRequest::SingleShotRequest(Clock& clock, std::optional<AbortTrigger> trigger, QObject* parent)
    : QObject(parent)
    , timer_(clock.createTimer(this))
    , trigger_(std::move(trigger))
{
    timer_->setSingleShot(true);
    connect(timer_, &Timer::timeout, this, [this] { abort(HttpExchange::Failure::timedOut); });
    if (trigger_)
        connect(trigger_->signal(), &AbortSignal::fired, this, [this] { abort(HttpExchange::Failure::aborted); });
}

SingleShotRequest::~SingleShotRequest()
{
    // Disconnected first, because abort() can emit disconnected() and would run the closing
    // handler on an object being destroyed.
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

void SingleShotRequest::finish(HttpExchange::Failure failure)
{
    // The first outcome wins: a later timeout, abort or socket signal cannot overwrite it.
    if (done_)
        return;
    done_ = true;
    result_.failure = failure;
    timer_->stop();
    if (socket_) {
        // The socket is cut but kept, since finish() can be running inside one of its signals;
        // disconnecting first keeps abort() from calling back into this object.
        socket_->disconnect(this);
        socket_->abort();
    }
    waiter_.wake();
}

void SingleShotRequest::abort(HttpExchange::Failure reason)
{
    finish(reason);
}

// False means either that the blank line has not arrived yet or that a malformed head has already
// ended the request through finish(); the caller stops in both cases.
bool SingleShotRequest::parseHead()
{
    const qsizetype end = buffer_.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QList<QByteArray> lines = buffer_.left(end).split('\n');
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    bool ok = false;
    result_.statusCode = status.value(1).toInt(&ok);
    if (!status.value(0).startsWith("HTTP/1.") || !ok) {
        finish(HttpExchange::Failure::other);
        return false;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Repeated fields are joined by a comma. A Content-Length of 5 sent twice becomes "5, 5",
        // which fails the number test below and ends the request as `other`.
        if (result_.headers.contains(name))
            result_.headers[name] += ", " + value;
        else
            result_.headers.insert(name, value);
    }
    chunked_ = result_.headers.value("transfer-encoding").toLower().contains("chunked");
    if (!chunked_ && result_.headers.contains("content-length")) {
        const qint64 length = result_.headers.value("content-length").toLongLong(&ok);
        if (!ok || length < 0) {
            finish(HttpExchange::Failure::other);
            return false;
        }
        contentLength_ = length;
    }
    // No body follows the head of these replies, whatever their headers say.
    if (result_.statusCode == 204 || result_.statusCode == 304 || (result_.statusCode >= 100 && result_.statusCode < 200))
        contentLength_ = 0;
    // What stays in buffer_ is the start of the body, so bodyComplete() can count from 0.
    buffer_.remove(0, end + 4);
    headRead_ = true;
    return true;
}

bool SingleShotRequest::bodyComplete()
{
    // Tested before chunked_, so a 204 or 304 is complete at once even when its headers announce
    // chunks. Bytes past the length are left out of the body.
    if (contentLength_) {
        if (buffer_.size() < *contentLength_)
            return false;
        result_.body = buffer_.left(*contentLength_);
        return true;
    }
    if (!chunked_)
        return false; // delimited by the end of the connection
    QByteArray body;
    // buffer_ is not consumed, so decoding starts again from the first chunk on each call. For a
    // first chunk of 5 bytes with the size line "5", `at` becomes 3, 10 bytes must have arrived,
    // and the next size line starts at 10.
    qsizetype at = 0;
    for (;;) {
        const qsizetype lineEnd = buffer_.indexOf("\r\n", at);
        if (lineEnd < 0)
            return false;
        bool ok = false;
        // The size is hexadecimal and may carry an extension after a semicolon: "1A;x=1" gives 26.
        const qint64 size = buffer_.mid(at, lineEnd - at).split(';').value(0).trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) {
            finish(HttpExchange::Failure::other);
            return false;
        }
        at = lineEnd + 2;
        if (size == 0) {
            // The last chunk: skip any trailer lines up to the empty one.
            for (;;) {
                const qsizetype trailerEnd = buffer_.indexOf("\r\n", at);
                if (trailerEnd < 0)
                    return false;
                if (trailerEnd == at)
                    break;
                at = trailerEnd + 2;
            }
            result_.body = body;
            return true;
        }
        if (buffer_.size() < at + size + 2)
            return false;
        body += buffer_.mid(at, size);
        at += size + 2;
    }
}

void SingleShotRequest::onReadable()
{
    if (done_ || !socket_)
        return;
    buffer_ += socket_->readAll();
    if (!headRead_) {
        if (!parseHead())
            return;
        // From here the body's limit runs instead of the head's. It is set once, so later reads do
        // not extend it.
        timer_->start(bodyTimeout_);
    }
    if (bodyComplete())
        finish(HttpExchange::Failure::none);
}

QCoro::Task<SingleShotRequest::Result> SingleShotRequest::send(QByteArray method, QUrl url,
                                                               QList<std::pair<QByteArray, QByteArray>> headers,
                                                               QByteArray body, QSslConfiguration ssl,
                                                               std::chrono::milliseconds headTimeout,
                                                               std::chrono::milliseconds bodyTimeout)
{
    bodyTimeout_ = bodyTimeout;
    const bool secure = url.scheme() == u"https";
    const int port = url.port(defaultPortOf(url));
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    // The port is named only when it differs from the scheme's default: 443 is left out for https,
    // 8443 is appended.
    if (port != defaultPortOf(url))
        host += ':' + QByteArray::number(port);
    QByteArray bytes = method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& [name, value] : headers)
        bytes += name + ": " + value + "\r\n";
    if (!body.isEmpty())
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    bytes += "Connection: close\r\n\r\n" + body;

    if (secure) {
        auto* tls = new QSslSocket;
        tls->setSslConfiguration(ssl);
        socket_.reset(tls);
        // Written on encrypted() rather than connected(), so no byte of the request leaves before
        // the TLS handshake is done.
        connect(tls, &QSslSocket::encrypted, this, [this, bytes] { socket_->write(bytes); });
    } else {
        socket_ = std::make_unique<QTcpSocket>();
        connect(socket_.get(), &QTcpSocket::connected, this, [this, bytes] { socket_->write(bytes); });
    }
    connect(socket_.get(), &QTcpSocket::readyRead, this, &SingleShotRequest::onReadable);
    // A remote close can be reported both as disconnected() and as an error; the done_ test makes
    // the second report do nothing.
    const auto closed = [this] {
        if (done_)
            return;
        // Bytes may still be unread when the connection ends, and they may complete the reply.
        onReadable();
        if (done_)
            return;
        // A body without length or chunks ends with the connection; anything else broke off.
        if (headRead_ && !contentLength_ && !chunked_) {
            result_.body = buffer_;
            finish(HttpExchange::Failure::none);
        } else {
            finish(HttpExchange::Failure::socket);
        }
    };
    connect(socket_.get(), &QTcpSocket::disconnected, this, closed);
    connect(socket_.get(), &QAbstractSocket::errorOccurred, this, [this, closed](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            closed();
        else
            finish(failureOf(error));
    });
    timer_->start(headTimeout);
    // The trigger may have fired before the constructor connected to it, so it is asked here; once
    // done_ is set, no connection is opened.
    if (trigger_ && trigger_->isFired())
        finish(HttpExchange::Failure::aborted);
    if (!done_) {
        if (secure)
            static_cast<QSslSocket*>(socket_.get())->connectToHostEncrypted(url.host(), quint16(port));
        else
            socket_->connectToHost(url.host(), quint16(port));
    }
    while (!done_)
        co_await waiter_.next();
    // A copy: QCoro moves from an lvalue handed to co_return.
    co_return Result(result_);
}

} // namespace vantorel
