// The boot screen's kiosk screen duties: the enrolment page, becoming a kiosk screen, the
// screen's monitoring and lock screen, and the start page's word that the screen was retired.
#include "boot/boot_screen_state.h"

#include "auth/auth_gate.h"
#include "config.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "kiosk/kiosk_api.h"
#include "kiosk/kiosk_identity.h"
#include "kiosk/kiosk_monitor.h"
#include "kiosk/kiosk_session.h"
#include "prestart/cache/asset_cache.h"

#include <chrono>

namespace vantorel {

namespace {

constexpr std::chrono::seconds kioskStatusInterval{30};

// The platform moved the screen: a forced sync under the new binding. Its failure is the next
// sync's to report.
QCoro::Task<> syncAfterKioskMove(QPointer<BootScreenState> self)
{
    if (!self)
        co_return;
    // The caller drops this task, so an exception that left it would reach nobody; it ends here as
    // a log line instead.
    try {
        auto sync = self->syncNow(true);
        co_await sync;
    } catch (const std::exception& error) {
        vnLog(logtag::sync, QStringLiteral("sync after the kiosk screen moved failed: ") + exceptionTypeName(error));
    }
}

} // namespace

// ---- the enrolment page ----

void BootScreenState::openKioskEnrolment()
{
    if (!m_mounted || m_kioskEnrolment)
        return;
    m_kioskEnrolment = true;
    // Without a workspace factory the flag is still raised, and kioskEnrolmentView then answers
    // null, so its callers must cope with an enrolment that has no view.
    if (!m_kioskEnrolmentWorkspace && m_services.makeWebWorkspace)
        m_kioskEnrolmentWorkspace = m_services.makeWebWorkspace(kioskEnrolmentConfig());
    redraw();
}

void BootScreenState::cancelKioskEnrolment()
{
    m_kioskEnrolment = false;
    m_welcome = true;
    dropKioskEnrolmentWorkspace();
    redraw();
}

QQuickItem* BootScreenState::kioskEnrolmentView() const
{
    return m_kioskEnrolment && m_kioskEnrolmentWorkspace ? m_kioskEnrolmentWorkspace->view() : nullptr;
}

WebWorkspaceConfig BootScreenState::kioskEnrolmentConfig()
{
    WebWorkspaceConfig config;
    config.initialUrl = QUrl(VantorelConfig::kioskEnrolUrl());
    config.offerNative = false;
    QPointer<BootScreenState> self(this);
    config.onKioskEnrolled = [this, self] {
        if (!alive(self))
            return;
        // QCoro starts the task at once and dropping its handle does not stop it, so the enrolment
        // runs on after this callback has returned to the page.
        auto enrolled = onKioskEnrolled();
        Q_UNUSED(enrolled)
    };
    return config;
}

void BootScreenState::dropKioskEnrolmentWorkspace()
{
    // Its own page may be the caller: it goes once that call has returned.
    if (m_kioskEnrolmentWorkspace)
        m_kioskEnrolmentWorkspace.release()->deleteLater();
}

// ---- becoming a kiosk screen ----

QCoro::Task<> BootScreenState::onKioskEnrolled()
{
    // The earlier use of the device is forgotten before the new identity is read, so clearing the
    // old snapshot, PINs and names comes before this screen binds to a machine. The pointer is
    // tested after the waits because the screen can be destroyed during them.
    QPointer<BootScreenState> self(this);
    auto forget = forgetWhatThisDeviceWas();
    co_await forget;
    if (!self)
        co_return;
    std::optional<QUrl> start;
    std::optional<KioskProvisioning> bundle;
    if (KioskIdentity* identity = m_kiosk->identity()) {
        // A failure here does not stop the change of role: what was read so far is kept and the
        // rest stays empty. If startUrl gives an address and provisioning then throws, start is
        // kept, bundle is empty and the screen binds to no machine.
        try {
            auto ensure = identity->ensureProvisioning(*m_kioskApi);
            co_await ensure;
            if (!self)
                co_return;
            auto startRead = identity->startUrl();
            start = co_await startRead;
            if (!self)
                co_return;
            auto bundleRead = identity->provisioning();
            bundle = co_await bundleRead;
            if (!self)
                co_return;
        } catch (const std::exception& error) {
            vnLog(logtag::kiosk, QStringLiteral("could not read this screen's set-up: ") + exceptionTypeName(error));
        }
    }
    const std::optional<qint64> machine = bundle ? bundle->assetId() : std::nullopt;
    m_kiosk->bindMachine(machine);
    if (m_services.kioskSession)
        m_services.kioskSession->moveTo(machine);
    m_prestart->forgetDevice();
    // The person's credential gave way to the kiosk's.
    m_accessGeneration->raise();
    if (!alive(self))
        co_return;
    m_kioskEnrolment = false;
    m_welcome = false;
    m_kiosk->keepStartAddress(start);
    m_signedIn = true;
    dropKioskEnrolmentWorkspace();
    redraw();
    // forgetWhatThisDeviceWas lowered both flags through disableCurrentPrestart. They must be up,
    // with m_signedIn, before configureCurrentPrestart runs, or it would clear the session;
    // syncInBackground likewise skips until m_signedIn is true.
    m_currentPrestartEnabled = true;
    m_webSessionReady = true;
    auto configure = configureCurrentPrestart();
    Q_UNUSED(configure)
    auto sync = syncInBackground(QStringLiteral("kiosk-enrolled"));
    Q_UNUSED(sync)
    startKioskMonitoring();
}

// ---- monitoring ----

void BootScreenState::startKioskMonitoring()
{
    // Starting again replaces the old monitor and timer, so repeated calls leave one of each. With
    // no kiosk identity the old pair is gone and nothing new starts.
    stopKioskMonitoring();
    KioskIdentity* identity = m_kiosk->identity();
    if (!identity)
        return;
    // The callbacks below hold api, identity and session as bare pointers, so the monitor must be
    // disposed before whatever owns those three lets them go.
    KioskApi* api = m_kioskApi.get();
    KioskSession* session = m_services.kioskSession;
    QPointer<BootScreenState> self(this);
    KioskMonitor::Callbacks callbacks;
    callbacks.status = [api](QString token) { return api->status(std::move(token)); };
    callbacks.token = [identity] { return identity->token(); };
    callbacks.holdsChecks = [] { return false; };
    callbacks.onRetired = []() -> QCoro::Task<> { co_return; };
    callbacks.onAssetChanged = [this, self](qint64 assetId) {
        if (!alive(self))
            return;
        // Forgetting the device and raising the generation come before the new binding, so flows
        // begun for the old machine fail their prestartIsCurrent test, and the forced sync that
        // follows runs under the new assetId.
        m_prestart->forgetDevice();
        raiseAccessGeneration();
        m_kiosk->bindMachine(assetId);
        if (m_services.kioskSession)
            m_services.kioskSession->moveTo(assetId);
        auto sync = syncAfterKioskMove(self);
        Q_UNUSED(sync)
    };
    callbacks.boundAssetId = [session]() -> std::optional<qint64> {
        return session ? session->boundAssetId() : std::nullopt;
    };
    m_kioskMonitor = std::make_unique<KioskMonitor>(std::move(callbacks));
    m_kioskStatusTimer = m_clock.createTimer(this);
    connect(m_kioskStatusTimer, &Timer::timeout, this, [this] { checkKioskStatus(); });
    m_kioskStatusTimer->start(kioskStatusInterval);
    checkKioskStatus();
}

// May be called twice or before a start: both pointers are tested, then emptied. The timer is
// stopped first, so no tick arrives while the monitor is being disposed.
void BootScreenState::stopKioskMonitoring()
{
    if (m_kioskStatusTimer) {
        m_kioskStatusTimer->stop();
        delete m_kioskStatusTimer;
        m_kioskStatusTimer = nullptr;
    }
    if (m_kioskMonitor) {
        m_kioskMonitor->dispose();
        m_kioskMonitor.reset();
    }
}

void BootScreenState::checkKioskStatus()
{
    // A retired screen is noticed when its start page answers 410; the check asks nothing.
}

// The synced record wins when it says the machine is named. With no record, no machine named in it
// or a failed read, the answer is the binding m_kiosk itself holds.
QCoro::Task<std::optional<qint64>> BootScreenState::kioskMachineOnRecord()
{
    QPointer<BootScreenState> self(this);
    try {
        auto stores = offlineStores();
        const OfflineStores opened = co_await stores;
        if (!self)
            co_return std::nullopt;
        auto metaRead = opened.cache->meta();
        const std::optional<SyncMetaRow> meta = co_await metaRead;
        if (!self)
            co_return std::nullopt;
        if (meta && meta->kioskAssetNamed)
            co_return meta->kioskAssetId;
    } catch (const std::exception& error) {
        vnLog(logtag::kiosk,
              QStringLiteral("could not read which machine this screen is on: ") + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return std::nullopt;
    co_return m_kiosk->boundMachine();
}

// ---- the lock screen and the retired screen ----

void BootScreenState::openKioskLockScreen()
{
    // With no start address kept, for instance after its read failed at enrolment, the call does
    // nothing.
    if (const std::optional<QUrl>& start = m_kiosk->startAddress())
        openWeb(*start);
}

// The address that answered is compared with the stored start page by path, host (in either letter
// case) and port; scheme and query are not compared. With a start page of /kiosk/5, an answer for
// /kiosk/6 ends nothing.
QCoro::Task<> BootScreenState::onKioskStartGone(QUrl address)
{
    QPointer<BootScreenState> self(this);
    KioskIdentity* identity = m_kiosk->identity();
    if (!identity)
        co_return;
    try {
        auto startRead = identity->startUrl();
        const std::optional<QUrl> start = co_await startRead;
        // Only this screen's own start page speaks for it; another kiosk's page says nothing here.
        if (!alive(self) || !start || start->path() != address.path()
            || start->host().compare(address.host(), Qt::CaseInsensitive) != 0 || start->port() != address.port())
            co_return;
        vnLog(logtag::kiosk, u"this screen was retired");
        auto revoke = onKioskRevoked();
        co_await revoke;
    } catch (const std::exception& error) {
        vnLog(logtag::kiosk, QStringLiteral("could not end kiosk mode: ") + exceptionTypeName(error));
    }
}

} // namespace vantorel
