#pragma once

#include "navigation/current_prestart_route_observer.h"
#include "navigation/message_bar_host.h"
#include "navigation/route_stack.h"
#include "platform/deep_links.h"
#include "prestart/api/current_prestart_session.h"
#include "root/update_message_tracker.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vantorel {

class WindowsUpdateLifecycle;

/// The application root's state: the objects that live exactly as long as the process (the
/// route stack, the message bar, the unread count) and the update-message rule.
class VantorelAppState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application entry")
    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(QUrl logoUrl READ logoUrl CONSTANT)
    Q_PROPERTY(vantorel::RouteStack* routes READ routes CONSTANT)
    Q_PROPERTY(vantorel::MessageBarHost* messageBar READ messageBar CONSTANT)
    Q_PROPERTY(int unreadCount READ unreadCount WRITE setUnreadCount NOTIFY unreadCountChanged)
    Q_PROPERTY(QObject* bootScreen READ bootScreen WRITE setBootScreen NOTIFY bootScreenChanged)
    Q_PROPERTY(vantorel::DeepLinkSource* deepLinks READ deepLinks CONSTANT)
    Q_PROPERTY(QObject* trackerLink READ trackerLink CONSTANT)
    Q_PROPERTY(QObject* currentPrestart READ currentPrestart CONSTANT)
    Q_PROPERTY(QObject* currentPrestartActions READ currentPrestartActions WRITE setCurrentPrestartActions NOTIFY
                   currentPrestartActionsChanged)

public:
    explicit VantorelAppState(QObject* parent = nullptr);
    ~VantorelAppState() override;

    QString appName() const;
    QUrl logoUrl() const;
    RouteStack* routes() const { return m_routes; }
    MessageBarHost* messageBar() const { return m_messageBar; }

    int unreadCount() const { return m_unreadCount; }
    void setUnreadCount(int count);

    /// The boot screen, once the root's home built it; the root's callbacks go through it.
    QObject* bootScreen() const { return m_bootScreen; }
    void setBootScreen(QObject* screen);

    /// The app's deep links (the launch link, then later ones); the boot screen acts on them.
    DeepLinkSource* deepLinks() const { return m_deepLinks; }
    /// Takes the links source for the life of the root; set once, before the root is shown.
    void setDeepLinks(std::unique_ptr<DeepLinkSource> links);

    /// The tracker-link session the banner over the whole app shows, or none.
    QObject* trackerLink() const { return m_trackerLink; }
    /// Takes the session for the life of the root; set once, before the root is shown.
    void setTrackerLink(QObject* session);
    /// The person's current online pre-start, one for the life of the root; the boot screen
    /// drives it and the banner over the whole app shows it.
    CurrentPrestartSession* currentPrestart() const { return m_currentPrestart; }
    /// Knows whether the app-wide banners may act; observes the route stack before anything else.
    CurrentPrestartRouteObserver* prestartRoutes() const { return m_prestartRoutes; }

    /// What the current pre-start banner's View and Sign out run (the pre-start screens'
    /// CurrentPrestartActions), set by the boot screen, which knows the router; none disables them.
    QObject* currentPrestartActions() const { return m_currentPrestartActions; }
    void setCurrentPrestartActions(QObject* actions);

    /// The tracker banner's tap: the boot screen opens the tracker link, but only while no
    /// dialog, sheet or pre-start route is open. True when it was asked.
    Q_INVOKABLE bool openTrackerLink();

    /// Listens to the update lifecycle; may be attached once.
    void attachUpdateLifecycle(WindowsUpdateLifecycle* lifecycle);
signals:
    void unreadCountChanged();
    void bootScreenChanged();
    void currentPrestartActionsChanged();

public slots:
    /// Runs the update-message rule on the lifecycle's current message.
    void onUpdatePreparation();

private:
    RouteStack* m_routes;
    CurrentPrestartRouteObserver* m_prestartRoutes;
    MessageBarHost* m_messageBar;
    int m_unreadCount = 0;
    QPointer<QObject> m_bootScreen;
    DeepLinkSource* m_deepLinks = nullptr;
    QObject* m_trackerLink = nullptr;
    CurrentPrestartSession* m_currentPrestart;
    QPointer<QObject> m_currentPrestartActions;
    QPointer<WindowsUpdateLifecycle> m_updateLifecycle;
    UpdateMessageTracker m_updateMessages;
};

} // namespace vantorel
