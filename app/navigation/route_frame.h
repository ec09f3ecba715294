#pragma once

#include "navigation/ancestor_tracker.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// Shows one route of the navigator: makes the route's view (with its initial properties),
/// keeps it filling the frame and destroys it with the frame.
class RouteFrame : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::Route* route READ route WRITE setRoute NOTIFY routeChanged)
    Q_PROPERTY(QQuickItem* content READ content NOTIFY contentChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY contentChanged)

public:
    explicit RouteFrame(QQuickItem* parent = nullptr);
    ~RouteFrame() override;

    Route* route() const { return m_route; }
    void setRoute(Route* route);
    QQuickItem* content() const { return m_content; }
    QString errorString() const { return m_error; }

signals:
    void routeChanged();
    void contentChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void build();
    void instantiate(QQmlComponent* component);
    void layoutContent();

    QPointer<Route> m_route;
    QPointer<QQuickItem> m_content;
    QPointer<QQmlComponent> m_ownedComponent;
    QString m_error;
};

/// What any item inside a route can ask about the navigator that shows it: `Navigation.stack`,
/// `Navigation.route` and `Navigation.below` (the frame of the route beneath, for backdrops).
class Navigation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Navigation is an attached property")
    QML_ATTACHED(Navigation)
    Q_PROPERTY(vantorel::Route* route READ route NOTIFY changed)
    Q_PROPERTY(vantorel::RouteStack* stack READ stack NOTIFY changed)
    Q_PROPERTY(QQuickItem* below READ below NOTIFY changed)

public:
    explicit Navigation(QObject* attachee);

    static Navigation* qmlAttachedProperties(QObject* object);

    Route* route() const;
    RouteStack* stack() const;
    QQuickItem* below() const;

    /// The route whose frame holds `item`, or nullptr (for C++ callers with an item at hand).
    static Route* routeOf(QQuickItem* item);

signals:
    void changed();

private:
    void follow();

    AncestorTracker* m_tracker = nullptr;
    QPointer<Route> m_route;
    QPointer<RouteStack> m_stack;
    QMetaObject::Connection m_stackConnection;
    QMetaObject::Connection m_frameConnection;
};

} // namespace vantorel
