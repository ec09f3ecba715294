/*
 * Compares each message with the last one taken: A, A, none, A answers A twice.
 */
#include "root/update_message_tracker.h"

namespace vantorel {

std::optional<QString> UpdateMessageTracker::take(const std::optional<QString>& current)
{
    if (!current) {
        m_last.reset();
        return std::nullopt;
    }
    if (m_last == current)
        return std::nullopt;
    m_last = current;
    return current;
}

} // namespace vantorel
