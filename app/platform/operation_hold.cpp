#include "platform/operation_hold.h"

#include <QCoro/QCoroSignal>

namespace vantorel {

void OperationHold::release()
{
    m_held = false;
    emit released();
}

QCoro::Task<> OperationHold::pass()
{
    if (!m_held)
        co_return;
    ++m_waiting;
    emit waitingChanged(m_waiting);
    co_await qCoro(this, &OperationHold::released);
    --m_waiting;
    emit waitingChanged(m_waiting);
}

} // namespace vantorel
