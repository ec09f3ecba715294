/*
 * Simulated time for tests, kept as one monotonic counter plus an offset that yields the wall
 * time. Starting a timer stores its absolute due time and takes an order number from the clock.
 * advance() repeatedly picks the earliest due timer, moves the counter to it, fires it and drains
 * events. Clock and timers hold raw pointers to each other, and whichever is destroyed first
 * clears the other's link.
 */
#include "support/core/fake_clock.h"

#include <QCoreApplication>

#include <stdexcept>

namespace vantorel {

class FakeTimer final : public Timer
{
public:
    FakeTimer(FakeClock* clock, QObject* parent)
        : Timer(parent)
        , m_clock(clock)
    { }

    ~FakeTimer() override
    {
        if (m_clock)
            m_clock->detach(this);
    }

    void start(std::chrono::milliseconds interval) override
    {
        // A negative interval counts as zero; a single-shot timer started so is due at once, and
        // even advance(0) fires it.
        if (interval < std::chrono::milliseconds::zero())
            interval = std::chrono::milliseconds::zero();
        if (!m_singleShot && interval == std::chrono::milliseconds::zero())
            throw std::invalid_argument("FakeClock cannot run a periodic timer with a zero interval");
        m_interval = interval;
        m_active = true;
        if (m_clock) {
            m_dueAtMs = m_clock->m_monotonicMs + interval.count();
            m_clock->schedule(this);
        }
    }

    void stop() override { m_active = false; }
    void setSingleShot(bool singleShot) override { m_singleShot = singleShot; }
    bool isSingleShot() const override { return m_singleShot; }
    bool isActive() const override { return m_active && m_clock; }
    std::chrono::milliseconds interval() const override { return m_interval; }

    void fire()
    {
        // State is settled before the signal goes out, so a slot that calls stop() or start() has
        // the last word. With a period of 10 started at 0, advance(25) fires at 10 and 20 and
        // leaves 30 as the next due time.
        if (m_singleShot) {
            m_active = false;
        } else {
            m_dueAtMs += m_interval.count();
            m_clock->schedule(this);
        }
        emit timeout();
    }

    FakeClock* m_clock;
    std::chrono::milliseconds m_interval{0};
    bool m_singleShot = false;
    bool m_active = false;
    qint64 m_dueAtMs = 0;
    quint64 m_order = 0;
};

FakeClock::FakeClock(qint64 startMs)
    : m_wallOffsetMs(startMs)
{ }

FakeClock::~FakeClock()
{
    // A timer that outlives the clock then reports itself inactive and skips detach() in its
    // destructor.
    for (FakeTimer* timer : std::as_const(m_timers))
        timer->m_clock = nullptr;
}

qint64 FakeClock::nowMs() const
{
    return m_wallOffsetMs + m_monotonicMs;
}

qint64 FakeClock::monotonicMs() const
{
    return m_monotonicMs;
}

Timer* FakeClock::createTimer(QObject* parent)
{
    auto* timer = new FakeTimer(this, parent);
    m_timers.append(timer);
    return timer;
}

void FakeClock::setNowMs(qint64 nowMs)
{
    // With the monotonic time at 500, setting 2000 stores 1500, so nowMs() gives 2100 after
    // advance(100).
    m_wallOffsetMs = nowMs - m_monotonicMs;
}

void FakeClock::schedule(FakeTimer* timer)
{
    // A restart takes a new number, which puts the timer behind others already due at the same
    // millisecond.
    timer->m_order = ++m_sequence;
}

void FakeClock::detach(FakeTimer* timer)
{
    m_timers.removeOne(timer);
}

FakeTimer* FakeClock::nextDue(qint64 until) const
{
    FakeTimer* next = nullptr;
    for (FakeTimer* timer : m_timers) {
        if (!timer->m_active || timer->m_dueAtMs > until)
            continue;
        if (!next || timer->m_dueAtMs < next->m_dueAtMs
            || (timer->m_dueAtMs == next->m_dueAtMs && timer->m_order < next->m_order))
            next = timer;
    }
    return next;
}

void FakeClock::deliverPostedEvents()
{
    if (!QCoreApplication::instance())
        return;
    // Events posted while delivering (a resumed coroutine queueing its next step) need
    // further passes; a few are plenty for the chains our code builds.
    for (int pass = 0; pass < 8; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void FakeClock::advance(std::chrono::milliseconds duration)
{
    if (duration < std::chrono::milliseconds::zero())
        throw std::invalid_argument("FakeClock cannot move backwards");
    if (m_advancing)
        throw std::logic_error("FakeClock::advance called from a timer it fired");
    m_advancing = true;
    const qint64 target = m_monotonicMs + duration.count();
    try {
        // The search starts afresh each round because slots and events may start, stop or delete
        // timers.
        while (FakeTimer* timer = nextDue(target)) {
            m_monotonicMs = timer->m_dueAtMs;
            timer->fire();
            deliverPostedEvents();
        }
    } catch (...) {
        // Without this reset, one throwing slot would make every later advance() fail; time stays
        // where it had got to.
        m_advancing = false;
        throw;
    }
    m_monotonicMs = target;
    // Cleared before the last delivery, so a handler run there may call advance() itself.
    m_advancing = false;
    deliverPostedEvents();
}

int FakeClock::activeTimerCount() const
{
    int count = 0;
    for (const FakeTimer* timer : m_timers)
        count += timer->m_active ? 1 : 0;
    return count;
}

qint64 FakeClock::msUntilNextTimer() const
{
    // -1 doubles as "none found yet", so the first active timer always replaces it.
    qint64 best = -1;
    for (const FakeTimer* timer : m_timers) {
        if (timer->m_active && (best < 0 || timer->m_dueAtMs - m_monotonicMs < best))
            best = timer->m_dueAtMs - m_monotonicMs;
    }
    return best;
}

} // namespace vantorel
