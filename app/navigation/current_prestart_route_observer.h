#pragma once

#include "navigation/route_list_observer.h"

#include <QHash>
#include <QObject>
#include <QPointer>

namespace vantorel {

class Route;

/// Tells whether the app-wide banners may act now: not while a dialog or sheet, or a pre-start
/// route ("/prestart/..."), is open anywhere on the app's route stack. It also keeps the claims
/// of screens that already show the live status of an asset's current pre-start, so the banner
/// over the app does not repeat what the top page shows.
///
/// changed() comes once after the frame in which routes or claims changed (the observed stack's
/// frames; an observer added to a stack by hand waits for the event loop instead), never inside
/// a navigator operation, and never after dispose().
class CurrentPrestartRouteObserver : public RouteListObserver
{
    Q_OBJECT

public:
    explicit CurrentPrestartRouteObserver(RouteStack* stack = nullptr, QObject* parent = nullptr);

    bool actionsAllowed() const;
    /// True when a claim for `assetId` is held by the topmost route that is not a dialog or
    /// sheet. A route of another stack never matches.
    bool ownsVisibleStatusFor(qint64 assetId) const;

    /// Records that `token` (compared by identity) shows `assetId`'s status on `route`.
    void setStatusOwner(const QObject* token, Route* route, qint64 assetId);
    void removeStatusOwner(const QObject* token);
    int statusOwnerCount() const { return int(m_owners.size()); }

    /// For good: forgets every claim and notifies nobody any more.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    void didPush(Route* route, Route* previous) override;
    void didPop(Route* route, Route* previous) override;
    void didReplace(Route* newRoute, Route* oldRoute) override;
    void didRemove(Route* route, Route* previous) override;

signals:
    void changed();

private:
    struct Claim
    {
        QPointer<Route> route;
        qint64 assetId = 0;
    };

    void scheduleChanged();

    QPointer<RouteStack> m_frames;
    QHash<const QObject*, Claim> m_owners;
    bool m_pending = false;
    bool m_disposed = false;
};

/// Hands the app's route observer to every status owner: the root places it once on the QML
/// engine that shows the app, and an item under that engine finds it there.
class CurrentPrestartStatusScope
{
public:
    /// Places `observer` for everything `engine` shows; a second placing replaces the first.
    static void place(QObject& engine, CurrentPrestartRouteObserver& observer);
    /// The observer placed for the engine of `context` (or of its nearest parent with one), or
    /// none outside the app.
    static CurrentPrestartRouteObserver* maybeOf(const QObject* context);
};

} // namespace vantorel
