/*
 * Runs a boot screen on fakes and temporary folders, so that a test prepares the answers it gets
 * and reads back what it asked for. make() builds the services from the fixture's members, lets
 * the test adjust them, then creates and starts the screen. The screen makes its account resolver
 * and web workspace through factories, which leave raw pointers to them in the fixture. Frames
 * arrive when the test delivers them, so a test calls frame() or settle() after an action before
 * it looks at the result. Whatever the screen should find at its start has to be in place before
 * make().
 */
#pragma once

#include "asset_control/asset_control_tab_request.h"
#include "auth/auth_gate.h"
#include "auth/test_support.h"
#include "boot/boot_screen_state.h"
#include "config.h"
#include "desktop/native_areas.h"
#include "kiosk/kiosk_session.h"
#include "kiosk/online_operator_store.h"
#include "kiosk/pin_vault.h"
#include "maintenance/maintenance_tab_request.h"
#include "navigation/frame_source.h"
#include "navigation/message_bar_host.h"
#include "platform/app_lifecycle.h"
#include "platform/memory_secure_store.h"
#include "platform/platform_exception.h"
#include "prestart/api/current_prestart_session.h"
#include "saved_tabs/saved_tabs_account.h"
#include "support/core/fake_clock.h"
#include "support/platform/fake_platform.h"
#include "support/platform/fake_web_auth_flow.h"
#include "support/platform/memory_cookie_store.h"
#include "support/tracker_target.h"

#include <QCoro/QCoroSignal>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel::testing {

// The bare host is what links are compared with and the origin is what accounts and URLs are built
// from; the two have to name the same host.
inline const QString bootHost = QStringLiteral("app.fleet-platform.example");
inline const QString bootOrigin = QStringLiteral("https://app.fleet-platform.example");
inline const QString bootSession = QStringLiteral("bootSessionValue0000AAAA");

/// A web workspace that records what the boot screen asks of it.
class FakeWorkspace : public WebWorkspaceHandle
{
    Q_OBJECT

public:
    explicit FakeWorkspace(WebWorkspaceConfig config)
        : config(std::move(config))
    { }

    QQuickItem* view() const override { return nullptr; }
    void setInputs(const WebWorkspaceInputs& value) override { inputs = value; }
    bool hasOpenTabs() const override { return openTabs > 0; }
    void openTab(const QUrl& address, bool offerNative) override
    {
        // A tab opened from the home with offerNative set gives "from home: open <address>", one
        // opened elsewhere without it "open plain <address>". The three-argument arg() fills all
        // places in one pass, so percent escapes in the address are not taken for place markers.
        calls << QStringLiteral("%1%2 %3").arg(fromHome ? QStringLiteral("from home: ") : QString(),
                                               offerNative ? QStringLiteral("open") : QStringLiteral("open plain"),
                                               address.toString());
        // Only this method raises the count. The map, history and native tabs are recorded in
        // calls but leave hasOpenTabs() as it was.
        ++openTabs;
    }
    void openFromHome(const std::function<void()>& open) override
    {
        // The mark holds just while open() runs, so a tab that is opened later, after open() has
        // returned, is recorded without "from home: ".
        fromHome = true;
        open();
        fromHome = false;
    }
    void openDeepLink(const QUrl& address) override { calls << QStringLiteral("deep link ") + address.toString(); }
    void openLiveMapTab() override
    {
        calls << QStringLiteral("%1live map").arg(fromHome ? QStringLiteral("from home: ") : QString());
    }
    void openNativeMapTab(const NativeMapTabRequest& request) override
    {
        calls << QStringLiteral("map ") + request.jsonText();
    }
    void openNativeHistoryTab(const NativeHistoryTabRequest& request) override
    {
        calls << QStringLiteral("history ") + request.assetId();
    }
    bool openNativeTab(const QString& kind, const Json& request) override
    {
        // Any kind other than "assetControl" is read as a maintenance request, so a new kind needs
        // a branch of its own here.
        const QString what = kind == QLatin1String("assetControl")
            ? QStringLiteral("asset control ") + NativeAssetControlTabRequest::fromJson(request).scopeType
            : QStringLiteral("maintenance ") + NativeMaintenanceTabRequest::fromJson(request).section;
        calls << (fromHome ? QStringLiteral("from home: ") : QString()) + what;
        return true;
    }
    QCoro::Task<std::optional<SavedTabsRestoreResult>> restoreWorkspace(SavedTabsAccount account) override
    {
        calls << QStringLiteral("restore workspace ") + account.accountNamespace();
        co_return std::optional<SavedTabsRestoreResult>(workspaceRestore);
    }
    QCoro::Task<SavedTabsRestoreResult> restoreSavedTabs(QList<SavedTabEntry> tabs,
                                                         std::optional<QString> selected) override
    {
        QStringList ids;
        for (const SavedTabEntry& tab : tabs)
            ids << tab.id;
        calls << QStringLiteral("restore tabs %1 selected %2").arg(ids.join(','), selected.value_or(QString()));
        co_return SavedTabsRestoreResult(savedTabsRestore);
    }
    void cancelWorkspaceRestoration() override { calls << QStringLiteral("cancel restoration"); }
    void activateWorkspaceRecovery(const SavedTabsAccount& account) override
    {
        calls << QStringLiteral("activate recovery ") + account.accountNamespace();
    }
    void deactivateWorkspace() override { calls << QStringLiteral("deactivate"); }
    QList<SearchableWorkspaceTab> searchableTabs() const override { return {}; }
    void selectTab(const QString& id) override { calls << QStringLiteral("select ") + id; }
    std::optional<QVariantList> primaryNavigationCatalog() const override { return primaryCatalogue; }

    WebWorkspaceConfig config;
    WebWorkspaceInputs inputs;
    QStringList calls;
    int openTabs = 0;
    bool fromHome = false;
    // Empty by default, which restoreWorkspace() hands on as no result. A test fills it before the
    // screen asks.
    std::optional<SavedTabsRestoreResult> workspaceRestore;
    SavedTabsRestoreResult savedTabsRestore;
    std::optional<QVariantList> primaryCatalogue;
};

/// The account check with prepared answers; it can hold its answer back.
class FakeAccountResolver : public SavedTabsAccountResolver
{
public:
    QCoro::Task<SavedTabsAccount> resolve() override
    {
        // The call is counted before the wait, so a test can see that the check has begun while
        // its answer is still held back.
        ++calls;
        if (held) {
            // This waits for the signal's next emission; a release that comes before resolve() is
            // waiting is missed. The failure and the account are read after the wait, so a test
            // can still change them while the answer is held.
            auto released = qCoro(hold.get(), &OperationHold::released);
            co_await released;
        }
        if (failure)
            std::rethrow_exception(failure);
        co_return SavedTabsAccount(account);
    }
    void dispose() override { disposed = true; }

    SavedTabsAccount account{QUrl(bootOrigin), 42, QStringLiteral("Casey Driver"),
                             QStringLiteral("casey@fleet.example"), false};
    std::exception_ptr failure;
    bool held = false;
    std::shared_ptr<OperationHold> hold = std::make_shared<OperationHold>();
    int calls = 0;
    bool disposed = false;
};

/// Everything a boot screen works with, as fakes on virtual time.
struct BootFixture
{
    // Members are built in the order they are declared and destroyed in reverse. The clock
    // therefore precedes the cookies, the gate follows everything it is built on, trackerBridge
    // precedes tracker, and boot follows the fakes it points to, so that it is gone before they
    // are.
    FakeClock clock;
    MemorySecureStore store;
    MemoryCookieStore cookies{clock};
    FakeLocalAuthentication localAuth;
    FakeWebAuthFlow flow;
    AuthGateShared shared;
    AuthGate gate{store, cookies, localAuth, flow, clock, shared};
    FakeDeepLinkSource links;
    FakeConnectivity connectivity;
    FakeLifecycleSource lifecycleSource;
    AppLifecycle lifecycle{&lifecycleSource};
    MessageBarHost messages;
    ManualFrameSource frames;
    KioskSession kiosk{clock};
    CurrentPrestartSession currentPrestart;
    FakeUrlLauncher launcher;
    /// The root's tracker link, on a bridge that records its calls.
    std::shared_ptr<TrackerBridgeLog> trackerBridge = std::make_shared<TrackerBridgeLog>();
    RuptelaSession tracker{std::make_unique<RecordingTrackerBridge>(trackerBridge)};
    QTemporaryDir support;
    // The offline databases live here. A test can open and fill them before make(), and the screen
    // then finds them; the folder goes with the fixture.
    QTemporaryDir documents;
    // The resolver and the workspace belong to the boot screen. These pointers show the latest one
    // made, are null until then, and must not be used once the screen has let go of it.
    FakeAccountResolver* resolver = nullptr;
    FakeWorkspace* workspace = nullptr;
    int workspacesMade = 0;
    // An empty answer counts as a refusal, the same as false; the default lets a log-out go ahead.
    std::optional<bool> logoutAnswer = true;
    QList<int> logoutPrompts;
    int publishedUnread = -1;
    std::unique_ptr<BootScreenState> boot;

    BootFixture() { localAuth.setSupported(false); }

    BootScreenServices services()
    {
        // The services hold pointers to this fixture's members and lambdas that capture it, so the
        // fixture must stay where it is as long as a boot screen uses them.
        BootScreenServices s;
        s.clock = &clock;
        s.gate = &gate;
        s.secureStore = &store;
        s.deepLinks = &links;
        s.connectivity = &connectivity;
        s.lifecycle = &lifecycle;
        s.messageBar = &messages;
        s.frames = &frames;
        s.kioskSession = &kiosk;
        s.currentPrestart = &currentPrestart;
        s.nativeAreas = &standardNativeAreas();
        s.urlLauncher = &launcher;
        s.trackerSession = &tracker;
        s.supportDirectory = [this] { return support.path(); };
        s.documentsDirectory = [this] { return documents.path(); };
        s.makeAccountResolver = [this] {
            auto made = std::make_unique<FakeAccountResolver>();
            // Only the account and the failure are carried over from prepared. The held flag and
            // the hold are not, so holding an answer back has to be set up on resolver once it
            // exists.
            made->account = prepared.account;
            made->failure = prepared.failure;
            resolver = made.get();
            return made;
        };
        s.makeWebWorkspace = [this](WebWorkspaceConfig config) {
            auto made = std::make_unique<FakeWorkspace>(std::move(config));
            workspace = made.get();
            ++workspacesMade;
            return made;
        };
        s.publishUnread = [this](int count) { publishedUnread = count; };
        s.confirmLogout = [this](int pending) -> QCoro::Task<bool> {
            logoutPrompts << pending;
            co_return logoutAnswer.value_or(false);
        };
        s.reachabilityProbe = []() -> QCoro::Task<ReachabilityResult> {
            co_return ReachabilityResult{Reachable::yes, {}};
        };
        // Workspace clients never reach a network here: their session reads fail at once.
        s.makePlatformClient = [](LiveMapApi::SessionReader) {
            return std::make_unique<LiveMapApi>(QUrl(bootOrigin), []() -> QCoro::Task<std::optional<QString>> {
                // The throw comes first, but the co_return after it is what makes this lambda a
                // coroutine. The exception then reaches whoever awaits the task and is not thrown
                // out of the call itself.
                throw LiveMapException(QStringLiteral("No platform in this test."));
                co_return std::nullopt;
            });
        };
        return s;
    }

    /// The resolver's answers before the boot screen makes it.
    FakeAccountResolver prepared;

    BootScreenState& make(std::function<void(BootScreenServices&)> adjust = {})
    {
        BootScreenServices s = services();
        // The services move into the screen on the next step, so this is the last point at which a
        // test can replace one of them.
        if (adjust)
            adjust(s);
        // On a second make() the new screen is constructed before the assignment destroys the old
        // one. References to the old screen, including those make() returned, end here.
        boot = std::make_unique<BootScreenState>(std::move(s));
        boot->start();
        return *boot;
    }

    /// Presents frames until nothing waits for one, letting coroutines run between them.
    void frame(int rounds = 3)
    {
        // The number of rounds is fixed: the default of 3 settles four times and delivers three
        // frames. A chain of work that needs more frames needs a higher count.
        for (int i = 0; i < rounds; ++i) {
            settle();
            frames.deliverFrame();
        }
        settle();
    }

    void storeSignedIn(const QString& value = bootSession, std::optional<qint64> expiresMs = std::nullopt)
    {
        finish(store.write(AuthGate::hasLoggedInKey, QStringLiteral("1")));
        finish(store.write(AuthGate::sessionCookieKey, value));
        // Without an expiry the key is left unwritten, so the gate finds a session with no stored
        // end.
        if (expiresMs)
            finish(store.write(AuthGate::sessionCookieExpiresKey, QString::number(*expiresMs)));
    }

    void setLifecycle(Qt::ApplicationState state, bool shown = true)
    {
        LifecycleInputs inputs;
        inputs.application = state;
        inputs.windowShown = shown;
        lifecycleSource.setInputs(inputs);
        settle();
    }

    // Asks the gate and not the raw store, so the answer is the session as the app itself would
    // read it.
    std::optional<QString> liveSession() { return finish(gate.readSessionCookie()); }

    /// The tracker link follows the prime mover's tracker in native session "s1".
    void openTrackerLink()
    {
        tracker.setOwner(QStringLiteral("owner-1"));
        tracker.follow(primeMoverTracker(), QStringLiteral("s1"), {});
        // Drops the calls made while the link was set up, so a test sees only what its own actions
        // cause.
        trackerBridge->calls.clear();
    }
};

} // namespace vantorel::testing
