/*
 * Runs one HTTP reply as awaitable steps: wait for the head, then read the body whole or piece by
 * piece. Reply signals, the timer and the abort trigger change the state (headReady_, pending_,
 * finished_, failure_) and wake the waiter, and the coroutines then test that state again. One
 * timer serves the head, the whole body and the gaps between pieces in turn. The first failure
 * recorded is the one that stays.
 */
#include "live_map/http_exchange.h"

#include "core/clock.h"

#include <QNetworkReply>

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
    // The ranges catch codes not named above: those below the proxy block count as socket
    // failures, the proxy block itself as other.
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
    , reply_(reply)
    , timer_(clock.createTimer(this))
    , trigger_(std::move(trigger))
{
    timer_->setSingleShot(true);
    connect(timer_, &Timer::timeout, this, [this] { abort(Failure::timedOut); });
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpExchange::onHead);
    connect(reply, &QNetworkReply::readyRead, this, &HttpExchange::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &HttpExchange::onFinished);
    timer_->start(headTimeout);
    if (trigger_) {
        connect(trigger_->signal(), &AbortSignal::fired, this, [this] { abort(Failure::aborted); });
        // The trigger may have fired before the connection was made, and that signal will not come
        // again.
        if (trigger_->isFired())
            abort(Failure::aborted);
    }
}

HttpExchange::~HttpExchange()
{
    if (reply_) {
        // Disconnecting comes first because abort() emits finished, which would otherwise call
        // onFinished on an object being destroyed.
        reply_->disconnect(this);
        if (reply_->isRunning())
            reply_->abort();
        reply_->deleteLater();
    }
}

void HttpExchange::onHead()
{
    if (headReady_ || !reply_)
        return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status code this is not yet the head, so the timer keeps running.
    if (!status.isValid())
        return;
    statusCode_ = status.toInt();
    for (const auto& [name, value] : reply_->rawHeaderPairs()) {
        const QByteArray key = name.toLower();
        QByteArray normalised = value;
        // Qt joins repeated Set-Cookie lines with line feeds; readers expect commas.
        if (key == "set-cookie")
            normalised.replace('\n', ", ");
        // Names differing only in case share one entry: "Vary: a" and "vary: b" give "a, b" under
        // "vary".
        if (headers_.contains(key))
            headers_[key] += ", " + normalised;
        else
            headers_.insert(key, normalised);
    }
    headReady_ = true;
    timer_->stop();
    waiter_.wake();
}

void HttpExchange::onReadyRead()
{
    if (!reply_)
        return;
    if (!headReady_)
        onHead();
    pending_ += reply_->readAll();
    if (!pending_.isEmpty()) {
        // A gap time-out ends with each piece; a whole-body time-out runs on.
        if (gapTimer_)
            timer_->stop();
        waiter_.wake();
    }
}

void HttpExchange::onFinished()
{
    if (finished_ || !reply_)
        return;
    if (!headReady_) {
        // A failure before the head leaves the status unread on purpose.
        if (reply_->error() == QNetworkReply::NoError || reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            onHead();
    }
    // An aborted reply is already closed, and Qt warns about reads from a closed device.
    if (reply_->isOpen())
        pending_ += reply_->readAll();
    finished_ = true;
    timer_->stop();
    // A reason set by abort stays, so a time-out is not turned into the cancel error that
    // reply_->abort() causes.
    if (failure_ == Failure::none)
        failure_ = classify(reply_->error(), headReady_);
    waiter_.wake();
}

void HttpExchange::abort(Failure reason)
{
    if (finished_)
        return;
    if (failure_ == Failure::none)
        failure_ = reason;
    // Aborting a running reply emits finished, which leads to onFinished; a reply no longer
    // running needs the direct call.
    if (reply_ && reply_->isRunning())
        reply_->abort();
    else
        onFinished();
}

void HttpExchange::startTimer(std::chrono::milliseconds timeout)
{
    if (!finished_)
        timer_->start(timeout);
}

QCoro::Task<bool> HttpExchange::waitForHead()
{
    // A wake only says that something changed, so the condition is tested after each one.
    while (!headReady_ && !finished_) {
        co_await waiter_.next();
    }
    // A head that arrived counts even when the connection broke right after it: the body
    // read reports that failure, and the head may already decide the outcome.
    co_return headReady_;
}

QCoro::Task<bool> HttpExchange::readBody(std::chrono::milliseconds timeout)
{
    gapTimer_ = false;
    startTimer(timeout);
    while (!finished_) {
        co_await waiter_.next();
    }
    // Takes everything still pending, even after a failure; the returned bool tells whether the
    // body is complete.
    body_ = std::move(pending_);
    pending_.clear();
    co_return failure_ == Failure::none;
}

QCoro::Task<std::optional<QByteArray>> HttpExchange::nextChunk(std::chrono::milliseconds gap)
{
    // Data already waiting is returned at once without starting the timer. An empty result means
    // either the end or a failure.
    if (pending_.isEmpty() && !finished_) {
        gapTimer_ = true;
        startTimer(gap);
        while (pending_.isEmpty() && !finished_) {
            co_await waiter_.next();
        }
    }
    // A failure drops what arrived with it: the body is incomplete either way.
    if (failure_ != Failure::none || pending_.isEmpty())
        co_return std::nullopt;
    QByteArray chunk = std::move(pending_);
    pending_.clear();
    co_return chunk;
}

} // namespace vantorel
