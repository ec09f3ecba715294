/*
 * Sends every outcome through settle(), which accepts the first and stops the timer. result() may
 * be called before or after that: it waits for the signal or returns the stored outcome at once.
 */
#include "platform/timed_wait.h"

#include "core/clock.h"

#include <QCoro/QCoroSignal>

namespace vantorel {

TimedWait::TimedWait(Clock& clock, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent)
    , m_timer(clock.createTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &Timer::timeout, this, [this] {
        // Set before settle(), so slots on settled() already see the right timedOut().
        m_timedOut = !m_settled;
        settle(false);
    });
    m_timer->start(timeout);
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
    if (m_settled)
        return;
    m_settled = true;
    m_ok = ok;
    m_timer->stop();
    emit settled(ok);
}

QCoro::Task<bool> TimedWait::result()
{
    if (!m_settled)
        co_await qCoro(this, &TimedWait::settled);
    co_return m_ok;
}

} // namespace vantorel
