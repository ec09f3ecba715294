#include "boot/host/boot_app_wiring.h"

#include "boot/host/navigation_menu_wiring.h"

#include "auth/auth_gate.h"
#include "boot/host/native_area_tab_registration.h"
#include "boot/host/webview_workspace.h"
#include "boot/native_map_sync_engine.h"
#include "config.h"
#include "core/clock.h"
#include "desktop/native_areas.h"
#include "desktop/workspace_session_store.h"
#include "kiosk/kiosk_api.h"
#include "kiosk/kiosk_identity.h"
#include "kiosk/kiosk_mode.h"
#include "kiosk/kiosk_session.h"
#include "navigation/frame_source.h"
#include "navigation/message_bar_host.h"
#include "navigation/route_stack.h"
#include "platform/app_lifecycle.h"
#include "platform/browser_environment.h"
#include "platform/connectivity.h"
#include "platform/deep_links.h"
#include "platform/environment_storage.h"
#include "platform/local_authentication.h"
#include "platform/standard_directories.h"
#include "platform/url_launcher.h"
#include "platform/web_engine_auth_flow.h"
#include "prestart/api/api_client.h"
#include "prestart/api/current_prestart_session.h"
#include "prestart/wallpaper_cache.h"
#include "saved_tabs/platform_saved_tabs_account_service.h"
#include "saved_tabs/routed_saved_tabs_dialogs.h"
#include "transport/reply_abort.h"
#include "webview/ai_sidebar.h"
#include "webview/ai_sidebar_access.h"
#include "webview/native_map_link.h"
#include "webview/page/ai_sidebar_web_view.h"
#include "webview/page/navigation_catalog_script.h"
#include "webview/page/profile_preference_presenter.h"
#include "webview/page/webview_page_factory.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace vantorel {

namespace {

/// The account check of the running app: the platform's "/app-session/".
class PlatformAccountResolver : public SavedTabsAccountResolver
{
public:
    PlatformAccountResolver(AuthGate& gate, Clock& clock, QNetworkAccessManager& network)
        : m_service(gate.sessionReader(), clock, &network)
    { }
    QCoro::Task<SavedTabsAccount> resolve() override { return m_service.resolve(); }
    void dispose() override { m_service.dispose(); }

private:
    PlatformSavedTabsAccountService m_service;
};

QCoro::Task<std::optional<SavedTabSet>> showSaveTabsDialog(QPointer<RouteStack> routes,
                                                           std::optional<QString> selectedTabId, bool single,
                                                           QList<SavedTabEntry> entries)
{
    if (!routes)
        co_return std::nullopt;
    RoutedSavedTabsDialogs dialogs(*routes, QUrl(VantorelConfig::platformOrigin()));
    auto shown = dialogs.saveTabs(std::move(selectedTabId), single, std::move(entries));
    co_return co_await shown;
}

/// The platform's answer on the fleet assistant, as the boot screen asks it.
class AssistantAccess final : public AssistantAccessCheck
{
public:
    AssistantAccess(AuthGate& gate, QNetworkAccessManager* network)
        : m_service(
            QUrl(VantorelConfig::platformOrigin()), [&gate] { return gate.readSessionCookie(); }, Clock::system(),
            network)
    { }

    QCoro::Task<std::optional<bool>> checkAvailable(QString sessionCookie) override
    {
        return m_service.checkAvailable(std::move(sessionCookie));
    }
    void dispose() override { m_service.dispose(); }

private:
    AiSidebarAccessService m_service;
};

QCoro::Task<QString> documentsDirectoryTask()
{
    auto documents = environmentDocumentsDirectory();
    co_return co_await documents;
}

} // namespace

BootAppWiring::BootAppWiring(Inputs inputs)
    : m_inputs(std::move(inputs))
{
    Clock& clock = Clock::system();
    if (!m_inputs.network)
        throw std::invalid_argument("The app's wiring needs the app's network manager");
    m_localAuthentication = m_inputs.localAuthentication ? std::move(m_inputs.localAuthentication)
                                                         : std::make_unique<UnsupportedLocalAuthentication>();
    m_signInFlow = std::make_unique<WebEngineAuthFlow>(clock);
    m_gate = std::make_unique<AuthGate>(*m_inputs.secureStore, BrowserEnvironment::cookies(), *m_localAuthentication,
                                        *m_signInFlow, clock);
    m_connectivity = std::make_unique<SystemConnectivity>();
    m_lifecycleSource = std::make_unique<QtLifecycleSource>();
    m_lifecycle = std::make_unique<AppLifecycle>(m_lifecycleSource.get());
    m_frames = std::make_unique<WindowFrameSource>();
    if (!m_inputs.currentPrestart) {
        m_currentPrestart = std::make_unique<CurrentPrestartSession>();
        m_inputs.currentPrestart = m_currentPrestart.get();
    }
    m_urlLauncher = std::make_unique<DesktopUrlLauncher>();
    m_wallpapers = std::make_unique<WallpaperCache>(documentsDirectoryTask, *m_inputs.network, clock);
    m_kioskIdentity = std::make_unique<KioskIdentity>(*m_inputs.secureStore);
    m_workspaceStore = std::make_shared<WorkspaceSessionStore>(
        standardNativeAreas(), [] { return StandardDirectories::applicationSupport(); });
    setWindow(m_inputs.window);

    AuthGate* gate = m_gate.get();
    WallpaperCache* wallpapers = m_wallpapers.get();
    KioskIdentity* kiosk = m_kioskIdentity.get();
    WebviewPageServices pageServices;
    pageServices.clock = &clock;
    pageServices.launcher = m_urlLauncher.get();
    pageServices.cookies = &BrowserEnvironment::cookies();
    pageServices.routes = m_inputs.routes;
    pageServices.backupSessionCookie = [gate] { return gate->backupSessionCookie(); };
    pageServices.readSessionCookie = [gate] { return gate->readSessionCookie(); };
    pageServices.clearSessionCookie = [gate] { return gate->clearSessionCookie(); };
    pageServices.clearLoggedIn = [gate] { return gate->clearLoggedIn(); };
    pageServices.ensureWallpaper = [wallpapers](QUrl address) { return wallpapers->ensure(std::move(address)); };
    pageServices.rememberTheme = [wallpapers](VNTheme theme) { return wallpapers->rememberTheme(theme); };
    pageServices.kioskTokenFromNavigation = [](const QUrl& address) {
        return KioskIdentity::tokenFromNavigation(address);
    };
    pageServices.storeKioskToken = [kiosk](QString token) { return kiosk->store(std::move(token)); };
    pageServices.kioskModeActive = [] { return KioskMode::isActive(); };
    pageServices.navigationCatalogScript = navigationCatalogScriptForOrigin;
    m_pages =
        std::make_unique<WebviewPageFactory>(*m_inputs.engine, BrowserEnvironment::profile(), std::move(pageServices));
    if (m_inputs.secureStore)
        m_assistantPreferences = std::make_unique<AiSidebarPreferencesStore>(*m_inputs.secureStore);
    if (m_inputs.routes)
        m_profilePreferences =
            std::make_unique<RoutedProfilePreferencePresenter>(*m_inputs.routes, *m_pages, Clock::system());
}

BootAppWiring::~BootAppWiring() = default;

void BootAppWiring::close()
{
    QObject::disconnect(m_lifecycleSource.get(), nullptr, m_lifecycle.get(), nullptr);
    m_gate->close();
    for (QNetworkReply* reply : m_inputs.network->findChildren<QNetworkReply*>())
        abortRunningReply(reply);
}

void BootAppWiring::setWindow(QQuickWindow* window)
{
    m_inputs.window = window;
    m_frames->setWindow(window);
    m_lifecycleSource->setWindow(window);
}

BootScreenServices BootAppWiring::services(std::function<void(int)> publishUnread)
{
    Clock& clock = Clock::system();
    BootScreenServices s;
    s.clock = &clock;
    s.gate = m_gate.get();
    s.secureStore = m_inputs.secureStore;
    s.secureStoreLasts = m_inputs.secureStoreLasts;
    s.deepLinks = m_inputs.deepLinks;
    s.connectivity = m_connectivity.get();
    s.lifecycle = m_lifecycle.get();
    s.messageBar = m_inputs.messageBar;
    s.routes = m_inputs.routes;
    s.frames = m_frames.get();
    s.kioskSession = &KioskSession::current();
    s.currentPrestart = m_inputs.currentPrestart;
    s.urlLauncher = m_urlLauncher.get();
    // The native areas of the app are registered here, at the entry of every run.
    s.nativeAreas = &standardNativeAreas();
    s.nativeAreaTabs = &standardNativeAreaTabs();
    AuthGate* gate = m_gate.get();
    QNetworkAccessManager* network = m_inputs.network;
    s.network = network;
    s.makeAccountResolver = [gate, network] {
        return std::make_unique<PlatformAccountResolver>(*gate, Clock::system(), *network);
    };
    s.makeKioskApi = [network] { return std::make_unique<KioskApi>(network); };
    s.makePlatformClient = [network](LiveMapApi::SessionReader reader) {
        return std::make_unique<LiveMapApi>(QUrl(VantorelConfig::platformOrigin()), std::move(reader),
                                            LiveMapApiOptions{.network = network});
    };
    s.supportDirectory = [] { return StandardDirectories::applicationSupport(); };
    s.makeMapSync = nativeMapSyncFactory(s.supportDirectory);
    s.documentsDirectory = [] { return StandardDirectories::documents(); };
    if (const QPointer<RouteStack> routes = m_inputs.routes) {
        s.showSaveTabsDialog = [routes](std::optional<QString> selectedTabId, bool single,
                                        QList<SavedTabEntry> entries) {
            return showSaveTabsDialog(routes, std::move(selectedTabId), single, std::move(entries));
        };
        s.makeSavedTabsDialogs = [routes]() -> std::unique_ptr<SavedTabsDialogs> {
            if (!routes)
                return nullptr;
            return std::make_unique<RoutedSavedTabsDialogs>(*routes, QUrl(VantorelConfig::platformOrigin()));
        };
    }
    s.makeAssistantCheck = [gate, network]() -> std::unique_ptr<AssistantAccessCheck> {
        return std::make_unique<AssistantAccess>(*gate, network);
    };
    s.reachabilityProbe = Reachability::platformProbe(*network, clock);
    s.makeHandsetApi = [network, timing = &clock](HandsetIdentity& identity) {
        return std::make_unique<VantorelApi>(identity, network, timing);
    };
    s.makeSyncService = [](SyncService::Parts parts) { return std::make_unique<SyncService>(std::move(parts)); };
    s.makeQueueDrain = [](VantorelApi& api, OutboundQueue& queue) { return std::make_unique<QueueDrain>(api, queue); };
    s.publishUnread = std::move(publishUnread);
    s.mapRequestFromUrl = [](const QUrl& url) {
        return nativeMapRequestFromWebUrl(url, QUrl(VantorelConfig::platformOrigin()));
    };

    WebviewShellServices shell;
    shell.clock = &clock;
    shell.pages = m_pages.get();
    shell.frames = m_frames.get();
    shell.messages = m_inputs.messageBar;
    shell.store = m_workspaceStore;
    shell.launcher = m_urlLauncher.get();
    // Back closes a dialog or sheet over the workspace before it moves the page.
    shell.routes = m_inputs.routes;
    shell.secureStore = m_inputs.secureStore;
    if (AiSidebarPreferencesStore* assistant = m_assistantPreferences.get()) {
        shell.saveAssistantPreferences = [assistant](bool docked, double width) {
            assistant->save({docked ? AiSidebarMode::Push : AiSidebarMode::Overlay, width});
        };
        shell.loadAssistantPreferences = [assistant] { return assistant->load(); };
    }
    WebviewPageFactory* views = m_pages.get();
    shell.makeAssistantPanel = [views](AiSidebarInputs inputs,
                                       AiSidebarCallbacks callbacks) -> std::unique_ptr<AiSidebarPanel> {
        return std::make_unique<AiSidebarWebViewState>(*views, Clock::system(), QStringLiteral(VANTOREL_VERSION),
                                                       std::move(inputs), std::move(callbacks));
    };
    shell.profilePreferences = m_profilePreferences.get();
    shell.nativeAreas = s.nativeAreas;
    wireNavigationMenu(s, shell, *gate, network);
    QQmlEngine* engine = m_inputs.engine;
    s.makeWebWorkspace = [shell, engine](WebWorkspaceConfig config) -> std::unique_ptr<WebWorkspaceHandle> {
        return std::make_unique<WebviewWorkspace>(std::move(config), shell, engine);
    };
    return s;
}

} // namespace vantorel
