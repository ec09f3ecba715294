/*
 * dispose() sets the flag before cutting the connections, so even a listener connected afterwards
 * hears nothing from notifyChanged().
 */
#include "native_hub/native_inbox_controller.h"

namespace vantorel {

void NativeInboxController::notifyChanged()
{
    if (!m_disposed)
        emit changed();
}

void NativeInboxController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    disconnect(this, &NativeInboxController::changed, nullptr, nullptr);
}

} // namespace vantorel
