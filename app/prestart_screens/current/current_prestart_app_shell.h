#pragma once

#include "navigation/current_prestart_route_observer.h"
#include "prestart_screens/current/current_prestart_actions.h"
#include "prestart_screens/current/current_prestart_banner.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>

namespace vantorel {

/// What the app shell decides about the current pre-start's strip: whether the banner shows
/// (a current pre-start whose status the top page does not already show), whether its actions
/// may run now, and the actions themselves, each checking again when it runs. Without a feed or
/// an observer set by hand it takes the app's session and route observer from its engine.
class CurrentPrestartAppShellState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(vantorel::CurrentPrestartFeed* feed READ feed WRITE setFeed NOTIFY sourcesChanged)
    Q_PROPERTY(QObject* routeObserver READ routeObserverObject WRITE setRouteObserverObject NOTIFY sourcesChanged)
    Q_PROPERTY(QObject* actions READ actionsObject WRITE setActionsObject NOTIFY sourcesChanged)
    Q_PROPERTY(bool bannerShown READ bannerShown NOTIFY bannerShownChanged)
    Q_PROPERTY(vantorel::CurrentPrestartBannerState* banner READ banner CONSTANT)

public:
    explicit CurrentPrestartAppShellState(QObject* parent = nullptr);

    CurrentPrestartFeed* feed() const { return m_feed; }
    void setFeed(CurrentPrestartFeed* feed);
    CurrentPrestartRouteObserver* routeObserver() const { return m_observer; }
    void setRouteObserver(CurrentPrestartRouteObserver* observer);
    CurrentPrestartActions* actions() const { return m_actions; }
    void setActions(CurrentPrestartActions* actions);

    bool bannerShown() const { return m_bannerShown; }
    CurrentPrestartBannerState* banner() const { return m_banner; }

    /// What the banner's buttons run: nothing unless the route observer allows actions at that
    /// moment, else the host's View or Sign out, awaited.
    QCoro::Task<> viewIfAllowed();
    QCoro::Task<> signOutIfAllowed();

    void classBegin() override { }
    void componentComplete() override;

signals:
    void sourcesChanged();
    void bannerShownChanged();

private:
    QObject* routeObserverObject() const { return m_observer; }
    void setRouteObserverObject(QObject* observer);
    QObject* actionsObject() const { return m_actions; }
    void setActionsObject(QObject* actions);
    bool actionsAllowedNow() const;
    void refresh();

    QPointer<CurrentPrestartFeed> m_feed;
    QPointer<CurrentPrestartRouteObserver> m_observer;
    QPointer<CurrentPrestartActions> m_actions;
    QMetaObject::Connection m_feedConnection;
    QMetaObject::Connection m_observerConnection;
    CurrentPrestartBannerState* m_banner;
    bool m_bannerShown = false;
};

} // namespace vantorel
