#pragma once

#include "navigation/route_stack.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace vantorel {

class Route;
class WindowsUpdateLifecycle;

/// Keeps the routes of the app's route stack and refuses an update install while a dialog,
/// menu or sheet is open on it; registered as an update checkpoint for as long as it lives.
class WindowsUpdateRouteObserver : public QObject, public RouteObserver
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
    int routeCount() const;

    void didPush(Route* route, Route* previous) override;
    void didPop(Route* route, Route* previous) override;
    void didReplace(Route* newRoute, Route* oldRoute) override;
    void didRemove(Route* route, Route* previous) override;

private:
    void take(const Route* route);

    WindowsUpdateLifecycle& m_lifecycle;
    QPointer<RouteStack> m_stack;
    QList<QPointer<Route>> m_routes;
};

} // namespace vantorel
