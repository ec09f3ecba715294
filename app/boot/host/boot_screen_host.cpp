#include "boot/boot_screen_host.h"

#include "auth/auth_gate.h"
#include "config.h"
#include "core/clock.h"
#include "kiosk/kiosk_session.h"
#include "navigation/frame_source.h"
#include "navigation/message_bar_host.h"
#include "navigation/route_stack.h"
#include "platform/app_lifecycle.h"
#include "platform/application_secure_store.h"
#include "platform/browser_environment.h"
#include "platform/connectivity.h"
#include "platform/deep_links.h"
#include "platform/local_authentication.h"
#include "platform/standard_directories.h"
#include "platform/url_launcher.h"
#include "platform/web_engine_auth_flow.h"
#include "prestart/current_prestart_session.h"
#include "prestart/ui/themed_activity.h"
#include "saved_tabs/platform_saved_tabs_account_service.h"

#include <QNetworkAccessManager>

namespace vantorel {

namespace {

/// The account check of the running app: the platform's "/app-session/".
class PlatformAccountResolver : public SavedTabsAccountResolver
{
public:
    PlatformAccountResolver(AuthGate& gate, Clock& clock)
        : m_service(gate.sessionReader(), clock)
    {
    }
    QCoro::Task<SavedTabsAccount> resolve() override { return m_service.resolve(); }
    void dispose() override { m_service.dispose(); }

private:
    PlatformSavedTabsAccountService m_service;
};

} // namespace

BootScreenHost::BootScreenHost(QObject* parent)
    : QObject(parent)
{
}

BootScreenHost::~BootScreenHost()
{
    if (m_state)
        m_state->dispose();
    m_state.reset();
}

void BootScreenHost::setRoutes(RouteStack* routes)
{
    m_routes = routes;
    emit changed();
}

void BootScreenHost::setMessageBar(MessageBarHost* host)
{
    m_messageBar = host;
    emit changed();
}

void BootScreenHost::setDeepLinks(DeepLinkSource* links)
{
    m_deepLinks = links;
    emit changed();
}

void BootScreenHost::setWindow(QQuickWindow* window)
{
    m_window = window;
    if (m_frames)
        m_frames->setWindow(window);
    if (m_lifecycleSource)
        m_lifecycleSource->setWindow(window);
    emit changed();
}

BootScreenServices BootScreenHost::services()
{
    Clock& clock = Clock::system();
    m_network = std::make_unique<QNetworkAccessManager>();
    m_localAuthentication = std::make_unique<UnsupportedLocalAuthentication>();
    m_signInFlow = std::make_unique<WebEngineAuthFlow>(clock);
    m_gate = std::make_unique<AuthGate>(ApplicationSecureStore::instance(), BrowserEnvironment::cookies(),
                                        *m_localAuthentication, *m_signInFlow, clock);
    m_connectivity = std::make_unique<SystemConnectivity>();
    m_lifecycleSource = std::make_unique<QtLifecycleSource>();
    m_lifecycleSource->setWindow(m_window);
    m_lifecycle = std::make_unique<AppLifecycle>(m_lifecycleSource.get());
    m_frames = std::make_unique<WindowFrameSource>();
    m_frames->setWindow(m_window);
    m_currentPrestart = std::make_unique<CurrentPrestartSession>();
    m_urlLauncher = std::make_unique<DesktopUrlLauncher>();

    BootScreenServices s;
    s.clock = &clock;
    s.gate = m_gate.get();
    s.secureStore = &ApplicationSecureStore::instance();
    s.deepLinks = m_deepLinks;
    s.connectivity = m_connectivity.get();
    s.lifecycle = m_lifecycle.get();
    s.messageBar = m_messageBar;
    s.routes = m_routes;
    s.frames = m_frames.get();
    s.kioskSession = &KioskSession::current();
    s.currentPrestart = m_currentPrestart.get();
    s.urlLauncher = m_urlLauncher.get();
    AuthGate* gate = m_gate.get();
    s.makeAccountResolver = [gate] { return std::make_unique<PlatformAccountResolver>(*gate, Clock::system()); };
    s.supportDirectory = [] { return StandardDirectories::applicationSupport(); };
    s.documentsDirectory = [] { return StandardDirectories::documents(); };
    s.reachabilityProbe = Reachability::platformProbe(*m_network);
    s.publishUnread = [this](int count) {
        if (m_unreadCount == count)
            return;
        m_unreadCount = count;
        emit unreadCountChanged();
    };
    return s;
}

void BootScreenHost::componentComplete()
{
    // Any touch on a themed screen keeps a kiosk operator signed in.
    ThemedActivity::setReporter([] { KioskSession::current().touch(); });
    m_state = std::make_unique<BootScreenState>(services());
    emit changed();
    m_state->start();
}

} // namespace vantorel
