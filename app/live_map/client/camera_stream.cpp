/*
 * Downloads one HTTP body into a file on a separate thread and reports to the owner's thread. The
 * owner's calls reach the Worker as queued events. The worker answers by changing Shared under its
 * mutex and posting takeNews(), which copies the state into plain members that the owner's
 * coroutines read without a lock. The expected order is open(), writeTo(), then next() until the
 * progress says ended; between the head and the file name the worker pauses until writeTo() or
 * stop() wakes it.
 */
#include "live_map/client/camera_stream.h"

#include "core/clock.h"
#include "transport/single_shot_request.h"

#include <QFile>
#include <QMutex>
#include <QThread>

namespace vantorel {

namespace {

// The owner keeps the real time limits on its own clock.
constexpr std::chrono::hours unlimited{24};

} // namespace

// Both threads touch this, under the mutex. newsPosted stays true from the posting of takeNews()
// until that call runs, and version rises with each published progress, so the owner can tell new
// progress from news of the head alone.
struct CameraStream::Shared
{
    QMutex mutex;
    bool newsPosted = false;
    bool headDone = false;
    bool headed = false;
    int statusCode = 0;
    QHash<QByteArray, QByteArray> headers;
    HttpExchange::Failure headFailure = HttpExchange::Failure::none;
    quint64 version = 0;
    Progress progress;
};

/// The thread's side: the request and the file. Everything here runs on the stream's thread.
class CameraStream::Worker : public QObject
{
public:
    Worker(std::shared_ptr<Shared> shared, CameraStream* owner)
        : m_shared(std::move(shared))
        , m_owner(owner)
    {
    }

    void start(QUrl url, QList<std::pair<QByteArray, QByteArray>> headers, QSslConfiguration ssl)
    {
        auto running = run(std::move(url), std::move(headers), std::move(ssl));
        Q_UNUSED(running)
    }

    void writeTo(QString path, qint64 limit)
    {
        m_path = std::move(path);
        m_limit = limit;
        m_go.set();
    }

    void stop(HttpExchange::Failure reason)
    {
        // The first reason stays: the `other` that end() passes does not replace an earlier
        // abort's reason.
        if (!m_stopped)
            m_stopped = reason;
        if (m_exchange)
            m_exchange->abort(reason);
        // Wakes run() when it is waiting for a path; its loop then sees m_stopped and leaves.
        m_go.set();
    }

    /// The owner goes: stop, and end the thread once the request has wound down.
    void end()
    {
        m_ending = true;
        stop(HttpExchange::Failure::other);
        // While run() is active it still needs the event loop to wind down, so the quit is left to
        // its last step.
        if (!m_running)
            thread()->quit();
    }

private:
    template <typename Change>
    void publish(Change&& change)
    {
        QMutexLocker lock(&m_shared->mutex);
        change(*m_shared);
        // Only a change that finds no news pending posts a call: three pieces written before the
        // owner's loop turns give one takeNews(), which sees the total after the third.
        const bool post = !m_shared->newsPosted;
        m_shared->newsPosted = true;
        lock.unlock();
        if (post)
            QMetaObject::invokeMethod(m_owner, [owner = m_owner] { owner->takeNews(); }, Qt::QueuedConnection);
    }

    void publishProgress(const Progress& progress)
    {
        publish([&progress](Shared& shared) {
            shared.progress = progress;
            ++shared.version;
        });
    }

    QCoro::Task<> run(QUrl url, QList<std::pair<QByteArray, QByteArray>> headers, QSslConfiguration ssl)
    {
        m_running = true;
        Progress progress;
        {
            // The exchange lives in this inner block so that it is destroyed before the end is
            // published and before the thread may quit.
            SingleShotRequest exchange(Clock::system(), std::nullopt);
            bool headed = false;
            if (!m_stopped) {
                m_exchange = &exchange;
                auto opening = exchange.open("GET", url, headers, {}, ssl, unlimited);
                headed = co_await opening;
            }
            // Published even when no head came or a stop arrived first, or the owner's open()
            // would have nothing to wake it.
            publish([&](Shared& shared) {
                shared.headDone = true;
                shared.headed = headed;
                shared.statusCode = exchange.statusCode();
                shared.headers = exchange.headers();
                shared.headFailure = m_stopped.value_or(exchange.failure());
            });
            // writeTo() or stop() may have run while the request was opening, so the conditions
            // are tested before waiting; each wait gets a new one-shot.
            while (headed && !m_path && !m_stopped) {
                OneShot<> go = m_go = OneShot<>(this);
                co_await go;
            }
            if (headed && m_path && !m_stopped) {
                auto writing = writeBody(exchange, progress);
                co_await writing;
            }
            // A reason given to stop() outranks the failure the connection reports as a result of
            // it.
            progress.failure = m_stopped.value_or(exchange.failure());
            m_exchange = nullptr;
        }
        progress.ended = true;
        publishProgress(progress);
        m_running = false;
        if (m_ending)
            thread()->quit();
    }

    QCoro::Task<> writeBody(SingleShotRequest& exchange, Progress& progress)
    {
        QFile file(*m_path);
        // Unbuffered: each piece is on disk once written, and the worker holds no copy of it.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            progress.diskFailed = true;
            co_return;
        }
        for (;;) {
            auto next = exchange.nextChunk(unlimited);
            const std::optional<QByteArray> chunk = co_await next;
            if (!chunk)
                break;
            // Comparing with what is left avoids a sum that could overflow. With a limit of 100
            // and 90 written, a piece of 10 bytes is taken and one of 11 ends the download.
            if (chunk->size() > m_limit - progress.total) {
                progress.tooLong = true;
                break;
            }
            // The first pieces may be short: 5 bytes and then 20 give 5 plus the next 7.
            if (progress.signature.size() < 12)
                progress.signature += chunk->left(12 - progress.signature.size());
            if (file.write(*chunk) != chunk->size()) {
                progress.diskFailed = true;
                break;
            }
            progress.total += chunk->size();
            publishProgress(progress);
        }
        if (!file.flush())
            progress.diskFailed = true;
        file.close();
        // close() returns nothing, so a failure in it shows only through error().
        if (file.error() != QFileDevice::NoError)
            progress.diskFailed = true;
    }

    std::shared_ptr<Shared> m_shared;
    CameraStream* m_owner;
    SingleShotRequest* m_exchange = nullptr;
    OneShot<> m_go{this};
    std::optional<QString> m_path;
    qint64 m_limit = 0;
    std::optional<HttpExchange::Failure> m_stopped;
    bool m_running = false;
    bool m_ending = false;
};

CameraStream::CameraStream(QObject* parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
    , m_thread(new QThread)
    , m_worker(new Worker(m_shared, this))
{
    m_thread->setObjectName(QStringLiteral("camera download"));
    // The worker has no parent because moveToThread() refuses an object that has one, so the
    // destructor deletes it by hand.
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

CameraStream::~CameraStream()
{
    // Queued behind any earlier calls, so those run first. The wait blocks until the worker's
    // event loop has ended, and only then are worker and thread deleted; a takeNews() still queued
    // for this object is dropped with it.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->end(); }, Qt::QueuedConnection);
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

void CameraStream::takeNews()
{
    QMutexLocker lock(&m_shared->mutex);
    // Cleared under the same lock as the copying below, so a change made after this copy posts a
    // call of its own.
    m_shared->newsPosted = false;
    if (m_shared->headDone && !m_headSeen) {
        m_headSeen = true;
        m_headed = m_shared->headed;
        m_statusCode = m_shared->statusCode;
        m_headers = m_shared->headers;
        m_headFailure = m_shared->headFailure;
    }
    if (m_shared->version != m_version) {
        m_version = m_shared->version;
        m_seen = m_shared->progress;
        m_fresh = true;
    }
    lock.unlock();
    // The mutex is released first because a coroutine woken by this may call abort(), which locks
    // it again.
    m_change.set();
}

// The owner's own abort reason comes first, then a failure before the head, then the body's.
HttpExchange::Failure CameraStream::failure() const
{
    if (m_stoppedFor)
        return *m_stoppedFor;
    if (m_headSeen && !m_headed)
        return m_headFailure;
    return m_seen.failure;
}

QCoro::Task<bool> CameraStream::open(QUrl url, QList<std::pair<QByteArray, QByteArray>> headers,
                                     QSslConfiguration ssl)
{
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, url = std::move(url), headers = std::move(headers), ssl = std::move(ssl)] {
            worker->start(url, headers, ssl);
        },
        Qt::QueuedConnection);
    // News can wake this without the awaited change, so the conditions are tested again after each
    // wait.
    while (!m_headSeen && !m_stoppedFor) {
        OneShot<> change = nextChange();
        co_await change;
    }
    co_return m_headSeen && m_headed && !m_stoppedFor;
}

void CameraStream::writeTo(const QString& path, qint64 limit)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, path, limit] { worker->writeTo(path, limit); }, Qt::QueuedConnection);
}

QCoro::Task<CameraStream::Progress> CameraStream::next()
{
    // Progress that arrived since the last call is merged into its latest state. Once ended,
    // nothing is awaited and the same end is returned again.
    while (!m_fresh && !m_seen.ended) {
        OneShot<> change = nextChange();
        co_await change;
    }
    m_fresh = false;
    Progress progress = m_seen;
    // The worker may have met an end of its own while the abort was on its way; the owner still
    // gets the reason it gave.
    if (progress.ended && m_stoppedFor)
        progress.failure = *m_stoppedFor;
    co_return progress;
}

void CameraStream::abort(HttpExchange::Failure reason)
{
    {
        // A stream that already ended keeps the end it met.
        QMutexLocker lock(&m_shared->mutex);
        // Asks the shared progress, not m_seen, because the end may be published while its
        // takeNews() is still queued.
        if (m_stoppedFor || m_shared->progress.ended)
            return;
    }
    m_stoppedFor = reason;
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, reason] { worker->stop(reason); }, Qt::QueuedConnection);
    // Wakes a waiting open() now, without waiting for the worker to wind down.
    m_change.set();
}

} // namespace vantorel
