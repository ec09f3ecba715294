#pragma once

#include "boot/boot_screen_state.h"
#include "navigation/message_bar_host.h"
#include "navigation/route_stack.h"
#include "platform/deep_links.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vantorel {

class BootAppWiring;
class CurrentPrestartActions;

/// Makes the boot screen's state with the services of the running app (BootAppWiring over the
/// app's secure store) once the root has given it the route stack, the message bar and the deep
/// links, and starts it.
class BootScreenHost : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(vantorel::RouteStack* routes READ routes WRITE setRoutes NOTIFY changed)
    Q_PROPERTY(vantorel::MessageBarHost* messageBar READ messageBar WRITE setMessageBar NOTIFY changed)
    Q_PROPERTY(vantorel::DeepLinkSource* deepLinks READ deepLinks WRITE setDeepLinks NOTIFY changed)
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY changed)
    Q_PROPERTY(QObject* trackerSession READ trackerSession WRITE setTrackerSession NOTIFY changed)
    Q_PROPERTY(QObject* currentPrestart READ currentPrestart WRITE setCurrentPrestart NOTIFY changed)
    Q_PROPERTY(QObject* currentPrestartActions READ currentPrestartActions NOTIFY changed)
    Q_PROPERTY(vantorel::BootScreenState* bootState READ bootState NOTIFY changed)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadCountChanged)

public:
    explicit BootScreenHost(QObject* parent = nullptr);
    ~BootScreenHost() override;

    RouteStack* routes() const { return m_routes; }
    void setRoutes(RouteStack* routes);
    MessageBarHost* messageBar() const { return m_messageBar; }
    void setMessageBar(MessageBarHost* host);
    DeepLinkSource* deepLinks() const { return m_deepLinks; }
    void setDeepLinks(DeepLinkSource* links);
    QQuickWindow* window() const { return m_window; }
    void setWindow(QQuickWindow* window);
    /// The root's tracker link (a RuptelaSession), which the boot screen drives; read once, as
    /// the screen is made.
    QObject* trackerSession() const { return m_trackerSession; }
    void setTrackerSession(QObject* session);
    /// The root's current pre-start (a CurrentPrestartSession), which the boot screen drives;
    /// read once, as the screen is made.
    QObject* currentPrestart() const { return m_currentPrestart; }
    void setCurrentPrestart(QObject* session);
    /// The current pre-start banner's View and Sign out (a CurrentPrestartActions), the boot
    /// screen's once it is made; the root takes them from here.
    QObject* currentPrestartActions() const;
    BootScreenState* bootState() const { return m_state.get(); }
    int unreadCount() const { return m_unreadCount; }

    void classBegin() override { }
    void componentComplete() override;

    /// The app's end, before the engine takes down the views: the boot screen stops its duties
    /// and closes its clients, the wiring closes, and coroutines woken by that run to their end.
    /// Runs when the application is about to quit; nothing starts for the screen afterwards.
    void stop();

signals:
    void changed();
    void unreadCountChanged();

private:
    void closeDown();

    QPointer<RouteStack> m_routes;
    QPointer<MessageBarHost> m_messageBar;
    QPointer<DeepLinkSource> m_deepLinks;
    QPointer<QQuickWindow> m_window;
    QPointer<QObject> m_trackerSession;
    QPointer<QObject> m_currentPrestart;
    std::unique_ptr<CurrentPrestartActions> m_currentPrestartActions;
    int m_unreadCount = 0;
    bool m_stopped = false;
    std::unique_ptr<BootAppWiring> m_wiring;
    std::unique_ptr<BootScreenState> m_state;
};

} // namespace vantorel
