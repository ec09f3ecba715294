/*
 * Lets coroutines wait for one event through a flag and a signal; the flag is set first, so late
 * waiters return at once.
 */
#include "live_map/client/completion.h"

#include <QCoro/QCoroSignal>

namespace vantorel {

void Completion::complete()
{
    if (m_done)
        return;
    m_done = true;
    emit completed();
}

QCoro::Task<> Completion::wait(std::shared_ptr<Completion> completion)
{
    if (!completion->isDone()) {
        auto completed = qCoro(completion.get(), &Completion::completed);
        co_await completed;
    }
}

} // namespace vantorel
