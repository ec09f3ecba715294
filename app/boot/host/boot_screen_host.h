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

class QNetworkAccessManager;

namespace vantorel {

class AppLifecycle;
class Connectivity;
class CurrentPrestartSession;
class LocalAuthentication;
class QtLifecycleSource;
class WebAuthFlow;
class WindowFrameSource;

/// Makes the boot screen's state with the services of the running app (the secure store, the
/// web view's cookies, the sign-in window, the network, the lifecycle of the window) once the
/// root has given it the route stack, the message bar and the deep links, and starts it.
class BootScreenHost : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(vantorel::RouteStack* routes READ routes WRITE setRoutes NOTIFY changed)
    Q_PROPERTY(vantorel::MessageBarHost* messageBar READ messageBar WRITE setMessageBar NOTIFY changed)
    Q_PROPERTY(vantorel::DeepLinkSource* deepLinks READ deepLinks WRITE setDeepLinks NOTIFY changed)
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY changed)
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
    BootScreenState* bootState() const { return m_state.get(); }
    int unreadCount() const { return m_unreadCount; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void changed();
    void unreadCountChanged();

private:
    BootScreenServices services();

    QPointer<RouteStack> m_routes;
    QPointer<MessageBarHost> m_messageBar;
    QPointer<DeepLinkSource> m_deepLinks;
    QPointer<QQuickWindow> m_window;
    int m_unreadCount = 0;

    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<LocalAuthentication> m_localAuthentication;
    std::unique_ptr<WebAuthFlow> m_signInFlow;
    std::unique_ptr<AuthGate> m_gate;
    std::unique_ptr<Connectivity> m_connectivity;
    std::unique_ptr<QtLifecycleSource> m_lifecycleSource;
    std::unique_ptr<AppLifecycle> m_lifecycle;
    std::unique_ptr<WindowFrameSource> m_frames;
    std::unique_ptr<CurrentPrestartSession> m_currentPrestart;
    std::unique_ptr<UrlLauncher> m_urlLauncher;
    std::unique_ptr<BootScreenState> m_state;
};

} // namespace vantorel
