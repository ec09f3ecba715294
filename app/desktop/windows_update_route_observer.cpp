#include "desktop/windows_update_route_observer.h"

#include "desktop/windows_update_lifecycle.h"
#include "navigation/route.h"

namespace vantorel {

const QString WindowsUpdateRouteObserver::refusalMessage =
    QStringLiteral("Finish or close the open dialog before installing the update.");

WindowsUpdateRouteObserver::WindowsUpdateRouteObserver(WindowsUpdateLifecycle& lifecycle, RouteStack* stack,
                                                       QObject* parent)
    : QObject(parent)
    , m_lifecycle(lifecycle)
    , m_stack(stack)
{
    if (stack) {
        for (int i = 0; i < stack->depth(); ++i)
            m_routes.append(stack->at(i));
        stack->addObserver(this);
    }
    m_lifecycle.registerCheckpoint(
        this, refusalMessage, [this] { return canPrepare(); }, []() -> QCoro::Task<bool> { co_return true; });
}

WindowsUpdateRouteObserver::~WindowsUpdateRouteObserver()
{
    m_lifecycle.unregisterCheckpoint(this);
    if (m_stack)
        m_stack->removeObserver(this);
}

bool WindowsUpdateRouteObserver::canPrepare() const
{
    for (const QPointer<Route>& route : m_routes)
        if (route && route->isModal())
            return false;
    return true;
}

int WindowsUpdateRouteObserver::routeCount() const
{
    int count = 0;
    for (const QPointer<Route>& route : m_routes)
        count += route ? 1 : 0;
    return count;
}

void WindowsUpdateRouteObserver::take(const Route* route)
{
    m_routes.removeIf([route](const QPointer<Route>& listed) { return !listed || listed.data() == route; });
}

void WindowsUpdateRouteObserver::didPush(Route* route, Route*)
{
    if (route)
        m_routes.append(route);
}

void WindowsUpdateRouteObserver::didPop(Route* route, Route*)
{
    take(route);
}

void WindowsUpdateRouteObserver::didReplace(Route* newRoute, Route* oldRoute)
{
    take(oldRoute);
    if (newRoute)
        m_routes.append(newRoute);
}

void WindowsUpdateRouteObserver::didRemove(Route* route, Route*)
{
    take(route);
}

} // namespace vantorel
