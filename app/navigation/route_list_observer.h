#pragma once

#include "navigation/route_stack.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace vantorel {

class Route;

/// Keeps the routes of a route stack in stack order, bottom first, for observers that judge
/// the whole stack rather than its top.
class RouteListObserver : public QObject, public RouteObserver
{
    Q_OBJECT

public:
    /// With a `stack`, starts from its routes and observes it until destroyed; otherwise the
    /// owner adds it as an observer.
    explicit RouteListObserver(RouteStack* stack = nullptr, QObject* parent = nullptr);
    ~RouteListObserver() override;

    /// The listed routes that still exist, bottom first.
    QList<Route*> routes() const;

    void didPush(Route* route, Route* previous) override;
    void didPop(Route* route, Route* previous) override;
    void didReplace(Route* newRoute, Route* oldRoute) override;
    void didRemove(Route* route, Route* previous) override;

private:
    void take(const Route* route);

    QPointer<RouteStack> m_stack;
    QList<QPointer<Route>> m_routes;
};

} // namespace vantorel
