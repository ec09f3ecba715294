/*
 * Answers two questions from the observed route list: whether app-wide banners may act, and
 * whether the top page already shows an asset's status. Route hooks and claim changes both lead to
 * scheduleChanged(), which folds them into one changed() after the next frame. Claims are keyed by
 * their token, so one token holds one claim at a time, and dispose() stops all later notices. The
 * scope functions at the end share one observer through the QML engine.
 */
#include "navigation/current_prestart_route_observer.h"

#include "navigation/engine_scope.h"
#include "navigation/route.h"


#include <algorithm>

namespace vantorel {

CurrentPrestartRouteObserver::CurrentPrestartRouteObserver(RouteStack* stack, QObject* parent)
    : RouteListObserver(stack, parent)
    , m_frames(stack)
{ }

bool CurrentPrestartRouteObserver::actionsAllowed() const
{
    const QList<Route*> listed = routes();
    return std::none_of(listed.begin(), listed.end(), [](const Route* route) {
        return route->isModal() || route->name().startsWith(QLatin1String("/prestart/"));
    });
}

bool CurrentPrestartRouteObserver::ownsVisibleStatusFor(qint64 assetId) const
{
    const QList<Route*> listed = routes();
    // The topmost page below any open dialog or sheet is the one whose claim counts.
    const auto page = std::find_if(listed.rbegin(), listed.rend(), [](const Route* route) { return !route->isModal(); });
    if (page == listed.rend())
        return false;
    const Route* candidate = *page;
    // With a page under a dialog, that page's claim for asset 7 makes this true for 7, and false
    // for 8 if nobody claims it there. A claim whose route was deleted holds null and matches
    // nothing.
    return std::any_of(m_owners.cbegin(), m_owners.cend(), [candidate, assetId](const Claim& claim) {
        return claim.route.data() == candidate && claim.assetId == assetId;
    });
}

void CurrentPrestartRouteObserver::setStatusOwner(const QObject* token, Route* route, qint64 assetId)
{
    if (m_disposed || !token)
        return;
    // A repeated identical claim must not cause a notice; a different route or asset replaces the
    // token's earlier claim.
    const auto found = m_owners.constFind(token);
    if (found != m_owners.cend() && found->route.data() == route && found->assetId == assetId)
        return;
    m_owners.insert(token, Claim{route, assetId});
    scheduleChanged();
}

void CurrentPrestartRouteObserver::removeStatusOwner(const QObject* token)
{
    if (m_owners.remove(token) > 0)
        scheduleChanged();
}

void CurrentPrestartRouteObserver::dispose()
{
    // A notice may already be queued; its callback reads this flag and stays silent.
    m_disposed = true;
    m_owners.clear();
}

void CurrentPrestartRouteObserver::scheduleChanged()
{
    if (m_disposed || m_pending)
        return;
    m_pending = true;
    // Never inside a navigator operation or a build: all of a frame's changes become one notice.
    QPointer<CurrentPrestartRouteObserver> self(this);
    auto notifyAfterFrame = [self] {
        if (!self)
            return;
        // Cleared before the signal, so a slot that changes a claim can schedule the next notice.
        self->m_pending = false;
        if (!self->m_disposed)
            emit self->changed();
    };
    // Without a living stack there is no frame to wait for, so the event loop delivers the notice.
    if (m_frames)
        m_frames->afterNextFrame(this, notifyAfterFrame);
    else
        QMetaObject::invokeMethod(this, notifyAfterFrame, Qt::QueuedConnection);
}

void CurrentPrestartRouteObserver::didPush(Route* route, Route* previous)
{
    RouteListObserver::didPush(route, previous);
    scheduleChanged();
}

void CurrentPrestartRouteObserver::didPop(Route* route, Route* previous)
{
    RouteListObserver::didPop(route, previous);
    scheduleChanged();
}

void CurrentPrestartRouteObserver::didReplace(Route* newRoute, Route* oldRoute)
{
    RouteListObserver::didReplace(newRoute, oldRoute);
    scheduleChanged();
}

void CurrentPrestartRouteObserver::didRemove(Route* route, Route* previous)
{
    RouteListObserver::didRemove(route, previous);
    scheduleChanged();
}

namespace {
const QString currentPrestartStatusScopeName = QStringLiteral("vantorel.currentPrestartStatusScope");
} // namespace

void CurrentPrestartStatusScope::place(QObject& engine, CurrentPrestartRouteObserver& observer)
{
    EngineScope::place(engine, currentPrestartStatusScopeName, &observer);
}

CurrentPrestartRouteObserver* CurrentPrestartStatusScope::maybeOf(const QObject* context)
{
    return qobject_cast<CurrentPrestartRouteObserver*>(EngineScope::find(context, currentPrestartStatusScopeName));
}

} // namespace vantorel
