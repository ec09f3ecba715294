#include "transport/single_shot_request.h"

#include "core/clock.h"
#include "core/origin.h"

#include <QSslSocket>

#include <algorithm>

namespace vantorel {

namespace {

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

} // namespace

SingleShotRequest::SingleShotRequest(Clock& clock, std::optional<AbortTrigger> trigger, QObject* parent)
    : QObject(parent)
    , m_timer(clock.createTimer(this))
    , m_trigger(std::move(trigger))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &Timer::timeout, this, [this] { abort(HttpExchange::Failure::timedOut); });
    if (m_trigger)
        connect(m_trigger->signal(), &AbortSignal::fired, this, [this] { abort(HttpExchange::Failure::aborted); });
}

SingleShotRequest::~SingleShotRequest()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void SingleShotRequest::finish(HttpExchange::Failure failure)
{
    if (m_done)
        return;
    m_done = true;
    m_result.failure = failure;
    // A failure leaves no part of a body behind: it is incomplete either way.
    if (failure != HttpExchange::Failure::none)
        m_result.body.clear();
    m_timer->stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    m_change.set();
}

void SingleShotRequest::abort(HttpExchange::Failure reason)
{
    finish(reason);
}

bool SingleShotRequest::readHead()
{
    constexpr qsizetype mostHeadBytes = 64 * 1024;
    while (m_socket->canReadLine()) {
        const QByteArray line = m_socket->readLine(mostHeadBytes + 1);
        m_buffer += line;
        if (m_buffer.size() > mostHeadBytes) {
            finish(HttpExchange::Failure::other);
            return false;
        }
        if (line == "\r\n" || line == "\n")
            return parseHead();
    }
    if (m_buffer.size() + m_socket->bytesAvailable() > mostHeadBytes)
        finish(HttpExchange::Failure::other);
    return false;
}

bool SingleShotRequest::parseHead()
{
    const QList<QByteArray> lines = m_buffer.trimmed().split('\n');
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    bool ok = false;
    m_result.statusCode = status.value(1).toInt(&ok);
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
        if (m_result.headers.contains(name))
            m_result.headers[name] += (name == "set-cookie" ? QByteArrayLiteral("\n") : QByteArrayLiteral(", "))
                + value;
        else
            m_result.headers.insert(name, value);
    }
    m_chunked = m_result.headers.value("transfer-encoding").toLower().contains("chunked");
    if (!m_chunked && m_result.headers.contains("content-length")) {
        const qint64 length = m_result.headers.value("content-length").toLongLong(&ok);
        if (!ok || length < 0) {
            finish(HttpExchange::Failure::other);
            return false;
        }
        m_contentLength = length;
    }
    // No body follows the head of these replies, whatever their headers say.
    if (m_result.statusCode == 204 || m_result.statusCode == 304
        || (m_result.statusCode >= 100 && m_result.statusCode < 200))
        m_contentLength = 0;
    if (!m_streaming && m_maxBodyBytes && m_contentLength && *m_contentLength > *m_maxBodyBytes) {
        finish(HttpExchange::Failure::tooLarge);
        return false;
    }
    m_buffer.clear();
    m_headRead = true;
    return true;
}

void SingleShotRequest::readBody()
{
    constexpr qint64 mostChunkLine = 1024;
    QByteArray& body = m_result.body;
    const auto room = [this, &body] { return m_maxBodyBytes ? *m_maxBodyBytes - body.size() : qint64(1) << 62; };
    const auto take = [this, &body](const QByteArray& piece) {
        body += piece;
        m_bodyBytesRead += piece.size();
    };
    while (!m_done) {
        if (m_contentLength) {
            if (body.size() >= *m_contentLength) {
                finish(HttpExchange::Failure::none);
                return;
            }
            // Never more than is there: a read sets aside room for all it may take.
            const QByteArray piece =
                m_socket->read(std::min(*m_contentLength - body.size(), m_socket->bytesAvailable()));
            if (piece.isEmpty())
                return;
            take(piece);
            continue;
        }
        if (!m_chunked) {
            // Delimited by the end of the connection: what would pass the bound is left unread.
            const qint64 available = m_socket->bytesAvailable();
            if (available <= 0)
                return;
            if (available > room()) {
                finish(HttpExchange::Failure::tooLarge);
                return;
            }
            take(m_socket->read(available));
            continue;
        }
        switch (m_chunkPart) {
        case ChunkPart::size:
        case ChunkPart::trailer: {
            if (!m_socket->canReadLine()) {
                if (m_socket->bytesAvailable() > mostChunkLine)
                    finish(HttpExchange::Failure::other);
                return;
            }
            const QByteArray line = m_socket->readLine(mostChunkLine + 1);
            if (m_chunkPart == ChunkPart::trailer) {
                // The last chunk's trailer lines run up to an empty one.
                if (line.trimmed().isEmpty())
                    finish(HttpExchange::Failure::none);
                continue;
            }
            bool ok = false;
            const qint64 size = line.split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                finish(HttpExchange::Failure::other);
                return;
            }
            if (size > room()) {
                finish(HttpExchange::Failure::tooLarge);
                return;
            }
            m_chunkLeft = size;
            m_chunkPart = size == 0 ? ChunkPart::trailer : ChunkPart::data;
            break;
        }
        case ChunkPart::data: {
            const QByteArray piece = m_socket->read(std::min(m_chunkLeft, m_socket->bytesAvailable()));
            if (piece.isEmpty())
                return;
            take(piece);
            m_chunkLeft -= piece.size();
            if (m_chunkLeft == 0)
                m_chunkPart = ChunkPart::dataEnd;
            break;
        }
        case ChunkPart::dataEnd: {
            if (m_socket->bytesAvailable() < 2)
                return;
            if (m_socket->read(2) != "\r\n") {
                finish(HttpExchange::Failure::other);
                return;
            }
            m_chunkPart = ChunkPart::size;
            break;
        }
        }
    }
}

void SingleShotRequest::onReadable()
{
    if (m_done || !m_socket)
        return;
    if (!m_headRead) {
        if (!readHead())
            return;
        if (m_streaming) {
            // The body's reader sets its own time-out for each piece.
            m_timer->stop();
            m_change.set();
        } else {
            m_timer->start(m_bodyTimeout);
        }
    }
    if (m_streaming) {
        m_buffer += m_socket->readAll();
        if (!m_buffer.isEmpty()) {
            if (m_gapTimer)
                m_timer->stop();
            m_change.set();
        }
        return;
    }
    readBody();
}

void SingleShotRequest::connectAndSend(QByteArray method, const QUrl& url,
                                       const QList<std::pair<QByteArray, QByteArray>>& headers, const QByteArray& body,
                                       const QSslConfiguration& ssl, std::chrono::milliseconds headTimeout)
{
    const bool secure = url.scheme() == u"https";
    const int port = web_origin::effectivePort(url);
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (port != web_origin::defaultPort(url.scheme()))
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
        m_socket.reset(tls);
        connect(tls, &QSslSocket::encrypted, this, [this, bytes] { m_socket->write(bytes); });
    } else {
        m_socket = std::make_unique<QTcpSocket>();
        connect(m_socket.get(), &QTcpSocket::connected, this, [this, bytes] { m_socket->write(bytes); });
    }
    connect(m_socket.get(), &QTcpSocket::readyRead, this, &SingleShotRequest::onReadable);
    const auto closed = [this] {
        if (m_done)
            return;
        onReadable();
        if (m_done)
            return;
        // A streamed body, or one without length or chunks, ends with the connection; anything
        // else broke off.
        if (m_headRead && (m_streaming || (!m_contentLength && !m_chunked))) {
            finish(HttpExchange::Failure::none);
        } else {
            finish(HttpExchange::Failure::socket);
        }
    };
    connect(m_socket.get(), &QTcpSocket::disconnected, this, closed);
    connect(m_socket.get(), &QAbstractSocket::errorOccurred, this, [this, closed](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            closed();
        else
            finish(failureOf(error));
    });
    m_timer->start(headTimeout);
    if (m_trigger && m_trigger->isFired())
        finish(HttpExchange::Failure::aborted);
    if (!m_done) {
        if (secure)
            static_cast<QSslSocket*>(m_socket.get())->connectToHostEncrypted(url.host(), quint16(port));
        else
            m_socket->connectToHost(url.host(), quint16(port));
    }
}

QCoro::Task<SingleShotRequest::Result> SingleShotRequest::send(QByteArray method, QUrl url,
                                                               QList<std::pair<QByteArray, QByteArray>> headers,
                                                               QByteArray body, QSslConfiguration ssl,
                                                               std::chrono::milliseconds headTimeout,
                                                               std::chrono::milliseconds bodyTimeout)
{
    m_bodyTimeout = bodyTimeout;
    connectAndSend(std::move(method), url, headers, body, ssl, headTimeout);
    while (!m_done) {
        OneShot<> change = nextChange();
        co_await change;
    }
    // A copy: QCoro moves from an lvalue handed to co_return.
    co_return Result(m_result);
}

QCoro::Task<bool> SingleShotRequest::open(QByteArray method, QUrl url, QList<std::pair<QByteArray, QByteArray>> headers,
                                          QByteArray body, QSslConfiguration ssl, std::chrono::milliseconds headTimeout)
{
    m_streaming = true;
    connectAndSend(std::move(method), url, headers, body, ssl, headTimeout);
    while (!m_headRead && !m_done) {
        OneShot<> change = nextChange();
        co_await change;
    }
    co_return bool(m_headRead);
}

QCoro::Task<std::optional<QByteArray>> SingleShotRequest::nextChunk(std::chrono::milliseconds gap)
{
    if (m_buffer.isEmpty() && !m_done) {
        m_gapTimer = true;
        m_timer->start(gap);
        while (m_buffer.isEmpty() && !m_done) {
            OneShot<> change = nextChange();
            co_await change;
        }
    }
    // A failure drops what arrived with it: the body is incomplete either way.
    if (m_result.failure != HttpExchange::Failure::none || m_buffer.isEmpty())
        co_return std::nullopt;
    QByteArray chunk = std::move(m_buffer);
    m_buffer.clear();
    co_return chunk;
}

} // namespace vantorel
