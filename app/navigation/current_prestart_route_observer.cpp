#include "navigation/current_prestart_route_observer.h"

#include "navigation/route.h"

namespace vantorel {

bool CurrentPrestartRouteObserver::actionsAllowed() const
{
    const QList<Route*> listed = routes();
    return std::none_of(listed.begin(), listed.end(), [](const Route* route) {
        return route->isModal() || route->name().startsWith(QLatin1String("/prestart/"));
    });
}

} // namespace vantorel
