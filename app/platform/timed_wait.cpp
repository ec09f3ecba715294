#include "platform/timed_wait.h"

#include "core/clock.h"

#include <QCoro/QCoroSignal>

namespace vantorel {

TimedWait::TimedWait(Clock& clock, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent)
    , timer_(clock.createTimer(this))
{
    timer_->setSingleShot(true);
    connect(timer_, &Timer::timeout, this, [this] {
        timedOut_ = !settled_;
        settle(false);
    });
    timer_->start(timeout);
}

void TimedWait::succeed()
{
    settle(true);
}

void TimedWait::fail()
{
    settle(false);
}

void TimedWait::settle(bool ok)
{
    if (settled_)
        return;
    settled_ = true;
    ok_ = ok;
    timer_->stop();
    emit settled(ok);
}

QCoro::Task<bool> TimedWait::result()
{
    if (!settled_)
        co_await qCoro(this, &TimedWait::settled);
    co_return ok_;
}

} // namespace vantorel
