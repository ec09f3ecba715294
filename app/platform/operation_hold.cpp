#include "platform/operation_hold.h"

#include <QCoro/QCoroSignal>

namespace vantorel {

void OperationHold::release()
{
    held_ = false;
    emit released();
}

QCoro::Task<> OperationHold::pass()
{
    if (!held_)
        co_return;
    ++waiting_;
    emit waitingChanged(waiting_);
    co_await qCoro(this, &OperationHold::released);
    --waiting_;
    emit waitingChanged(waiting_);
}

} // namespace vantorel
