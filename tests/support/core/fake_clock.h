#pragma once

#include "core/clock.h"

#include <QList>

namespace vantorel {

class FakeTimer;

/// A Clock that moves only when told to, for tests: advance() fires the due timers in
/// time order and lets the event loop run after each one.
///
/// Timers run on the monotonic time; setNowMs() moves only the wall clock, as a system
/// clock change would. A periodic timer needs an interval above zero on this clock.
class FakeClock final : public Clock
{
public:
    /// 5 March 2024 00:00:00 UTC, an arbitrary fixed start.
    static constexpr qint64 defaultStartMs = 1709596800000;

    explicit FakeClock(qint64 startMs = defaultStartMs);
    ~FakeClock() override;

    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    qint64 nowMs() const override;
    qint64 monotonicMs() const override;
    Timer* createTimer(QObject* parent) override;

    /// Moves both clocks forward by `duration`, firing each timer that falls due on the way at
    /// its due time: earliest first, timers due together in the order they were (re)started,
    /// periodic ones as often as they fall due. Timers started or stopped by a firing take part
    /// at once. After each firing, and once at the end, posted events are delivered, so a
    /// coroutine resumed by a timer runs on before the next timer fires.
    void advance(std::chrono::milliseconds duration);
    /// Sets the wall clock; timers and the monotonic clock are not affected.
    void setNowMs(qint64 nowMs);

    /// Timers that are running now.
    int activeTimerCount() const;
    /// Milliseconds until the next running timer is due, or -1 when none runs.
    qint64 msUntilNextTimer() const;

private:
    friend class FakeTimer;

    void schedule(FakeTimer* timer);
    void detach(FakeTimer* timer);
    FakeTimer* nextDue(qint64 until) const;
    static void deliverPostedEvents();

    qint64 m_wallOffsetMs;
    qint64 m_monotonicMs = 0;
    quint64 m_sequence = 0;
    bool m_advancing = false;
    QList<FakeTimer*> m_timers;
};

} // namespace vantorel
