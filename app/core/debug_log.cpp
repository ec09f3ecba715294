/*
 * Sends tagged lines to a replaceable sink at a limited rate, and holds helpers that shorten
 * addresses and name exception types for logs. log() sends a line at once when nothing waits and a
 * token is left; otherwise the line is queued and a single-shot timer calls drain(), which rearms
 * it until nothing waits. One mutex guards the tokens, queue, drop count and sink; refill(),
 * enqueue() and takeDue() expect the caller to hold it. deliver() takes it itself, so it must be
 * called after the lock is released.
 */
#include "core/debug_log.h"

#include "core/clock.h"
#include "core/validation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QObject>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <typeinfo>

#if defined(__GNUG__)
#include <cstdlib>
#include <cxxabi.h>
#endif

namespace vantorel {

namespace {

QString bracketedTag(QStringView tag)
{
    const QStringView trimmed = tag.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("[VN-LOG]");
    if (trimmed.startsWith(u'[') && trimmed.endsWith(u']'))
        return trimmed.toString();
    return u'[' + trimmed.toString() + u']';
}

QString droppedLine(qint64 count)
{
    return QStringLiteral("[VN-LOG] %1 log lines dropped").arg(count);
}

#if defined(__GNUG__)
QString demangled(const char* name)
{
    int status = 0;
    // The result is allocated with malloc, hence the free() below. On failure it is null, which
    // free() accepts, and the raw name is used.
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString result = QString::fromLatin1(status == 0 && readable ? readable : name);
    std::free(readable);
    return result;
}
#endif

bool isWordLikeSegment(QStringView segment)
{
    return std::all_of(segment.begin(), segment.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || u == u'-' || u == u'_' || u == u'.';
    });
}

QtMessageHandler handlerBeforeNoiseFilter = nullptr;

void noiseFilter(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && isQtRegistrationNoise(message))
        return;
    if (handlerBeforeNoiseFilter)
        handlerBeforeNoiseFilter(type, context, message);
}

} // namespace

bool isQtRegistrationNoise(const QString& message)
{
    // Qt's WebEngine plugin registers these types without the "uncreatable" mark that the
    // 6.4 check asks for; nothing the app registers changes what the plugin prints.
    static const QRegularExpression webEngineValueTypes(QRegularExpression::anchoredPattern(
        QStringLiteral("QWebEngine(CertificateError|FullScreenRequest|LoadingInfo) is neither a QObject, "
                       "nor default- and copy-constructible\\. You should not use it as a QML type\\.")));
    return webEngineValueTypes.match(message).hasMatch();
}

void dropQtRegistrationNoise()
{
    // The static makes this run once: a second install would get noiseFilter back as the previous
    // handler, and it would then call itself without end.
    static const bool installed = [] {
        handlerBeforeNoiseFilter = qInstallMessageHandler(noiseFilter);
        return true;
    }();
    Q_UNUSED(installed);
}

DebugLog::DebugLog(Clock& clock, Sink sink, Limits limits)
    : m_clock(clock)
    , m_limits(limits)
    , m_sink(std::move(sink))
    , m_tokens(std::max(1, limits.burst))
    , m_refilledAtMs(clock.monotonicMs())
    , m_context(std::make_unique<QObject>())
{
    // A burst below 1 could never hold a whole token, and the queue needs two places because
    // enqueue() may add a drop note and a line together.
    m_limits.burst = std::max(1, m_limits.burst);
    m_limits.queueLimit = std::max(2, m_limits.queueLimit);
}

DebugLog::DebugLog(Clock& clock, Sink sink)
    : DebugLog(clock, std::move(sink), Limits{})
{ }

DebugLog::~DebugLog()
{
    flush();
}

void DebugLog::refill()
{
    const qint64 now = m_clock.monotonicMs();
    const qint64 elapsed = std::max<qint64>(0, now - m_refilledAtMs);
    m_refilledAtMs = now;
    if (m_limits.interval.count() <= 0) {
        m_tokens = m_limits.burst;
        return;
    }
    // Fractions are kept so that short gaps add up: with a 5 ms interval, 12 ms bring 2.4 tokens,
    // capped at the burst.
    m_tokens = std::min<double>(m_limits.burst, m_tokens + double(elapsed) / double(m_limits.interval.count()));
}

void DebugLog::enqueue(QString line)
{
    const auto limit = std::size_t(m_limits.queueLimit);
    // The lost lines came after those now queued, so their note must go in before the new line,
    // and both need room. With a limit of 2000, 1999 waiting lines make the new line one more
    // loss; at 1998 the note and the line fill the queue.
    if (m_dropped > 0) {
        if (m_queue.size() + 2 > limit) {
            ++m_dropped;
            return;
        }
        m_queue.push_back(droppedLine(m_dropped));
        m_dropped = 0;
    }
    if (m_queue.size() >= limit) {
        ++m_dropped;
        return;
    }
    m_queue.push_back(std::move(line));
}

void DebugLog::takeDue(std::deque<QString>& out)
{
    // Each output line costs one token, the drop note too. The note follows the queue because the
    // lost lines are newer than the queued ones.
    while (m_tokens >= 1.0 && (!m_queue.empty() || m_dropped > 0)) {
        if (m_queue.empty()) {
            out.push_back(droppedLine(m_dropped));
            m_dropped = 0;
        } else {
            out.push_back(std::move(m_queue.front()));
            m_queue.pop_front();
        }
        m_tokens -= 1.0;
    }
}

void DebugLog::log(QStringView tag, QStringView message)
{
    // One entry is one output line: a line break in a message must not forge another entry.
    QString line = bracketedTag(tag) + u' ' + validation::controlCharactersAsSpaces(message);
    std::deque<QString> out;
    bool waiting = false;
    {
        const std::lock_guard lock(m_mutex);
        refill();
        // A free token is not enough: while older lines wait, a new one must queue behind them to
        // keep the order.
        if (m_queue.empty() && m_dropped == 0 && m_tokens >= 1.0) {
            m_tokens -= 1.0;
            out.push_back(std::move(line));
        } else {
            enqueue(std::move(line));
            waiting = true;
        }
    }
    deliver(out);
    if (!waiting)
        return;
    if (!QCoreApplication::instance()) {
        // Without an event loop nothing could drain the queue later.
        flush();
    } else if (QThread::currentThread() == m_context->thread()) {
        armDrainTimer();
    } else {
        // The drain timer lives on the thread of m_context and must be started there, so other
        // threads post the call to its event loop.
        QMetaObject::invokeMethod(
            m_context.get(), [this] { armDrainTimer(); }, Qt::QueuedConnection);
    }
}

void DebugLog::armDrainTimer()
{
    const std::lock_guard lock(m_mutex);
    if (m_queue.empty() && m_dropped == 0)
        return;
    if (!m_drainTimer) {
        m_drainTimer = m_clock.createTimer(m_context.get());
        m_drainTimer->setSingleShot(true);
        QObject::connect(m_drainTimer, &Timer::timeout, m_context.get(), [this] { drain(); });
    }
    // A running timer is left alone, since restarting it on every log call could keep pushing the
    // drain back.
    if (m_drainTimer->isActive())
        return;
    // Waits until one whole token is there: 0.5 tokens at a 5 ms interval lack 2.5 ms, rounded up
    // to 3. The minimum of 1 ms avoids a zero-delay timer.
    const double missing = std::max(0.0, 1.0 - m_tokens);
    const auto wait = qint64(std::ceil(missing * double(m_limits.interval.count())));
    m_drainTimer->start(std::chrono::milliseconds(std::max<qint64>(wait, 1)));
}

void DebugLog::drain()
{
    std::deque<QString> out;
    {
        const std::lock_guard lock(m_mutex);
        refill();
        takeDue(out);
    }
    deliver(out);
    armDrainTimer();
}

void DebugLog::flush()
{
    std::deque<QString> out;
    {
        const std::lock_guard lock(m_mutex);
        // Empties the queue whatever the tokens say, and spends none.
        out.swap(m_queue);
        if (m_dropped > 0) {
            out.push_back(droppedLine(m_dropped));
            m_dropped = 0;
        }
    }
    deliver(out);
}

void DebugLog::deliver(std::deque<QString>& lines)
{
    if (lines.empty())
        return;
    // A copy is called outside the lock, so a sink may itself log or replace the sink without
    // deadlocking on the mutex.
    Sink sink;
    {
        const std::lock_guard lock(m_mutex);
        sink = m_sink;
    }
    if (!sink)
        return;
    for (const QString& line : lines) {
        try {
            sink(line);
        } catch (...) {
            // A failing sink must not turn a log call into a failure of the caller.
        }
    }
}

int DebugLog::pending() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_queue.size()) + (m_dropped > 0 ? 1 : 0);
}

DebugLog::Sink DebugLog::setSink(Sink sink)
{
    const std::lock_guard lock(m_mutex);
    std::swap(m_sink, sink);
    return sink;
}

DebugLog::Sink DebugLog::debugOutputSink()
{
    return [](const QString& line) { qDebug().noquote() << line; };
}

DebugLog& DebugLog::instance()
{
    static DebugLog log(Clock::system(), debugOutputSink());
    return log;
}

void vnLog(QStringView tag, QStringView message)
{
    DebugLog::instance().log(tag, message);
}

QString redactUrlForLog(const QUrl& address)
{
    if (address.isEmpty())
        return QStringLiteral("(no address)");
    if (!address.isValid() || address.scheme().isEmpty())
        return QStringLiteral("(invalid address)");

    const QString scheme = address.scheme().toLower();
    QString host = address.host(QUrl::FullyEncoded);
    if (host.isEmpty()) {
        const bool hasRest = !address.path().isEmpty() || address.hasQuery() || address.hasFragment();
        return scheme + (hasRest ? QStringLiteral(":…") : QStringLiteral(":"));
    }
    // QUrl gives an IPv6 host without its brackets; they are put back so that a port stays
    // distinct from the address.
    if (host.contains(u':'))
        host = u'[' + host + u']';

    QString text = scheme + QStringLiteral("://") + host;
    if (address.port() >= 0)
        text += u':' + QString::number(address.port());

    const QString path = address.path(QUrl::FullyEncoded);
    const QStringList segments = path.split(u'/');
    QStringList shown;
    shown.reserve(segments.size());
    for (const QString& segment : segments) {
        // A kiosk token may be all lower-case letters, so what follows "kiosk" is never a word.
        const bool afterKiosk = !shown.isEmpty() && shown.constLast() == QLatin1String("kiosk");
        // Twenty lower-case letters are hidden after "/kiosk/" but shown after "/help/"; a segment
        // of 15 characters or fewer is shown in both places.
        const bool secret = segment.size() >= 16 && (afterKiosk || !isWordLikeSegment(segment));
        shown.append(secret ? QStringLiteral("…") : segment);
    }
    return text + shown.join(u'/');
}

QString exceptionTypeName(const std::exception& error)
{
#if defined(__GNUG__)
    return demangled(typeid(error).name());
#else
    return QString::fromLatin1(typeid(error).name());
#endif
}

QString currentExceptionTypeName()
{
    if (!std::current_exception())
        return QStringLiteral("unknown");
#if defined(__GNUG__)
    // Reads the type from the runtime, so it also names thrown types that do not derive from
    // std::exception, which the other branch reports as unknown.
    if (const std::type_info* type = abi::__cxa_current_exception_type())
        return demangled(type->name());
    return QStringLiteral("unknown");
#else
    try {
        throw;
    } catch (const std::exception& error) {
        return exceptionTypeName(error);
    } catch (...) {
        return QStringLiteral("unknown");
    }
#endif
}

} // namespace vantorel
