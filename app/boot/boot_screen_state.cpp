// The boot screen's state, its boot step and routes, its lifecycle, network and deep-link
// handling, the ends of a session, and what it shows (the cards, the home and the workspace).
#include "boot/boot_screen_state.h"

#include "auth/auth_gate.h"
#include "boot/boot_prestart_account_sync.h"
#include "boot/boot_route.h"
#include "branding/brand.h"
#include "config.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "desktop/native_areas.h"
#include "kiosk/kiosk_api.h"
#include "kiosk/kiosk_monitor.h"
#include "kiosk/kiosk_session.h"
#include "kiosk/online_operator_store.h"
#include "kiosk/pin_vault.h"
#include "launcher/launcher_screen_state.h"
#include "launcher/launcher_texts.h"
#include "live_map/history_replay/history_bookmarks.h"
#include "live_map/sync/map_view_preferences_store.h"
#include "live_map/sync/native_preferences_sync.h"
#include "native_hub/native_device_alerts.h"
#include "native_hub/native_hub_route_guard.h"
#include "navigation/frame_source.h"
#include "navigation/message_bar_host.h"
#include "navigation/route_stack.h"
#include "platform/app_lifecycle.h"
#include "platform/connectivity.h"
#include "platform/deep_links.h"
#include "prestart/api/current_prestart_session.h"
#include "prestart/queue/outbound_queue.h"
#include "ruptela/ruptela_session.h"
#include "saved_tabs/saved_tabs_store.h"

#include <QCoro/QCoroSignal>

#include <stdexcept>

namespace vantorel {

// The gate is tested for null in the initialiser list because the body, which refuses a missing
// gate, runs only afterwards. The pre-start session receives the clock by address, so that clock
// has to outlive it.
BootScreenState::BootScreenState(BootScreenServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_clock(m_services.clock ? *m_services.clock : Clock::system())
    , m_afterFrame(std::make_unique<PostFrameCallbacks>())
    , m_launcher(new LauncherScreenState(m_clock, this))
    , m_deviceAlerts(std::make_unique<NativeDeviceAlerts>())
    , m_hubGuard(std::make_unique<NativeHubRouteGuard>())
    , m_prestart(std::make_unique<PrestartSession>(
          PrestartSession::Services{.secureStore = m_services.secureStore,
                                    .documentsDirectory = m_services.documentsDirectory,
                                    .makeSyncService = m_services.makeSyncService,
                                    .makeQueueDrain = m_services.makeQueueDrain,
                                    .makeHandsetApi = m_services.makeHandsetApi,
                                    .webSessionReader = m_services.gate ? m_services.gate->sessionReader()
                                                                        : PrestartSession::WebSessionReader(),
                                    .clock = &m_clock}))
{
    // Throwing here lets runBoot and endSession dereference the gate without a check of their own.
    if (!m_services.gate)
        throw std::invalid_argument("The boot screen needs a sign-in gate.");
    m_afterFrame->setFrameSource(m_services.frames);
    // The account session must exist before anything draws or reads the inbox count, as those
    // paths use m_account without a null check.
    startAccountSession();
    // Without a secure store both objects stay null, so code that uses them has to allow for that.
    if (m_services.secureStore) {
        m_pinVault = std::make_unique<PinVault>(*m_services.secureStore);
        m_onlineOperators = std::make_unique<OnlineOperatorStore>(*m_services.secureStore);
    }
    m_kioskApi = m_services.makeKioskApi ? m_services.makeKioskApi() : std::make_unique<KioskApi>();
    m_kiosk = std::make_unique<KioskModeSession>(m_services.secureStore);
    makeAreaTabs();
}

BootScreenState::~BootScreenState()
{
    dispose();
    // No frame comes any more: each waiter resumes now, finds the screen gone and ends, rather
    // than staying suspended past its owner.
    wakeFrameWaiters();
}

// ---- start and end ----

void BootScreenState::start()
{
    // A second call while mounted does nothing, which keeps the connections below from being made
    // twice.
    if (m_mounted)
        return;
    m_mounted = true;
    QPointer<BootScreenState> self(this);

    // 1. The inbox count goes to the express unread count; 2. the lifecycle; 3. the kiosk session.
    connect(this, &BootScreenState::inboxCountChanged, this, [this] { publishExpressUnread(); });
    // Connections to services that may outlive the screen are collected in m_connections, so that
    // dispose() can cut them one by one.
    if (m_services.lifecycle)
        m_connections << connect(m_services.lifecycle, &AppLifecycle::stateChanged, this,
                                 [this] { onLifecycleChanged(); });
    if (m_services.kioskSession)
        m_connections << connect(m_services.kioskSession, &KioskSession::changed, this, [this] {
            if (m_mounted) {
                auto configure = configureCurrentPrestart();
                Q_UNUSED(configure)
            }
        });
    // Without a lifecycle service the app counts as being in the foreground.
    m_foreground = !m_services.lifecycle || !m_services.lifecycle->isInBackground();

    // 4. The boot step after the first frame.
    afterFrame([this, self] {
        // The frame may come after dispose(), in which case the boot step must not start.
        if (!alive(self))
            return;
        // The task is dropped on purpose. A QCoro task starts at once and runs on without its
        // handle, so nothing here waits for the sign-in.
        auto step = boot(false);
        Q_UNUSED(step)
    });
    // 5. Deep links; 6. the network.
    auto links = initDeepLinks();
    Q_UNUSED(links)
    if (m_services.connectivity)
        m_connections << connect(m_services.connectivity, &Connectivity::changed, this,
                                 [this](const QStringList& kinds) { onConnectivityChanged(kinds); });
    // 7-9. Device alerts: inbox changes refresh the count; an opened notification opens the
    // inbox on it, or hands it to the inbox already shown.
    connect(m_deviceAlerts.get(), &NativeDeviceAlerts::inboxChanged, this, [this] {
        auto refresh = refreshInboxCount();
        Q_UNUSED(refresh)
    });
    connect(m_deviceAlerts.get(), &NativeDeviceAlerts::opened, this, &BootScreenState::onNotificationOpened);
    updateLauncher();
}

void BootScreenState::dispose()
{
    if (!m_mounted)
        return;
    // The mark goes first, so that a redraw() caused by the steps below returns at once and
    // coroutines that wake later see the screen as gone.
    m_mounted = false;
    stopKioskMonitoring();
    dropKioskEnrolmentWorkspace();
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    disconnect(m_deviceAlerts.get(), nullptr, this, nullptr);
    clearNativeHub(false);
    clearNativeAiAvailability();
    disableCurrentPrestart();
    if (m_savedTabsAccounts)
        m_savedTabsAccounts->dispose();
    clearMapSyncs();
    m_account->setWorkspace(nullptr);
}

// ---- drawing ----

void BootScreenState::afterFrame(std::function<void()> callback)
{
    // The callback is registered under this screen, and a frame is then requested so that it runs
    // even when nothing else needs drawing.
    m_afterFrame->add(this, std::move(callback));
    if (m_services.frames)
        m_services.frames->requestFrame();
}

namespace {

// Resumed directly, not through a queued signal, so that the destructor can end every waiter.
struct NextFrame
{
    // The list belongs to the screen. The awaiter only refers to it and adds its handle there.
    std::vector<std::coroutine_handle<>>& waiters;
    // The coroutine is always suspended. Whether the wait is needed at all is decided in
    // waitForFrame before this awaiter is used.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) { waiters.push_back(waiter); }
    void await_resume() const noexcept { }
};

} // namespace

QCoro::Task<> BootScreenState::waitForFrame()
{
    // The flag is shared because the callback and the coroutine can each outlive the other.
    auto framed = std::make_shared<bool>(false);
    afterFrame([this, framed] {
        *framed = true;
        wakeFrameWaiters();
    });
    // If the callback has already run by now, waiting would cost another frame, so the wait is
    // skipped.
    if (!*framed)
        co_await NextFrame{m_frameWaiters};
}

// The list is emptied before the first waiter resumes. A coroutine that waits again at once
// therefore lands in the new list and is not resumed by this same loop.
void BootScreenState::wakeFrameWaiters()
{
    // Any frame after a waiter came is the frame it waits for.
    for (std::coroutine_handle<> waiter : std::exchange(m_frameWaiters, {}))
        waiter.resume();
}

// Rebuilds the derived state and then announces the differences. Changes to the screen's flags
// take effect for the view only through this call, so code that alters them ends with it.
void BootScreenState::redraw()
{
    if (!m_mounted)
        return;
    // A redraw asked for during a build is only noted, and the loop below then builds again. Two
    // such requests within one build give one further build, not two, and no nested one.
    if (m_building) {
        m_rebuildPending = true;
        return;
    }
    m_building = true;
    do {
        m_rebuildPending = false;
        build();
    } while (m_rebuildPending && m_mounted);
    m_building = false;
    // The signals go out once, after the last build, so that the view does not see the states in
    // between.
    publish();
    // The home's account sync follows the engines the account session keeps.
    if (m_prestartAccountSync)
        m_prestartAccountSync->update();
}

// Takes a snapshot of what the view can read and emits a change signal only for the fields that
// differ from the previous snapshot.
void BootScreenState::publish()
{
    const Shown now{view(),           showsCard(),    showsSplash(),  showsSignedIn(), cardTitle(),
                    cardMessage(),    cardDetail(),   cardButton(),   signedIn(),      homeShowing(),
                    workspaceBuilt(), workspaceKey(), workspaceView(), kioskEnrolmentShowing(),
                    kioskEnrolmentView()};
    // The new snapshot is stored before any signal is sent. A slot that causes another redraw is
    // thus compared with the current values and not with the old ones.
    const std::optional<Shown> before = std::exchange(m_shown, now);
    // Without an earlier snapshot every field counts as changed, so the first publish sends all
    // the signals.
    const auto tell = [&](auto Shown::*field, void (BootScreenState::*signal)()) {
        if (!before || (*before).*field != now.*field)
            emit(this->*signal)();
    };
    tell(&Shown::view, &BootScreenState::viewChanged);
    tell(&Shown::showsCard, &BootScreenState::showsCardChanged);
    tell(&Shown::showsSplash, &BootScreenState::showsSplashChanged);
    tell(&Shown::showsSignedIn, &BootScreenState::showsSignedInChanged);
    tell(&Shown::cardTitle, &BootScreenState::cardTitleChanged);
    tell(&Shown::cardMessage, &BootScreenState::cardMessageChanged);
    tell(&Shown::cardDetail, &BootScreenState::cardDetailChanged);
    tell(&Shown::cardButton, &BootScreenState::cardButtonChanged);
    tell(&Shown::signedIn, &BootScreenState::signedInChanged);
    tell(&Shown::homeShowing, &BootScreenState::homeShowingChanged);
    tell(&Shown::workspaceBuilt, &BootScreenState::workspaceBuiltChanged);
    tell(&Shown::workspaceKey, &BootScreenState::workspaceKeyChanged);
    tell(&Shown::workspaceView, &BootScreenState::workspaceViewChanged);
    // The two enrolment fields share one signal, which is sent once even when both change.
    if (!before || before->kioskEnrolmentShowing != now.kioskEnrolmentShowing
        || before->kioskEnrolmentView != now.kioskEnrolmentView)
        emit kioskEnrolmentChanged();
}

// Brings the parts that depend on the state up to date: the workspace, its inputs, the area tabs
// and the launcher. It runs on each redraw, so each step must be cheap to repeat.
void BootScreenState::build()
{
    activateNavigatedWorkspaceRecovery();
    if (m_signedIn && view() == BootView::signedIn) {
        const bool home = homeShowing();
        // The attempted flag matters here. After a failed load there is neither a catalogue nor a
        // load running, and without the flag every build would schedule a new try.
        if (home && !m_account->homeMenu().catalogue && !m_account->homeMenu().loading
            && !m_account->homeMenu().attempted && !(workspace() && workspace()->primaryNavigationCatalog())) {
            QPointer<BootScreenState> self(this);
            // Loading redraws the screen, so it is put off until after the frame. Several builds
            // before that frame may queue several callbacks, and ensureHomeSidebarCatalog lets
            // only the first start a load.
            afterFrame([this, self] {
                if (alive(self))
                    ensureHomeSidebarCatalog(false);
            });
        }
        // Once something other than the home has been shown the mark stays set, so going back to
        // the home does not discard the workspace. dropWorkspace clears it.
        if (!home)
            m_webWorkspaceBuilt = true;
    }
    if (m_webWorkspaceBuilt)
        ensureWorkspace();
    // An existing workspace gets fresh inputs on every build. The configuration it was created
    // with is not sent again.
    if (workspace())
        workspace()->setInputs(workspaceInputs());
    // The verified account, and with it the sync engine an area's tabs follow, may have changed.
    for (const auto& [kind, tabs] : m_areaTabs)
        tabs->accountSyncChanged();
    updateLauncher();
}

// Gathers the state into one value, from which view() and card() are both worked out, so the two
// cannot rest on different data.
BootFlags BootScreenState::flags() const
{
    BootFlags flags;
    flags.accountDeleted = m_accountDeleted;
    flags.unlockFailed = m_unlockFailed;
    flags.recoveryFailed = m_recoveryFailed;
    flags.bootError = m_bootError;
    flags.welcome = m_welcome;
    flags.signedIn = m_signedIn;
    flags.signInStarted = m_signInStarted;
    flags.errorWasCancellation = m_errorWasCancellation;
    // Without a secureStoreLasts callback the store counts as lasting, and the flag stays false.
    flags.signInForgotten = m_services.secureStoreLasts && !m_services.secureStoreLasts();
    return flags;
}

BootView BootScreenState::view() const
{
    return boot_card::viewFor(flags());
}

std::optional<BootCard> BootScreenState::card() const
{
    return boot_card::cardFor(flags(), appName());
}

// Reads one text of the current card through a member pointer. With no card to show, the text is
// empty.
QString BootScreenState::cardField(QString BootCard::*field) const
{
    const std::optional<BootCard> shown = card();
    return shown ? (*shown).*field : QString();
}

QString BootScreenState::cardTitle() const
{
    return cardField(&BootCard::title);
}
QString BootScreenState::cardMessage() const
{
    return cardField(&BootCard::message);
}
QString BootScreenState::cardDetail() const
{
    return cardField(&BootCard::detail);
}
QString BootScreenState::cardButton() const
{
    return cardField(&BootCard::buttonLabel);
}

QString BootScreenState::appName() const
{
    return VantorelConfig::appName();
}

QString BootScreenState::logoUrl() const
{
    return Brand::current().logoUrl();
}

// The home is hidden by any one of three things. A deep link that came before sign-in, for
// example, leaves m_webWorkspaceShown false, yet its pending address alone is enough to show the
// workspace.
bool BootScreenState::homeShowing() const
{
    return !m_webWorkspaceShown && !m_pendingWebAddress && !m_pendingSignInToken;
}

QQuickItem* BootScreenState::workspaceView() const
{
    return workspace() ? workspace()->view() : nullptr;
}

// Each card has one button. This clears the state that produced the card, so that the redraw
// removes it, and then runs the boot step again.
void BootScreenState::activateCard()
{
    const std::optional<BootCard> shown = card();
    if (!shown)
        return;
    switch (shown->action) {
    case BootCardAction::signInAfterDeletion:
        m_accountDeleted = false;
        m_bootError.reset();
        m_signedIn = false;
        break;
    // Nothing is reset for these two, as runBoot clears both failure flags at its start.
    case BootCardAction::unlockAgain:
    case BootCardAction::restoreAgain:
        break;
    case BootCardAction::signInAfterError:
        m_bootError.reset();
        m_errorWasCancellation = false;
        m_signedIn = false;
        break;
    case BootCardAction::signInFromWelcome:
        m_welcome = false;
        break;
    }
    redraw();
    // Pressing the button is already a decision to sign in, so the welcome card is skipped.
    auto step = boot(true);
    Q_UNUSED(step)
}

// ---- boot step ----

QCoro::Task<> BootScreenState::boot(bool skipWelcome)
{
    // Only one boot step runs at a time. A second call returns at once and is neither queued nor
    // made to wait for the first, so callers must not take its end for a finished sign-in.
    if (m_bootInFlight) {
        vnLog(logtag::boot, u"re-entered while auth in flight - skipping");
        co_return;
    }
    m_bootInFlight = true;
    QPointer<BootScreenState> self(this);
    auto step = runBoot(skipWelcome);
    co_await step;
    // The flag clears also when the screen went away meanwhile.
    if (self) {
        self->m_bootInFlight = false;
        // This is sent after every run that got past the check above, whether it ended in a
        // sign-in, a card or an error.
        emit self->bootFinished();
    }
}

// Either stops at the welcome card, resumes the remembered session or starts a sign-in. After each
// wait self tells whether the object still exists, and alive() is asked in addition before the
// visible state changes.
QCoro::Task<> BootScreenState::runBoot(bool skipWelcome)
{
    QPointer<BootScreenState> self(this);
    // The failures of the previous run are cleared and drawn before the first wait, so an old card
    // does not stay up during a new try.
    if (m_mounted) {
        m_unlockFailed = false;
        m_recoveryFailed = false;
        redraw();
    }
    vnLog(logtag::boot, u"_boot() called");
    AuthGate& gate = *m_services.gate;
    std::optional<bool> signedInBefore;
    std::exception_ptr failure;
    try {
        // The kiosk state is read and its leftovers are removed before the gate is asked about an
        // earlier sign-in.
        auto init = m_kiosk->initialize();
        co_await init;
        if (!self)
            co_return;
        auto leftovers = forgetKioskLeftovers();
        co_await leftovers;
        if (!self)
            co_return;
        auto before = gate.hasLoggedInBefore();
        // Kept outside the try block's scope because the error handling below needs to know
        // whether this answer had arrived.
        signedInBefore = co_await before;
        vnLog(logtag::boot,
              QStringLiteral("hasLoggedInBefore = %1")
                  .arg(*signedInBefore ? QStringLiteral("true") : QStringLiteral("false")));
        if (!self)
            co_return;
        const BootRoute route = boot_route::choose(*signedInBefore, skipWelcome);
        if (route == BootRoute::welcome) {
            if (alive(self)) {
                m_welcome = true;
                redraw();
            }
            co_return;
        }
        if (route == BootRoute::resumeSession) {
            auto unlock = gate.unlockWithBiometric();
            const bool unlocked = co_await unlock;
            if (!self)
                co_return;
            // A refused unlock ends the run with its own card. It does not fall through to a new
            // sign-in.
            if (!unlocked) {
                if (alive(self)) {
                    m_unlockFailed = true;
                    redraw();
                }
                co_return;
            }
            auto restore = gate.restoreSessionCookie();
            const bool restored = co_await restore;
            if (!self)
                co_return;
            // If no cookie could be restored, the code goes on to startLogin() below, the same
            // path as for a first sign-in.
            if (restored) {
                if (alive(self)) {
                    m_signedIn = true;
                    redraw();
                }
                // Both flags are set before configureCurrentPrestart is started. A restored cookie
                // means the web session is usable straight away.
                m_currentPrestartEnabled = true;
                m_webSessionReady = true;
                // These four are started one after another and not waited for, so a slow network
                // does not hold up the boot step.
                auto configure = configureCurrentPrestart();
                auto status = loadOfflineStatus();
                auto startup = maybeOpenStartupTabs();
                auto sync = syncInBackground(QStringLiteral("cold-start"));
                Q_UNUSED(configure)
                Q_UNUSED(status)
                Q_UNUSED(startup)
                Q_UNUSED(sync)
                co_return;
            }
        }
        vnLog(logtag::boot, u"calling startLogin()");
        m_signInStarted = true;
        auto login = gate.startLogin();
        const QString token = co_await login;
        // Only the length is logged, never the token itself.
        vnLog(logtag::boot, QStringLiteral("startLogin returned, token len=%1").arg(token.size()));
        if (!self)
            co_return;
        auto mark = gate.markLoggedIn();
        co_await mark;
        if (!self)
            co_return;
        // The old personal credential is retired before the first sync starts. The onSignedIn
        // callback likewise syncs only when that has happened.
        auto retire = retirePersonalCredential();
        co_await retire;
        if (alive(self)) {
            // The pending token hides the home and is handed to the workspace when that is
            // created. The workspace reports through onTokenSpent when it has been used.
            m_pendingSignInToken = token;
            m_signedIn = true;
            redraw();
            m_currentPrestartEnabled = true;
            // The token has yet to be turned into a web session, so the flag stays false until the
            // workspace calls onSignedIn.
            m_webSessionReady = false;
            auto sync = syncInBackground(QStringLiteral("cold-start-after-login"));
            Q_UNUSED(sync)
        }
    } catch (...) {
        // The exception is only kept here. It is sorted below, once it is known that the screen
        // still exists.
        failure = std::current_exception();
    }
    if (!failure || !self)
        co_return;
    try {
        // Rethrowing allows sorting by type. A recovery failure gets its own card and ends here,
        // while anything else falls out of the empty handler and is treated by its text.
        std::rethrow_exception(failure);
    } catch (const AuthSessionRecoveryException&) {
        if (alive(self)) {
            m_recoveryFailed = true;
            redraw();
        }
        co_return;
    } catch (...) {
    }
    const QString text = boot_route::errorText(failure);
    vnLog(logtag::boot, QStringLiteral("_boot error: ") + text);
    if (!alive(self))
        co_return;
    const bool cancellation = boot_route::isSignInCancellation(text);
    // A failure before the remembered sign-in was read counts as a returning user.
    const bool returning = signedInBefore.value_or(true);
    // A first-time user who cancels goes back to the welcome card. A returning user who cancels
    // gets the error card, marked as a cancellation. If reading the earlier sign-in failed,
    // value_or(true) leads to the error card as well.
    if (cancellation && !returning) {
        m_welcome = true;
    } else {
        m_bootError = text;
        m_errorWasCancellation = cancellation;
    }
    redraw();
}

// Created on first use and then kept. Without a probe the result is null, which callers have to
// expect.
Reachability* BootScreenState::reachability()
{
    if (!m_reachability && m_services.reachabilityProbe)
        m_reachability = std::make_unique<Reachability>(m_services.reachabilityProbe, m_clock);
    return m_reachability.get();
}

// Only a definite yes counts as signal. A missing probe or any other answer gives false.
QCoro::Task<bool> BootScreenState::hasSignal()
{
    Reachability* network = reachability();
    if (!network)
        co_return false;
    auto check = network->check(true);
    const ReachabilityResult answer = co_await check;
    co_return answer.reachable == Reachable::yes;
}

// ---- lifecycle, network and links ----

void BootScreenState::onLifecycleChanged()
{
    if (!m_mounted || !m_services.lifecycle)
        return;
    const AppLifecycle::State state = m_services.lifecycle->state();
    // On the desktop losing the focus ("inactive") is not leaving the foreground.
    if (state == AppLifecycle::State::inactive)
        return;
    const bool foreground = state == AppLifecycle::State::resumed;
    // The work of a return is done only on the change from background to foreground. A second
    // "resumed" in a row finds m_foreground already true and stops below.
    const bool returned = foreground && !m_foreground;
    m_foreground = foreground;
    // States other than resumed and inactive count as leaving. The pre-start configuration is
    // dropped then, and configureCurrentPrestart is started again on return.
    if (!foreground) {
        m_prestart->dropConfiguration();
        if (m_services.currentPrestart)
            m_services.currentPrestart->suspend();
        return;
    }
    if (!returned)
        return;
    // The refreshes from here on are started without waiting for each other, so one that is slow
    // or has no network does not delay the rest.
    if (m_services.trackerSession) {
        auto tracker = m_services.trackerSession->synchronize();
        Q_UNUSED(tracker)
    }
    if (m_services.kioskSession)
        m_services.kioskSession->checkIdle();
    checkKioskStatus();
    auto configure = configureCurrentPrestart();
    auto sync = syncInBackground(QStringLiteral("resume"));
    refreshMapSyncs();
    auto access = refreshNativeWorkspaceAccess();
    auto inbox = refreshInboxCount();
    auto alerts = m_deviceAlerts->refreshEnrollment();
    Q_UNUSED(configure)
    Q_UNUSED(sync)
    Q_UNUSED(access)
    Q_UNUSED(inbox)
    Q_UNUSED(alerts)
}

void BootScreenState::onConnectivityChanged(const QStringList& kinds)
{
    if (!m_mounted)
        return;
    // An empty list also gives true, so it is treated as no network. A list such as "none" with
    // "wifi" counts as connected.
    const bool onlyNone =
        std::all_of(kinds.begin(), kinds.end(), [](const QString& kind) { return kind == QLatin1String("none"); });
    if (onlyNone)
        return;
    // The earlier answer about the network is discarded before the sync starts, as it was found on
    // the old connection.
    if (m_reachability)
        m_reachability->invalidate();
    auto sync = syncInBackground(QStringLiteral("connectivity"));
    refreshMapSyncs();
    auto access = refreshNativeWorkspaceAccess();
    auto inbox = refreshInboxCount();
    Q_UNUSED(sync)
    Q_UNUSED(access)
    Q_UNUSED(inbox)
}

// Handles the link the app was started with first and only then listens for later ones, so the
// launch link is handled ahead of them.
QCoro::Task<> BootScreenState::initDeepLinks()
{
    if (!m_services.deepLinks)
        co_return;
    QPointer<BootScreenState> self(this);
    // The source may be destroyed during the wait, so it is held weakly and tested again before
    // the connection is made.
    QPointer<DeepLinkSource> source(m_services.deepLinks);
    std::optional<QUrl> launch;
    try {
        auto initial = source->initialLink();
        launch = co_await initial;
    } catch (...) {
        launch.reset();
    }
    if (!alive(self) || !source)
        co_return;
    if (launch) {
        // A launch link that fails must not prevent the connection below, or later links would go
        // unheard.
        try {
            handleDeepLink(*launch);
        } catch (...) {
        }
    }
    m_connections << connect(source, &DeepLinkSource::linkReceived, this,
                             [this](const QUrl& link) { handleDeepLink(link); });
}

void BootScreenState::handleDeepLink(const QUrl& address)
{
    // Addresses outside the platform are dropped before anything is logged or stored.
    if (!VantorelConfig::isPlatformUrl(address))
        return;
    // Only the redacted form: a kiosk, exchange or switch-login token must never reach the log.
    vnLog(logtag::link, QStringLiteral("received ") + redactUrlForLog(address));
    if (!m_mounted)
        return;
    // With a workspace the link opens at once. Otherwise it is only kept: a workspace created
    // later takes it from m_pendingWebAddress through workspaceConfig().
    if (m_signedIn && workspace()) {
        workspace()->openDeepLink(address);
        m_pendingWebAddress = address;
        m_pendingOfferNative = true;
        m_webWorkspaceShown = true;
    } else {
        m_pendingWebAddress = address;
        m_pendingOfferNative = true;
    }
    redraw();
}

// ---- ends of a session ----

QCoro::Task<> BootScreenState::endSession()
{
    // Every way out of a session ends the same way.
    resetSavedTabs();
    disableCurrentPrestart();
    AuthGate& gate = *m_services.gate;
    // Both steps are waited for, so a caller that boots again afterwards finds the flag and the
    // cookie already dealt with.
    auto clearFlag = gate.clearLoggedIn();
    co_await clearFlag;
    auto clearCookie = gate.clearSessionCookie();
    co_await clearCookie;
}

// Shared by the expired and the deleted account. False means that the screen went away during the
// wait, and the caller must then stop without touching any state.
QCoro::Task<bool> BootScreenState::endSessionSignedOut()
{
    QPointer<BootScreenState> self(this);
    auto end = endSession();
    co_await end;
    if (!alive(self))
        co_return false;
    m_pendingSignInToken.reset();
    m_signedIn = false;
    m_bootError.reset();
    m_unlockFailed = false;
    m_recoveryFailed = false;
    co_return true;
}

// Goes straight on to a new sign-in without the welcome card. The pending web address is not reset
// here, unlike for a deleted account.
QCoro::Task<> BootScreenState::onAuthExpired()
{
    auto end = endSessionSignedOut();
    if (!co_await end)
        co_return;
    redraw();
    auto again = boot(true);
    co_await again;
}

// No boot step follows. The deletion card stays until its button is pressed, which clears the flag
// in activateCard.
QCoro::Task<> BootScreenState::onAccountDeleted()
{
    auto end = endSessionSignedOut();
    if (!co_await end)
        co_return;
    m_pendingWebAddress.reset();
    m_accountDeleted = true;
    redraw();
}

// The first value of the prompt is the number of pending pre-starts, which the text depends on.
QString BootScreenState::logoutPromptText() const
{
    return m_logoutPrompt ? launcher_texts::logoutText(m_logoutPrompt->first, appName()) : QString();
}

QString BootScreenState::logoutConfirmLabel() const
{
    return m_logoutPrompt ? launcher_texts::logoutConfirmLabel(m_logoutPrompt->first) : QString();
}

// The answer is stored before the prompt is cleared and the signal sent, because the signal
// resumes askLogoutConfirmation, which reads it. An answer with no open prompt is ignored.
void BootScreenState::answerLogoutPrompt(bool confirmed)
{
    if (!m_logoutPrompt)
        return;
    m_logoutAnswer = confirmed;
    m_logoutPrompt.reset();
    emit logoutPromptChanged();
}

// Asks through the supplied dialog if there is one, and otherwise through a prompt in the view.
// The result goes into confirmed, so the caller's variable has to live until this has ended.
QCoro::Task<> BootScreenState::askLogoutConfirmation(int pending, bool& confirmed)
{
    QPointer<BootScreenState> self(this);
    if (m_services.confirmLogout) {
        auto ask = m_services.confirmLogout(pending);
        confirmed = co_await ask;
        co_return;
    }
    // Without a dialog of its own the view shows the prompt and answers it.
    m_logoutAnswer.reset();
    m_logoutPrompt = std::make_pair(pending, false);
    emit logoutPromptChanged();
    // The wait is set up after the prompt was announced, so that this announcement is not taken
    // for the answer.
    auto answered = qCoro(this, &BootScreenState::logoutPromptChanged);
    while (self && !m_logoutAnswer && m_logoutPrompt)
        co_await answered;
    // No answer counts as a refusal. The test of self comes first because m_logoutAnswer may be
    // read only while the object exists.
    confirmed = self && m_logoutAnswer.value_or(false);
}

// Counts the unsent pre-starts, asks the user, ends the session and boots again. Nothing is
// cleared before the user has agreed.
QCoro::Task<> BootScreenState::confirmLogout()
{
    QPointer<BootScreenState> self(this);
    noteUserNavigation();
    if (m_logoutPrompt)
        co_return;
    // The count is the queue's now: a pre-start saved since the home last read its status counts.
    int pending = m_offlineStatus.pending;
    // If the queue cannot be opened, the count from the last status is used and the question is
    // still asked.
    try {
        auto stores = offlineStores();
        const OfflineStores opened = co_await stores;
        if (!alive(self))
            co_return;
        pending = opened.queue->pendingCount();
    } catch (const std::exception& error) {
        vnLog(logtag::boot, QStringLiteral("saved pre-starts not counted: ") + QString::fromUtf8(error.what()));
    }
    // Tested a second time because another request may have opened the prompt while the stores
    // were being opened.
    if (m_logoutPrompt)
        co_return;
    bool confirmed = false;
    auto ask = askLogoutConfirmation(pending, confirmed);
    co_await ask;
    if (!confirmed || !alive(self))
        co_return;
    // Unregistering device alerts never holds up the sign-out.
    auto unregister = m_deviceAlerts->unregister();
    Q_UNUSED(unregister)
    auto end = endSession();
    co_await end;
    if (!alive(self))
        co_return;
    // The token, the address and the web view are all cleared, since any one of them would keep
    // the home hidden after the next sign-in.
    m_pendingSignInToken.reset();
    m_pendingWebAddress.reset();
    m_webWorkspaceShown = false;
    m_signedIn = false;
    m_bootError.reset();
    redraw();
    // The welcome card is not skipped here, unlike after an expired session.
    auto again = boot(false);
    co_await again;
}

// ---- presentation and the web workspace ----

void BootScreenState::ensureWorkspace()
{
    // A workspace is created once and then kept. It reads the pending token and address at
    // creation, so both must be set before the build that gets here.
    if (workspace() || !m_services.makeWebWorkspace)
        return;
    m_account->setWorkspace(m_services.makeWebWorkspace(workspaceConfig()));
}

void BootScreenState::startAccountSession()
{
    // A new session object sends no signal for the count that vanishes with the old one. If that
    // count was 3, for example, the view is told here so that it reads the new value.
    const int previousCount = m_account ? m_account->inboxCount() : 0;
    m_account = std::make_unique<AccountSession>();
    connect(m_account.get(), &AccountSession::inboxCountChanged, this, &BootScreenState::inboxCountChanged);
    if (previousCount != 0)
        emit inboxCountChanged();
}

// The raised key tells the view that the next workspace is a different one. With the built mark
// cleared, a new workspace is not created until something other than the home has to be shown.
void BootScreenState::dropWorkspace()
{
    m_account->dropWorkspace();
    ++m_workspaceKey;
    m_webWorkspaceBuilt = false;
}

// Describes the current account and screen for the workspace. It is used both for the first
// configuration and for the update in every build.
WebWorkspaceInputs BootScreenState::workspaceInputs() const
{
    WebWorkspaceInputs inputs;
    inputs.workspaceActive = !homeShowing();
    if (const std::optional<SavedTabsAccount>& hub = m_account->hubAccount())
        inputs.websiteUserId = hub->websiteUserId;
    if (const std::optional<SavedTabsAccount>& verified = m_account->verifiedAccount()) {
        inputs.accountName = verified->name;
        const MapSyncEngine* sync = m_account->currentMapSync();
        // The sync engine may still belong to another account. Its state and the address are
        // passed on only if the namespaces match.
        if (sync && sync->accountNamespace() == verified->accountNamespace()) {
            const QString email = verified->email.value_or(QString()).trimmed();
            // A missing or blank address is replaced by the account name, so an address of two
            // spaces shows the name.
            inputs.accountEmail = email.isEmpty() ? verified->name : email;
            inputs.preferencesSync = WebWorkspaceSyncInput{sync->isDisposed(), sync->stateName(), sync->pendingCount(),
                                                           sync->refreshAction(), sync->engine()};
        }
        inputs.isSuperuser = verified->isSuperuser;
    }
    inputs.assistantAvailable = m_account->assistantAvailable();
    if (m_services.nativeAreas)
        for (const NativeArea& area : m_services.nativeAreas->all())
            if (nativeAreaAvailable(area.kind))
                inputs.nativeAreas.append(area.kind);
    inputs.inboxOffered = m_account->hubAnswered();
    inputs.inboxUnread = m_account->inboxCount();
    return inputs;
}

// Hands the workspace its starting values and the callbacks through which it reports back. Those
// that test alive() do so because the workspace may call them after the screen was disposed.
WebWorkspaceConfig BootScreenState::workspaceConfig()
{
    WebWorkspaceConfig config;
    config.initialToken = m_pendingSignInToken;
    config.initialUrl = m_pendingWebAddress;
    config.offerNative = m_pendingOfferNative;
    config.inputs = workspaceInputs();
    QPointer<BootScreenState> self(this);
    config.buildAreaTab = [this, self](const QString& kind, const Json& request,
                                       const NativeAreaTabContext& context) -> QQuickItem* {
        return alive(self) ? buildAreaTab(kind, request, context) : nullptr;
    };
    config.onOpenNativeInbox = [this, self] {
        if (alive(self)) {
            auto open = openNativeInbox();
            Q_UNUSED(open)
        }
    };
    config.onOpenNativeSearch = [this, self] {
        if (alive(self)) {
            auto open = openNativeSearch();
            Q_UNUSED(open)
        }
    };
    // Spending the token returns the user to the home, unless a pending address, such as one from
    // a deep link, still calls for the workspace.
    config.onTokenSpent = [this, self] {
        if (!alive(self))
            return;
        m_pendingSignInToken.reset();
        m_webWorkspaceShown = false;
        redraw();
    };
    config.onSignedIn = [this, self] {
        if (!alive(self))
            return;
        // Set before configureCurrentPrestart is called, as the web session can be used from this
        // point.
        m_webSessionReady = true;
        auto configure = configureCurrentPrestart();
        Q_UNUSED(configure)
        afterFrame([this, self] {
            if (!alive(self))
                return;
            auto startup = maybeOpenStartupTabs();
            Q_UNUSED(startup)
        });
        // After a fresh sign-in the sync waits for the old personal credential to be retired.
        // Until then this callback starts none.
        if (m_prestart->personalCredentialRetired()) {
            auto sync = syncInBackground(QStringLiteral("signed-in"));
            Q_UNUSED(sync)
        }
    };
    config.onAuthExpired = [this, self] {
        if (!alive(self))
            return;
        auto expired = onAuthExpired();
        Q_UNUSED(expired)
    };
    config.onAccountDeleted = [this, self] {
        if (!alive(self))
            return;
        auto deleted = onAccountDeleted();
        Q_UNUSED(deleted)
    };
    config.onKioskStartGone = [this, self](const QUrl& address) {
        if (!alive(self))
            return;
        auto gone = onKioskStartGone(address);
        Q_UNUSED(gone)
    };
    config.onHome = [this, self] {
        if (!alive(self))
            return;
        // All three have to go, because homeShowing() is false as long as any of them is set.
        m_webWorkspaceShown = false;
        m_pendingWebAddress.reset();
        m_pendingSignInToken.reset();
        redraw();
    };
    config.onSignOut = [this, self] {
        if (!alive(self))
            return;
        auto logout = confirmLogout();
        Q_UNUSED(logout)
    };
    config.onOpenOfflinePrestarts = [this, self] {
        if (alive(self))
            openOfflinePrestarts();
    };
    config.onOpenNativePrestart = [this](QUrl link) { return openNativePrestart(std::move(link)); };
    config.onPageAddress = [](const QUrl&) {};
    config.map = mapHost();
    // Callbacks for features this build does not offer are left empty instead of being set to do
    // nothing, so the workspace can tell them apart.
    if (m_services.showSaveTabsDialog) {
        config.onSaveTab = [this, self](const SavedTabsSnapshot& snapshot) {
            if (!alive(self))
                return;
            auto save = saveTabs(snapshot);
            Q_UNUSED(save)
        };
        config.onSaveTabSet = config.onSaveTab;
    }
    if (m_services.makeSavedTabsDialogs && m_services.routes)
        config.onOpenSavedTabs = [this, self] {
            if (!alive(self))
                return;
            auto open = openSavedTabsPage();
            Q_UNUSED(open)
        };
    if (VantorelConfig::trainingPath())
        config.onOpenTraining = [this, self] {
            if (!alive(self))
                return;
            auto open = openTrainingVideos();
            Q_UNUSED(open)
        };
    config.onTabCountChanged = [this, self](int count) {
        // An unchanged count is ignored. A changed one redraws, which works out again whether the
        // launcher offers to go back to the open tabs.
        if (!alive(self) || count == m_account->openWebTabCount())
            return;
        m_account->setOpenWebTabCount(count);
        redraw();
    };
    return config;
}

// Rebuilds the launcher's inputs and actions from the current state on each build. An action that
// does not apply is left unset.
void BootScreenState::updateLauncher()
{
    LauncherScreenState::Inputs inputs;
    inputs.active = m_signedIn && homeShowing() && view() == BootView::signedIn;
    inputs.offlineStatus = m_offlineStatus;
    inputs.inboxCount = m_account->inboxCount();
    const std::optional<QVariantList> primary = workspace() ? workspace()->primaryNavigationCatalog() : std::nullopt;
    // The workspace's menu takes precedence, and the separately loaded one fills in until there is
    // one.
    const std::optional<QVariantList> catalogue = primary ? primary : m_account->homeMenu().catalogue;
    inputs.catalogueApps = catalogue.value_or(QVariantList());
    // The time before the first attempt also counts as loading, so the home does not present an
    // empty menu as final while the load waits for its frame.
    inputs.catalogueLoading = m_account->homeMenu().loading
        || (homeShowing() && !catalogue && !m_account->homeMenu().error && !m_account->homeMenu().attempted);
    inputs.catalogueError = m_account->homeMenu().error.value_or(QString());

    QPointer<BootScreenState> self(this);
    // Wraps an action so that it does nothing once the screen is gone, since the launcher keeps
    // the actions beyond this call.
    auto guarded = [this, self](std::function<void()> action) {
        return [self, action = std::move(action)] {
            if (alive(self))
                action();
        };
    };
    // Takes over the task and lets go of it. The coroutine keeps running, and the action returns
    // without waiting.
    auto detached = [](auto task) { Q_UNUSED(task) };
    LauncherActions actions;
    actions.openDashboard = guarded([this] { openWebWorkspace(QUrl(VantorelConfig::platformOrigin())); });
    actions.openLiveMap = guarded([this, detached] { detached(openLiveMap()); });
    actions.openApps = guarded([this] { openWebWorkspace(QUrl(VantorelConfig::appsUrl())); });
    actions.openOfflinePrestarts = guarded([this] { openOfflinePrestarts(); });
    actions.openProfile = guarded([this] { openWebWorkspace(QUrl(VantorelConfig::profileUrl())); });
    actions.logOut = guarded([this, detached] { detached(confirmLogout()); });
    if (workspace() && workspace()->hasOpenTabs())
        actions.resumeWebTabs = guarded([this] { resumeWebWorkspace(); });
    actions.installTracker = guarded([this] { openWebWorkspace(QUrl(VantorelConfig::installerUrl())); });
    // Search needs only the hub client, while the inbox is offered only after the hub has answered
    // as well.
    if (m_account->hubClient()) {
        actions.search = guarded([this, detached] { detached(openNativeSearch()); });
        if (m_account->hubAnswered())
            actions.inbox = guarded([this, detached] { detached(openNativeInbox()); });
    }
    if (m_services.nativeAreas)
        for (const NativeArea& area : m_services.nativeAreas->all())
            if (nativeAreaAvailable(area.kind)) {
                // The kind is copied because the action runs long after this loop, when the area
                // it came from may no longer be there.
                const QString kind = area.kind;
                actions.areaCards.append({area.card.key, area.card.title, area.card.subtitle, area.card.icon,
                                          guarded([this, detached, kind] { detached(openNativeArea(kind)); })});
            }
    // Forced, so that a reload works after a failed attempt, when an unforced call would return at
    // once.
    actions.reloadCatalogue = guarded([this] { ensureHomeSidebarCatalog(true); });
    actions.openSidebarPage = [this, self](const QString& url) {
        if (alive(self))
            openDesktopHomeSidebarPage(url);
    };
    m_launcher->setActions(std::move(actions));
    m_launcher->setInputs(inputs);
}

void BootScreenState::openWebWorkspace(const QUrl& address)
{
    // Read before the pending address is set below, because from then on homeShowing() is false.
    const bool home = homeShowing();
    noteUserNavigation();
    // An existing workspace opens the tab now, by way of openFromHome when the home was showing.
    // Without one the address is only stored, and the workspace created by the redraw starts with
    // it.
    if (WebWorkspaceHandle* workspace = this->workspace()) {
        if (home)
            workspace->openFromHome([workspace, address] { workspace->openTab(address, true); });
        else
            workspace->openTab(address, true);
    }
    m_pendingWebAddress = address;
    m_pendingOfferNative = true;
    m_webWorkspaceShown = true;
    redraw();
}

void BootScreenState::openWeb(const QUrl& address)
{
    // The condition never accepts a route, so popUntil finds no page to stop at and the pages
    // above the workspace are closed.
    if (m_services.routes)
        m_services.routes->popUntil([](Route*) { return false; });
    if (workspace())
        workspace()->openTab(address, false);
    m_pendingWebAddress = address;
    // Here the page itself is wanted, so the native counterpart is not offered. openWebWorkspace
    // sets the opposite.
    m_pendingOfferNative = false;
    m_webWorkspaceShown = true;
    redraw();
}

void BootScreenState::resumeWebWorkspace()
{
    noteUserNavigation();
    // The old address is cleared so that going back shows the tabs as they were left and does not
    // ask for that page again.
    m_pendingWebAddress.reset();
    m_webWorkspaceShown = true;
    redraw();
}

// Brings up the workspace for the saved tabs and returns it after a frame has passed. The result
// is null if saved tabs are not available, the session changed meanwhile or no workspace could be
// made.
QCoro::Task<WebWorkspaceHandle*> BootScreenState::showWorkspace()
{
    if (!savedTabsAvailable())
        co_return nullptr;
    QPointer<BootScreenState> self(this);
    const quint64 generation = m_sessionGeneration.value();
    // The pending values go before the redraw, so a workspace created by it starts without an
    // address or token of its own.
    m_pendingWebAddress.reset();
    m_pendingSignInToken.reset();
    m_webWorkspaceShown = true;
    m_webWorkspaceBuilt = true;
    redraw();
    auto framed = waitForFrame();
    co_await framed;
    if (!alive(self) || m_sessionGeneration.value() != generation)
        co_return nullptr;
    co_return workspace();
}

// Called when the user chooses where to go. It raises the counter and calls off startup tabs that
// are still pending, so they do not replace the page just chosen.
void BootScreenState::noteUserNavigation()
{
    ++m_navigationCounter;
    if (m_startupTabsPending) {
        m_startupTabsPending.reset();
        if (workspace())
            workspace()->cancelWorkspaceRestoration();
    }
}

void BootScreenState::acceptPrimaryWorkspace(const QString& accountNamespace)
{
    const std::optional<QString> accepted = m_account->acceptedPrimaryNamespace();
    // The first account, or the same one again, is simply recorded below. If A was accepted and B
    // arrives, the saved tabs and the web view of A are cleared before B can be used.
    if (accepted && *accepted != accountNamespace) {
        resetSavedTabs();
        m_account->setAcceptedPrimaryNamespace(accountNamespace);
        m_webWorkspaceShown = false;
        m_pendingWebAddress.reset();
        m_pendingSignInToken.reset();
        redraw();
        QPointer<BootScreenState> self(this);
        // The startup tabs of the new account wait for a frame, so that the reset screen has been
        // drawn first.
        afterFrame([this, self] {
            if (!alive(self))
                return;
            auto startup = maybeOpenStartupTabs();
            Q_UNUSED(startup)
        });
        // The exception stops the operation that was under way for the previous account. The new
        // namespace is already stored, so the next try passes.
        throw SavedTabsAccountException(
            QStringLiteral("Your primary account changed. Open the requested feature again."));
    }
    m_account->setAcceptedPrimaryNamespace(accountNamespace);
}

// Runs at the start of every build, and the scheduled mark keeps repeated builds from queuing more
// than one callback.
void BootScreenState::activateNavigatedWorkspaceRecovery()
{
    if (m_recoveryScheduled || !m_account->verifiedAccount())
        return;
    // Recovery is for a workspace the user has navigated to. Pending startup tabs take precedence
    // over it.
    if (!savedTabsAvailable() || m_startupTabsPending
        || !(m_webWorkspaceShown || m_pendingWebAddress || m_pendingSignInToken))
        return;
    const quint64 generation = m_sessionGeneration.value();
    // The account is copied because the verified one can change before the frame comes, and the
    // callback compares the two.
    const SavedTabsAccount account = *m_account->verifiedAccount();
    m_recoveryScheduled = true;
    QPointer<BootScreenState> self(this);
    afterFrame([this, self, generation, account] {
        if (!self)
            return;
        // Cleared before the checks below, so that a callback which turns out to be outdated does
        // not block later recoveries.
        m_recoveryScheduled = false;
        const std::optional<SavedTabsAccount>& verified = m_account->verifiedAccount();
        if (!m_mounted || m_sessionGeneration.value() != generation || !verified
            || verified->accountNamespace() != account.accountNamespace())
            return;
        // Asked again because startup tabs may have become pending since the callback was queued.
        if (!m_startupTabsPending && workspace())
            workspace()->activateWorkspaceRecovery(account);
    });
}

} // namespace vantorel
