/*
 * acquire() keeps one shared token in m_holder and hands out a copy; release() compares pointers,
 * so a null or outdated token leaves the current holder in place.
 */
#include "native_hub/native_hub_route_guard.h"

#include <stdexcept>

namespace vantorel {

NativeHubRouteTokenPtr NativeHubRouteGuard::acquire()
{
    if (m_holder)
        throw std::logic_error("A native hub route is already opening.");
    m_holder = std::make_shared<const NativeHubRouteToken>();
    return m_holder;
}

bool NativeHubRouteGuard::release(const NativeHubRouteTokenPtr& token)
{
    if (!token || token != m_holder)
        return false;
    m_holder.reset();
    return true;
}

} // namespace vantorel
