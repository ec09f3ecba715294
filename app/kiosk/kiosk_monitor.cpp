/*
 * Moves the callbacks in and stores them; it calls none of them.
 */
#include "kiosk/kiosk_monitor.h"

namespace vantorel {

KioskMonitor::KioskMonitor(Callbacks callbacks)
    : m_callbacks(std::move(callbacks))
{ }

} // namespace vantorel
