/*
 * Takes the process from its command line to a loaded QML root and answers an engine entry result.
 * Title-bar arguments load one small view and return before a service is called. Otherwise
 * runApplicationEntry calls the hooks of AppEntryServices in order, builds VantorelAppState from
 * what they deliver, places it in the engine's scopes and loads the root with it.
 * AppEntryServices::standard fills the hooks with the real implementations; an empty hook is
 * skipped, so a caller can hand in just the steps it wants.
 */
#include "root/app_entry_flow.h"

#include "config.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "core/task_wait.h"
#include "desktop/windows_update_lifecycle.h"
#include "engine/app_entry.h"
#include "navigation/current_prestart_route_observer.h"
#include "platform/browser_environment.h"
#include "platform/environment_storage.h"
#include "prestart/api/current_prestart_session.h"
#include "prestart/wallpaper_cache.h"
#include "root/theme_cache_startup.h"
#include "root/title_bar_launch.h"
#include "root/vantorel_app_state.h"

#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QUrl>

namespace vantorel {

namespace {

// QQmlApplicationEngine::load returns nothing; a root that could not be created shows as an empty
// rootObjects list, so this is asked straight after load.
int loaded(const QQmlApplicationEngine& engine)
{
    return engine.rootObjects().isEmpty() ? engine::AppEntryFailed : engine::AppEntryRun;
}

} // namespace

namespace {

// The entry's reads go to files only; the cache's own client is never asked to download here.
class WallpaperCacheThemeSource : public ThemeCacheSource
{
public:
    explicit WallpaperCacheThemeSource(QNetworkAccessManager& network)
        : m_cache([] { return environmentDocumentsDirectory(); }, network)
    { }
    QCoro::Task<std::optional<QString>> cachedWallpaper() override { return m_cache.cached(); }
    QCoro::Task<std::optional<VNTheme>> cachedTheme() override { return m_cache.cachedTheme(); }

private:
    WallpaperCache m_cache;
};

} // namespace

AppEntryServices AppEntryServices::standard(QNetworkAccessManager& network)
{
    AppEntryServices services;
    // The entry is plain synchronous code, so the coroutine is waited for here and the entry can
    // branch on a finished Startup.
    services.startSingleInstance = [](const QStringList& arguments) {
        return waitForTask(
            SingleInstanceLinks::start(arguments, SingleInstanceLinks::defaultServerName(), Clock::system()));
    };
    services.initializeBrowserEnvironment = [] { waitForTask(BrowserEnvironment::initialize()); };
    // Holds a reference to the network manager, hence its lifetime rule. The source is shared
    // because the detached reads go on using it after this call has returned.
    services.startThemeCacheReads = [&network] {
        vantorel::startThemeCacheReads(std::make_shared<WallpaperCacheThemeSource>(network));
    };
    services.prepareRoot = [](VantorelAppState& state) {
        WindowsUpdateLifecycle& updates = WindowsUpdateLifecycle::instance();
        // Attached before initialize, so a change signalled during initialisation already reaches
        // the state.
        state.attachUpdateLifecycle(&updates);
        updates.initialize();
    };
    services.homeUrl = QUrl(QStringLiteral("qrc:/Vantorel/BootHost/BootScreen.qml"));
    services.prestartStripUrl = QUrl(QStringLiteral("qrc:/Vantorel/PrestartCurrent/CurrentPrestartStrip.qml"));
    return services;
}

int runApplicationEntry(QQmlApplicationEngine& engine, const QStringList& arguments, AppEntryServices services)
{
    // A title-bar launch runs only that view: no web environment, no theme cache, no root.
    if (const std::optional<TitleBarLaunch> launch = TitleBarLaunch::fromArguments(arguments)) {
        // Initial properties apply when the root object is created, so they have to be set before
        // load.
        engine.setInitialProperties({
            {QStringLiteral("windowId"), int(launch->windowId)},
            {QStringLiteral("appName"), VantorelConfig::appName()},
        });
        engine.load(QUrl(QStringLiteral("qrc:/Vantorel/Root/TitleBarView.qml")));
        return loaded(engine);
    }

    std::unique_ptr<SingleInstanceLinks> links;
    if (services.startSingleInstance) {
        try {
            SingleInstanceLinks::Startup startup = services.startSingleInstance(arguments);
            // Another instance has the links now. Returning here keeps this process from starting
            // a web environment or building root state.
            if (startup.handedOver)
                return engine::AppEntryHandedOver;
            links = std::move(startup.links);
        } catch (const std::exception& error) {
            // Without the socket later links cannot reach this instance; the app still runs.
            vnLog(logtag::link, QStringLiteral("single instance unavailable: ") + exceptionTypeName(error));
        }
    }
    if (services.initializeBrowserEnvironment) {
        // Unlike a failed single-instance check, a failure here ends the start, before the state
        // exists.
        try {
            services.initializeBrowserEnvironment();
        } catch (const std::exception& error) {
            vnLog(logtag::boot, QStringLiteral("web view environment failed: ") + exceptionTypeName(error));
            return engine::AppEntryFailed;
        }
    }
    if (services.startThemeCacheReads)
        services.startThemeCacheReads();

    // Parented to the engine, which deletes it; the QML root receives the same pointer as
    // appState.
    auto* state = new VantorelAppState(&engine);
    // Null when the hook was empty or threw; the state then simply has no link source.
    state->setDeepLinks(std::move(links));
    // Every screen the engine shows finds the root's current pre-start through its scope, and
    // every status owner the route observer that takes its claims.
    CurrentPrestartSessionScope::place(engine, *state->currentPrestart());
    CurrentPrestartStatusScope::place(engine, *state->prestartRoutes());
    // Runs once links and scopes are in place and before load, so the root's first bindings see
    // the prepared state.
    if (services.prepareRoot)
        services.prepareRoot(*state);
    engine.setInitialProperties({
        {QStringLiteral("appState"), QVariant::fromValue(state)},
        {QStringLiteral("homeUrl"), services.homeUrl},
        {QStringLiteral("prestartStripUrl"), services.prestartStripUrl},
    });
    engine.load(QUrl(QStringLiteral("qrc:/Vantorel/Root/VantorelApp.qml")));
    return loaded(engine);
}

} // namespace vantorel
