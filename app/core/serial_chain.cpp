#include "core/serial_chain.h"

#include <QCoreApplication>

namespace vantorel {

void SerialChain::finish(const QString& key, const std::shared_ptr<Link>& link)
{
    link->done = true;
    const auto found = m_tails.constFind(key);
    if (found != m_tails.constEnd() && found.value() == link)
        m_tails.erase(found);
    if (!link->waiter)
        return;
    const std::coroutine_handle<> waiter = std::exchange(link->waiter, {});
    // From the event loop: the finished step's caller resumes first, and a long run of steps
    // that finish at once does not nest one inside the other on the stack.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    else
        waiter.resume();
}

} // namespace vantorel
