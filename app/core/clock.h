#pragma once

#include <QDateTime>
#include <QObject>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <chrono>

namespace vantorel {

/// A timer made by a Clock: QTimer's shape, so code can run on real or simulated time.
///
/// Like QTimer it repeats unless setSingleShot(true) was called; start() while active
/// restarts it with the new interval.
class Timer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual void setSingleShot(bool singleShot) = 0;
    virtual bool isSingleShot() const = 0;
    virtual bool isActive() const = 0;
    virtual std::chrono::milliseconds interval() const = 0;

signals:
    void timeout();
};

/// The source of "now" and of timers; handed to every class that compares with now or waits,
/// so that tests run on a FakeClock and never sleep.
class Clock
{
public:
    virtual ~Clock() = default;

    /// Milliseconds since the Unix epoch, UTC.
    virtual qint64 nowMs() const = 0;
    /// nowMs() as a UTC date-time.
    QDateTime now() const;
    /// Milliseconds on a clock that never jumps; only differences are meaningful.
    virtual qint64 monotonicMs() const = 0;
    /// A new, stopped, repeating timer. Without a parent the caller owns it.
    virtual Timer* createTimer(QObject* parent) = 0;

    /// Completes after `duration` has passed on this clock (a negative duration counts as zero).
    QCoro::Task<> sleep(std::chrono::milliseconds duration);

    /// The process's real clock; its timers are QTimers on the calling thread.
    static Clock& system();
};

} // namespace vantorel
