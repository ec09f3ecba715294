#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>

namespace vantorel {

class Clock;
class Timer;

/// One outcome that either an event (succeed/fail) or a time-out on a Clock settles, whichever
/// comes first; later calls change nothing. The platform layers use it to wait for an answer
/// that may never come.
class TimedWait : public QObject
{
    Q_OBJECT

public:
    TimedWait(Clock& clock, std::chrono::milliseconds timeout, QObject* parent = nullptr);

    void succeed();
    void fail();

    bool isSettled() const { return m_settled; }
    bool timedOut() const { return m_timedOut; }

    /// true when succeed() came first; false after fail() or the time-out.
    QCoro::Task<bool> result();

signals:
    void settled(bool ok);

private:
    void settle(bool ok);

    Timer* m_timer;
    bool m_settled = false;
    bool m_ok = false;
    bool m_timedOut = false;
};

} // namespace vantorel
