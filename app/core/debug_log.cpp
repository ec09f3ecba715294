#include "core/debug_log.h"

#include "core/clock.h"
#include "core/validation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <typeinfo>

#if defined(__GNUG__)
#include <cxxabi.h>
#include <cstdlib>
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

} // namespace

DebugLog::DebugLog(Clock& clock, Sink sink, Limits limits)
    : clock_(clock)
    , limits_(limits)
    , sink_(std::move(sink))
    , tokens_(std::max(1, limits.burst))
    , refilledAtMs_(clock.monotonicMs())
    , context_(std::make_unique<QObject>())
{
    limits_.burst = std::max(1, limits_.burst);
    limits_.queueLimit = std::max(2, limits_.queueLimit);
}

DebugLog::DebugLog(Clock& clock, Sink sink)
    : DebugLog(clock, std::move(sink), Limits{})
{
}

DebugLog::~DebugLog()
{
    flush();
}

void DebugLog::refill()
{
    const qint64 now = clock_.monotonicMs();
    const qint64 elapsed = std::max<qint64>(0, now - refilledAtMs_);
    refilledAtMs_ = now;
    if (limits_.interval.count() <= 0) {
        tokens_ = limits_.burst;
        return;
    }
    tokens_ = std::min<double>(limits_.burst,
                               tokens_ + double(elapsed) / double(limits_.interval.count()));
}

void DebugLog::enqueue(QString line)
{
    const auto limit = std::size_t(limits_.queueLimit);
    if (dropped_ > 0) {
        if (queue_.size() + 2 > limit) {
            ++dropped_;
            return;
        }
        queue_.push_back(droppedLine(dropped_));
        dropped_ = 0;
    }
    if (queue_.size() >= limit) {
        ++dropped_;
        return;
    }
    queue_.push_back(std::move(line));
}

void DebugLog::takeDue(std::deque<QString>& out)
{
    while (tokens_ >= 1.0 && (!queue_.empty() || dropped_ > 0)) {
        if (queue_.empty()) {
            out.push_back(droppedLine(dropped_));
            dropped_ = 0;
        } else {
            out.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        tokens_ -= 1.0;
    }
}

void DebugLog::log(QStringView tag, QStringView message)
{
    // One entry is one output line: a line break in a message must not forge another entry.
    QString line = bracketedTag(tag) + u' ' + validation::controlCharactersAsSpaces(message);
    std::deque<QString> out;
    bool waiting = false;
    {
        const std::lock_guard lock(mutex_);
        refill();
        if (queue_.empty() && dropped_ == 0 && tokens_ >= 1.0) {
            tokens_ -= 1.0;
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
    } else if (QThread::currentThread() == context_->thread()) {
        armDrainTimer();
    } else {
        QMetaObject::invokeMethod(context_.get(), [this] { armDrainTimer(); }, Qt::QueuedConnection);
    }
}

void DebugLog::armDrainTimer()
{
    const std::lock_guard lock(mutex_);
    if (queue_.empty() && dropped_ == 0)
        return;
    if (!drainTimer_) {
        drainTimer_ = clock_.createTimer(context_.get());
        drainTimer_->setSingleShot(true);
        QObject::connect(drainTimer_, &Timer::timeout, context_.get(), [this] { drain(); });
    }
    if (drainTimer_->isActive())
        return;
    const double missing = std::max(0.0, 1.0 - tokens_);
    const auto wait = qint64(std::ceil(missing * double(limits_.interval.count())));
    drainTimer_->start(std::chrono::milliseconds(std::max<qint64>(wait, 1)));
}

void DebugLog::drain()
{
    std::deque<QString> out;
    {
        const std::lock_guard lock(mutex_);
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
        const std::lock_guard lock(mutex_);
        out.swap(queue_);
        if (dropped_ > 0) {
            out.push_back(droppedLine(dropped_));
            dropped_ = 0;
        }
    }
    deliver(out);
}

void DebugLog::deliver(std::deque<QString>& lines)
{
    if (lines.empty())
        return;
    Sink sink;
    {
        const std::lock_guard lock(mutex_);
        sink = sink_;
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
    const std::lock_guard lock(mutex_);
    return int(queue_.size()) + (dropped_ > 0 ? 1 : 0);
}

DebugLog::Sink DebugLog::setSink(Sink sink)
{
    const std::lock_guard lock(mutex_);
    std::swap(sink_, sink);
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
    if (host.contains(u':'))
        host = u'[' + host + u']';

    QString text = scheme + QStringLiteral("://") + host;
    if (address.port() >= 0)
        text += u':' + QString::number(address.port());

    const QString path = address.path(QUrl::FullyEncoded);
    const QStringList segments = path.split(u'/');
    QStringList shown;
    shown.reserve(segments.size());
    for (const QString& segment : segments)
        shown.append(segment.size() >= 16 && !isWordLikeSegment(segment) ? QStringLiteral("…") : segment);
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
