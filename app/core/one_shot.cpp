/*
 * Settling marks the shared state, stops its deadline and queues one event-loop call, which then
 * resumes the listed coroutines. That call holds a shared reference, so the state outlives handles
 * dropped in the meantime.
 */
#include "core/one_shot.h"

#include "core/clock.h"

#include <QCoreApplication>

#include <algorithm>

namespace vantorel::one_shot_detail {

Core::Core(QObject* context)
    : m_context(context)
    , m_hasContext(context != nullptr)
{ }

Core::~Core() = default;

bool Core::settle(std::exception_ptr error)
{
    if (m_settled)
        return false;
    m_settled = true;
    m_error = std::move(error);
    if (m_deadline)
        m_deadline->stop();
    if (m_waiters.empty())
        return true;
    // With a context that is already gone the target is null and nothing is posted; without one
    // the application object carries the call.
    QObject* target = m_hasContext ? m_context.data() : QCoreApplication::instance();
    if (target)
        QMetaObject::invokeMethod(
            target, [state = shared_from_this()] { state->resumeWaiters(); }, Qt::QueuedConnection);
    return true;
}

void Core::dropWaiter(std::coroutine_handle<> waiter)
{
    std::erase(m_waiters, waiter);
}

void Core::armDeadline(Clock& clock, std::chrono::milliseconds timeout, std::function<void()> expire)
{
    m_deadline.reset(clock.createTimer(nullptr));
    m_deadline->setSingleShot(true);
    // The timer is its own connection context, so the callback is dropped with it.
    QObject::connect(m_deadline.get(), &Timer::timeout, m_deadline.get(), std::move(expire));
    m_deadline->start(timeout);
}

void Core::resumeWaiters()
{
    // One at a time from the front: a resumed waiter may end the context or destroy another
    // waiter's frame, which takes that waiter off the list.
    while (!m_waiters.empty() && (!m_hasContext || m_context)) {
        const std::coroutine_handle<> waiter = m_waiters.front();
        // Off the list before it runs, since resume() may change the vector.
        m_waiters.erase(m_waiters.begin());
        waiter.resume();
    }
}

} // namespace vantorel::one_shot_detail
