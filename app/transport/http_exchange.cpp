#include "transport/http_exchange.h"

#include "core/clock.h"
#include "transport/body_watch.h"
#include "transport/reply_abort.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>

namespace vantorel {

namespace {

HttpExchange::Failure classify(QNetworkReply::NetworkError error, bool hasStatus)
{
    using E = QNetworkReply;
    switch (error) {
    case E::NoError:
        return HttpExchange::Failure::none;
    case E::ConnectionRefusedError:
    case E::RemoteHostClosedError:
    case E::HostNotFoundError:
    case E::TimeoutError:
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
    case E::UnknownNetworkError:
        return HttpExchange::Failure::socket;
    case E::OperationCanceledError:
    case E::SslHandshakeFailedError:
    case E::TooManyRedirectsError:
    case E::InsecureRedirectError:
        return HttpExchange::Failure::other;
    default:
        break;
    }
    if (error > E::NoError && error < E::ProxyConnectionRefusedError)
        return HttpExchange::Failure::socket;
    if (error >= E::ProxyConnectionRefusedError && error < E::ContentAccessDenied)
        return HttpExchange::Failure::other;
    // Content, protocol and server errors are how Qt reports an HTTP status; with a status
    // the reply itself says what happened.
    return hasStatus ? HttpExchange::Failure::none : HttpExchange::Failure::other;
}

} // namespace

HttpExchange::HttpExchange(QNetworkReply* reply, Clock& clock, std::optional<AbortTrigger> trigger,
                           std::chrono::milliseconds headTimeout, QObject* parent)
    : QObject(parent)
    , m_reply(reply)
    , m_timer(clock.createTimer(this))
    , m_trigger(std::move(trigger))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &Timer::timeout, this, [this] { abort(Failure::timedOut); });
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpExchange::onHead);
    connect(reply, &QNetworkReply::readyRead, this, &HttpExchange::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &HttpExchange::onFinished);
    m_timer->start(headTimeout);
    if (m_trigger) {
        connect(m_trigger->signal(), &AbortSignal::fired, this, [this] { abort(Failure::aborted); });
        if (m_trigger->isFired())
            abort(Failure::aborted);
    }
}

HttpExchange::~HttpExchange()
{
    releaseWatch();
    if (m_reply) {
        m_reply->disconnect(this);
        endReply(m_reply);
    }
}

void HttpExchange::onHead()
{
    if (m_headReady || !m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    m_statusCode = status.toInt();
    for (const auto& [name, value] : m_reply->rawHeaderPairs()) {
        const QByteArray key = name.toLower();
        // Qt joins repeated Set-Cookie lines with line feeds, which keep them apart: a comma may
        // stand inside one (an Expires date, a value).
        const QByteArray separator = key == "set-cookie" ? QByteArrayLiteral("\n") : QByteArrayLiteral(", ");
        if (m_headers.contains(key))
            m_headers[key] += separator + value;
        else
            m_headers.insert(key, value);
    }
    m_headReady = true;
    m_timer->stop();
    if (m_maxBodyBytes && m_reply->operation() != QNetworkAccessManager::HeadOperation) {
        bool declared = false;
        const qint64 length = header("content-length").toLongLong(&declared);
        if (declared && length > *m_maxBodyBytes)
            refuseOversize();
    }
    m_change.set();
}

void HttpExchange::refuseOversize()
{
    if (m_finished || m_failure != Failure::none)
        return;
    m_failure = Failure::tooLarge;
    releaseWatch();
    m_pending.clear();
    m_timer->stop();
    QMetaObject::invokeMethod(this, [this] { abort(Failure::tooLarge); }, Qt::QueuedConnection);
}

void HttpExchange::onReadyRead()
{
    if (!m_reply)
        return;
    if (!m_headReady)
        onHead();
    const qsizetype before = m_pending.size();
    takeAvailable();
    if (!m_pending.isEmpty()) {
        // A gap time-out ends with each piece; a whole-body time-out runs on.
        if (m_gapTimer)
            m_timer->stop();
        m_change.set();
    }
    if (m_watching && m_pending.size() > before)
        m_watch->grown(m_pending);
}

void HttpExchange::releaseWatch()
{
    if (!m_watching)
        return;
    m_watching = false;
    m_watch->moving();
}

bool HttpExchange::takeAvailable()
{
    if (m_failure == Failure::tooLarge)
        return false;
    // Read straight into the end of what is kept: a whole body whose room was set aside from its
    // declared length is then never copied as it grows.
    const qint64 available = m_reply->bytesAvailable();
    if (available <= 0)
        return true;
    // What would pass the bound is left unread: the reply ends without it.
    if (m_maxBodyBytes && available > *m_maxBodyBytes - m_bodyBytesRead) {
        refuseOversize();
        return false;
    }
    const qsizetype kept = m_pending.size();
    // More than the room set aside moves the bytes the watch reads.
    if (m_watching && kept + available > m_pending.capacity())
        releaseWatch();
    m_pending.resize(kept + available);
    const qint64 read = m_reply->read(m_pending.data() + kept, available);
    m_pending.resize(kept + std::max<qint64>(read, 0));
    m_bodyBytesRead += std::max<qint64>(read, 0);
    return true;
}

void HttpExchange::onFinished()
{
    if (m_finished || !m_reply)
        return;
    if (!m_headReady) {
        // A failure before the head leaves the status unread on purpose.
        if (m_reply->error() == QNetworkReply::NoError
            || m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            onHead();
    }
    if (m_reply->isOpen())
        takeAvailable();
    m_finished = true;
    m_timer->stop();
    if (m_failure == Failure::none)
        m_failure = classify(m_reply->error(), m_headReady);
    m_change.set();
}

void HttpExchange::abort(Failure reason)
{
    if (m_finished)
        return;
    if (m_failure == Failure::none)
        m_failure = reason;
    // A reply whose error has come in, its finish still on the way, ends here as well: aborting
    // it would report a second error.
    if (isAbortable(m_reply))
        endReply(m_reply); // onFinished() comes from its abort
    else
        onFinished();
}

void HttpExchange::startTimer(std::chrono::milliseconds timeout)
{
    if (!m_finished)
        m_timer->start(timeout);
}

QCoro::Task<bool> HttpExchange::waitForHead()
{
    while (!m_headReady && !m_finished) {
        OneShot<> change = nextChange();
        co_await change;
    }
    // A head that arrived counts even when the connection broke right after it: the body
    // read reports that failure, and the head may already decide the outcome.
    co_return bool(m_headReady);
}

QCoro::Task<bool> HttpExchange::readBody(std::chrono::milliseconds timeout)
{
    m_gapTimer = false;
    // Room for the whole declared body at once, up to a bound a false length cannot push past.
    constexpr qint64 mostSetAside = qint64(1) << 30;
    bool declared = false;
    const qint64 length = header("content-length").toLongLong(&declared);
    if (declared && length > m_pending.size() && m_failure == Failure::none)
        m_pending.reserve(qsizetype(std::min({length, mostSetAside, m_maxBodyBytes.value_or(mostSetAside)})));
    // Watched only in room for the whole body: then it never moves while it grows.
    if (m_watch && declared && length <= m_pending.capacity() && m_failure == Failure::none && !m_finished) {
        m_watching = true;
        if (!m_pending.isEmpty())
            m_watch->grown(m_pending);
    }
    startTimer(timeout);
    while (!m_finished) {
        OneShot<> change = nextChange();
        co_await change;
    }
    // A length that promised more than came holds no room past the body.
    if (m_pending.capacity() - m_pending.size() > std::max<qsizetype>(4096, m_pending.size() / 8)) {
        releaseWatch();
        m_pending.squeeze();
    }
    m_body = std::move(m_pending);
    m_pending.clear();
    if (m_watching && m_failure == Failure::none) {
        m_watching = false;
        m_watch->kept(m_body);
    }
    releaseWatch();
    co_return m_failure == Failure::none;
}

QCoro::Task<std::optional<QByteArray>> HttpExchange::nextChunk(std::chrono::milliseconds gap)
{
    if (m_pending.isEmpty() && !m_finished) {
        m_gapTimer = true;
        startTimer(gap);
        while (m_pending.isEmpty() && !m_finished) {
            OneShot<> change = nextChange();
            co_await change;
        }
    }
    // A failure drops what arrived with it: the body is incomplete either way.
    if (m_failure != Failure::none || m_pending.isEmpty())
        co_return std::nullopt;
    QByteArray chunk = std::move(m_pending);
    m_pending.clear();
    co_return chunk;
}

} // namespace vantorel
