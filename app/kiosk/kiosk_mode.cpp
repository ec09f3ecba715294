/*
 * Holds one process-wide flag; setActive stores a differing value before it emits, so listeners
 * already read the new state.
 */
#include "kiosk/kiosk_mode.h"

namespace vantorel {

KioskMode& KioskMode::instance()
{
    static KioskMode mode;
    return mode;
}

void KioskMode::setActive(bool active)
{
    KioskMode& mode = instance();
    if (mode.m_active == active)
        return;
    mode.m_active = active;
    emit mode.activeChanged(active);
}

} // namespace vantorel
