#pragma once

#include "boot/boot_services.h"
#include "platform/local_authentication.h"

#include <QPointer>
#include <QQuickWindow>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QQmlEngine;

namespace vantorel {

class AiSidebarPreferencesStore;
class AppLifecycle;
class Connectivity;
class CurrentPrestartSession;
class KioskIdentity;
class QtLifecycleSource;
class RoutedProfilePreferencePresenter;
class SecureStore;
class UrlLauncher;
class WallpaperCache;
class WebEngineAuthFlow;
class WebviewPageFactory;
class WindowFrameSource;
class WorkspaceSessionStore;

/// The boot screen's services over the app's real layers: the sign-in gate over the secure
/// store and the web view's cookies, the sign-in window, the network, the window's lifecycle
/// and frames, and the web workspace with its pages on Qt WebEngine. The running app makes one
/// with its own secure store; the end-to-end test makes one over a store of its own.
class BootAppWiring
{
public:
    struct Inputs
    {
        /// Builds the web workspace's views; must outlive the wiring.
        QQmlEngine* engine = nullptr;
        /// The app's network manager; must outlive the wiring and every client it makes.
        QNetworkAccessManager* network = nullptr;
        /// Where the sign-in and the device's credentials are kept; must outlive the wiring.
        SecureStore* secureStore = nullptr;
        /// Whether `secureStore` outlives the process; empty counts as yes.
        std::function<bool()> secureStoreLasts;
        /// The device's unlock; none means this host's (none, passthrough).
        std::unique_ptr<LocalAuthentication> localAuthentication;
        RouteStack* routes = nullptr;
        MessageBarHost* messageBar = nullptr;
        DeepLinkSource* deepLinks = nullptr;
        QQuickWindow* window = nullptr;
        /// The root's current pre-start, which must outlive the wiring; the wiring makes one of
        /// its own when none is given.
        CurrentPrestartSession* currentPrestart = nullptr;
    };

    /// Needs BrowserEnvironment::initialize() to have run.
    explicit BootAppWiring(Inputs inputs);
    ~BootAppWiring();

    BootAppWiring(const BootAppWiring&) = delete;
    BootAppWiring& operator=(const BootAppWiring&) = delete;

    /// The services for one boot screen; `publishUnread` receives the inbox count.
    BootScreenServices services(std::function<void(int)> publishUnread);

    void setWindow(QQuickWindow* window);
    /// The first step of the app's end, after the boot screen stopped its duties: the lifecycle
    /// stops following the window (its teardown is no return to the foreground), the gate lets
    /// go of the web view's cookies and requests still in flight are aborted, so the coroutines
    /// waiting on them end while everything they use is still there.
    void close();
    AuthGate& gate() { return *m_gate; }
    WebEngineAuthFlow& signInFlow() { return *m_signInFlow; }
    /// The current pre-start that the boot screens are given.
    CurrentPrestartSession& currentPrestart() { return *m_inputs.currentPrestart; }

private:
    Inputs m_inputs;
    std::unique_ptr<LocalAuthentication> m_localAuthentication;
    std::unique_ptr<WebEngineAuthFlow> m_signInFlow;
    std::unique_ptr<AuthGate> m_gate;
    std::unique_ptr<Connectivity> m_connectivity;
    std::unique_ptr<QtLifecycleSource> m_lifecycleSource;
    std::unique_ptr<AppLifecycle> m_lifecycle;
    std::unique_ptr<WindowFrameSource> m_frames;
    /// Made only when the inputs bring none.
    std::unique_ptr<CurrentPrestartSession> m_currentPrestart;
    std::unique_ptr<UrlLauncher> m_urlLauncher;
    std::unique_ptr<WallpaperCache> m_wallpapers;
    std::unique_ptr<KioskIdentity> m_kioskIdentity;
    std::shared_ptr<WorkspaceSessionStore> m_workspaceStore;
    std::unique_ptr<WebviewPageFactory> m_pages;
    // After the pages: it holds on to the factory.
    std::unique_ptr<RoutedProfilePreferencePresenter> m_profilePreferences;
    std::unique_ptr<AiSidebarPreferencesStore> m_assistantPreferences;
};

} // namespace vantorel
