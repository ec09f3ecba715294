/*
 * Ties update installs to the listed routes: the checkpoint registered at construction answers
 * through canPrepare(), and its second callback completes at once with true.
 */
#include "desktop/windows_update_route_observer.h"

#include "desktop/windows_update_lifecycle.h"
#include "navigation/route.h"

#include <algorithm>

namespace vantorel {

const QString WindowsUpdateRouteObserver::refusalMessage =
    QStringLiteral("Finish or close the open dialog before installing the update.");

WindowsUpdateRouteObserver::WindowsUpdateRouteObserver(WindowsUpdateLifecycle& lifecycle, RouteStack* stack,
                                                       QObject* parent)
    : RouteListObserver(stack, parent)
    , m_lifecycle(lifecycle)
{
    m_lifecycle.registerCheckpoint(
        this, refusalMessage, [this] { return canPrepare(); }, []() -> QCoro::Task<bool> { co_return true; });
}

WindowsUpdateRouteObserver::~WindowsUpdateRouteObserver()
{
    // The registered callback captures this, so the registration must not outlive the object.
    m_lifecycle.unregisterCheckpoint(this);
}

bool WindowsUpdateRouteObserver::canPrepare() const
{
    const QList<Route*> listed = routes();
    // An empty route list also gives true, as none_of finds nothing modal.
    return std::none_of(listed.begin(), listed.end(), [](const Route* route) { return route->isModal(); });
}

} // namespace vantorel
