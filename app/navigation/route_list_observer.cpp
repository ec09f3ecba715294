/*
 * Mirrors a route stack in a list of weak pointers by applying each push, pop, replacement and
 * removal it is told of. Entries whose route has been destroyed stay listed until take() next
 * runs, and routes() leaves them out.
 */
#include "navigation/route_list_observer.h"

#include "navigation/route.h"

#include <algorithm>

namespace vantorel {

RouteListObserver::RouteListObserver(RouteStack* stack, QObject* parent)
    : QObject(parent)
    , m_stack(stack)
{
    if (!stack)
        return;
    for (int i = 0; i < stack->depth(); ++i)
        m_routes.append(stack->at(i));
    stack->addObserver(this);
}

RouteListObserver::~RouteListObserver()
{
    // The weak pointer is null if the stack was destroyed first.
    if (m_stack)
        m_stack->removeObserver(this);
}

QList<Route*> RouteListObserver::routes() const
{
    QList<Route*> live;
    for (const QPointer<Route>& route : m_routes)
        if (route)
            live.append(route.data());
    return live;
}

void RouteListObserver::take(const Route* route)
{
    m_routes.removeIf([route](const QPointer<Route>& listed) { return !listed || listed.data() == route; });
}

void RouteListObserver::didPush(Route* route, Route*)
{
    if (route)
        m_routes.append(route);
}

void RouteListObserver::didPop(Route* route, Route*)
{
    take(route);
}

void RouteListObserver::didReplace(Route* newRoute, Route* oldRoute)
{
    if (!newRoute) {
        take(oldRoute);
        return;
    }
    // The new route takes the old one's place; one whose old route was never seen goes on top.
    const auto found = oldRoute ? std::find(m_routes.begin(), m_routes.end(), oldRoute) : m_routes.end();
    // A null oldRoute skips the search, as it would match an entry whose route is gone. With A, B,
    // C, replacing B by D gives A, D, C.
    if (found != m_routes.end())
        *found = newRoute;
    else
        m_routes.append(newRoute);
}

void RouteListObserver::didRemove(Route* route, Route*)
{
    take(route);
}

} // namespace vantorel
