#pragma once

#include "navigation/route_list_observer.h"

#include <QString>

namespace vantorel {

class Route;
class WindowsUpdateLifecycle;

/// Keeps the routes of the app's route stack and refuses an update install while a dialog,
/// menu or sheet is open on it; registered as an update checkpoint for as long as it lives.
class WindowsUpdateRouteObserver : public RouteListObserver
{
    Q_OBJECT

public:
    static const QString refusalMessage;

    /// Registers with `lifecycle`. With a `stack`, starts from its routes and observes it
    /// until destroyed; otherwise the owner adds it as an observer.
    explicit WindowsUpdateRouteObserver(WindowsUpdateLifecycle& lifecycle, RouteStack* stack = nullptr,
                                        QObject* parent = nullptr);
    ~WindowsUpdateRouteObserver() override;

    /// No listed route is a pop-up (dialog or sheet).
    bool canPrepare() const;
    int routeCount() const { return static_cast<int>(routes().size()); }

private:
    WindowsUpdateLifecycle& m_lifecycle;
};

} // namespace vantorel
