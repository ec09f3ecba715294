/*
 * Parks coroutines on a one-shot that hold() creates and release() sets, so those that arrive
 * during one hold are resumed by the same release.
 */
#include "platform/operation_hold.h"

namespace vantorel {

void OperationHold::hold()
{
    if (!m_held)
        m_release = OneShot<>(this);
    m_held = true;
}

void OperationHold::release()
{
    m_held = false;
    m_release.set();
    emit released();
}

QCoro::Task<> OperationHold::pass()
{
    if (!m_held)
        co_return;
    ++m_waiting;
    emit waitingChanged(m_waiting);
    // A local copy: a new hold() can replace the member while this waiter is still suspended.
    const OneShot<> release = m_release;
    co_await release;
    --m_waiting;
    emit waitingChanged(m_waiting);
}

} // namespace vantorel
