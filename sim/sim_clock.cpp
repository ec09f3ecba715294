/*
 * Reads the system clock in epoch milliseconds, the manual clock only at construction.
 */
#include "sim/sim_clock.h"

namespace vantorel::sim {

qint64 SystemSimClock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

ManualSimClock::ManualSimClock()
    : m_nowMs(QDateTime::currentMSecsSinceEpoch())
{ }

} // namespace vantorel::sim
