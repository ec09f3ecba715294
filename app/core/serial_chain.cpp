#include "core/serial_chain.h"

namespace vantorel {

void SerialChain::finish(const QString& key, const OneShot<>& done)
{
    const auto found = m_tails.constFind(key);
    if (found != m_tails.constEnd() && found.value() == done)
        m_tails.erase(found);
    // The next step resumes from the event loop: the finished step's caller goes on first, and a
    // long run of steps that finish at once does not nest one inside the other on the stack.
    done.set();
}

} // namespace vantorel
