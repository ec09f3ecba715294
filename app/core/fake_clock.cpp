/*
 * Runs timers on time that moves only by hand, so that timeouts come from advance() alone, in
 * order of due time. One monotonic counter decides when timers fire; wall time is that counter
 * plus an offset, which setNowMs() changes. Timers register with the clock when created, and
 * whichever of the two is destroyed first cuts the link to the other. advance() picks the next due
 * timer, moves time to it, fires it and delivers queued events before it looks again.
 */
#include "core/fake_clock.h"

#include <QCoreApplication>

#include <stdexcept>

namespace vantorel {

class FakeTimer final : public Timer
{
public:
    FakeTimer(FakeClock* clock, QObject* parent)
        : Timer(parent)
        , clock_(clock)
    {
    }

    ~FakeTimer() override
    {
        if (clock_)
            clock_->detach(this);
    }

    void start(std::chrono::milliseconds interval) override
    {
        if (interval < std::chrono::milliseconds::zero())
            interval = std::chrono::milliseconds::zero();
        if (!singleShot_ && interval == std::chrono::milliseconds::zero())
            throw std::invalid_argument("FakeClock cannot run a periodic timer with a zero interval");
        interval_ = interval;
        active_ = true;
        // Once the clock is gone, start() still records the interval, but isActive() stays false.
        if (clock_) {
            dueAtMs_ = clock_->monotonicMs_ + interval.count();
            clock_->schedule(this);
        }
    }

    void stop() override { active_ = false; }
    void setSingleShot(bool singleShot) override { singleShot_ = singleShot; }
    bool isSingleShot() const override { return singleShot_; }
    bool isActive() const override { return active_ && clock_; }
    std::chrono::milliseconds interval() const override { return interval_; }

    void fire()
    {
        if (singleShot_) {
            active_ = false;
        } else {
            // Counts from the previous due time, so the period doesn't drift; the new order number
            // puts it behind timers already waiting for the same moment.
            dueAtMs_ += interval_.count();
            clock_->schedule(this);
        }
        // Signals last, so that a slot can stop or restart the timer and have that stand.
        emit timeout();
    }

    FakeClock* clock_;
    std::chrono::milliseconds interval_{0};
    bool singleShot_ = false;
    bool active_ = false;
    qint64 dueAtMs_ = 0;
    quint64 order_ = 0;
};

FakeClock::FakeClock(qint64 startMs)
    : wallOffsetMs_(startMs)
{
}

FakeClock::~FakeClock()
{
    for (FakeTimer* timer : std::as_const(timers_))
        timer->clock_ = nullptr;
}

qint64 FakeClock::nowMs() const
{
    return wallOffsetMs_ + monotonicMs_;
}

qint64 FakeClock::monotonicMs() const
{
    return monotonicMs_;
}

Timer* FakeClock::createTimer(QObject* parent)
{
    auto* timer = new FakeTimer(this, parent);
    timers_.append(timer);
    return timer;
}

void FakeClock::setNowMs(qint64 nowMs)
{
    // With a start of 1000 and 500 ms advanced, setNowMs(5000) makes the offset 4500; pending
    // timers keep their due times.
    wallOffsetMs_ = nowMs - monotonicMs_;
}

void FakeClock::schedule(FakeTimer* timer)
{
    timer->order_ = ++sequence_;
}

void FakeClock::detach(FakeTimer* timer)
{
    timers_.removeOne(timer);
}

FakeTimer* FakeClock::nextDue(qint64 until) const
{
    FakeTimer* next = nullptr;
    for (FakeTimer* timer : timers_) {
        if (!timer->active_ || timer->dueAtMs_ > until)
            continue;
        // Of timers due together, the one scheduled first wins.
        if (!next || timer->dueAtMs_ < next->dueAtMs_
            || (timer->dueAtMs_ == next->dueAtMs_ && timer->order_ < next->order_))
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
    if (advancing_)
        throw std::logic_error("FakeClock::advance called from a timer it fired");
    advancing_ = true;
    const qint64 target = monotonicMs_ + duration.count();
    try {
        // Asks afresh each time, since a slot may start, stop or delete timers. In advance(250), a
        // periodic 100 ms timer started at 0 fires at 100 and 200, and time ends at 250.
        while (FakeTimer* timer = nextDue(target)) {
            monotonicMs_ = timer->dueAtMs_;
            timer->fire();
            deliverPostedEvents();
        }
    } catch (...) {
        // Without this reset, one throwing slot would make later calls fail as nested.
        advancing_ = false;
        throw;
    }
    monotonicMs_ = target;
    advancing_ = false;
    deliverPostedEvents();
}

int FakeClock::activeTimerCount() const
{
    int count = 0;
    for (const FakeTimer* timer : timers_)
        count += timer->active_ ? 1 : 0;
    return count;
}

qint64 FakeClock::msUntilNextTimer() const
{
    // -1 means that no timer is active.
    qint64 best = -1;
    for (const FakeTimer* timer : timers_) {
        if (timer->active_ && (best < 0 || timer->dueAtMs_ - monotonicMs_ < best))
            best = timer->dueAtMs_ - monotonicMs_;
    }
    return best;
}

} // namespace vantorel
