#pragma once

#include "navigation/route_list_observer.h"

namespace vantorel {

/// Tells whether the app-wide banners may act now: not while a dialog or sheet, or a pre-start
/// route ("/prestart/..."), is open anywhere on the app's route stack.
class CurrentPrestartRouteObserver : public RouteListObserver
{
    Q_OBJECT

public:
    using RouteListObserver::RouteListObserver;

    bool actionsAllowed() const;
};

} // namespace vantorel
