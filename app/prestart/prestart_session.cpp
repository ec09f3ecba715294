/*
 * Opens the local stores on demand, builds the clients over one device credential and keeps
 * overlapping requests for the same work on a single run. Opening the stores also finds the server
 * capabilities, so the live client and the offline coordinator come back as null until that has
 * happened. When the device changes, its generation moves on, the running sync's flag is cleared
 * and the coordinator is set aside rather than destroyed, because a round may still be using it.
 * Coroutines here check that the session still exists after waiting, before they touch its
 * members.
 */
#include "prestart/prestart_session.h"

#include "config.h"
#include "core/debug_log.h"
#include "core/uuid.h"
#include "prestart/api/api_client.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/online_receipt_reconciler.h"
#include "prestart/api/server_capabilities.h"
#include "prestart/api/offline_coordinator.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/queue/outbound_queue.h"

#include <QPointer>

#include <stdexcept>

namespace vantorel {

PrestartSession::PrestartSession(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{ }

PrestartSession::~PrestartSession()
{
    // Runs before the members are destroyed, while the credential the client was made with still
    // exists.
    if (m_onlineApi)
        m_onlineApi->close();
}

// ---- the two local stores ----

QCoro::Task<bool> PrestartSession::openStores()
{
    if (!m_services.documentsDirectory)
        throw OfflineStorageException(QStringLiteral("The offline data on this device could not be opened."));
    const QString documents = m_services.documentsDirectory();
    // Both databases are open before either store is made. If an opening throws, the cache and the
    // queue are both still unset, and the next call to stores() starts over.
    m_cacheDatabase = CacheDatabase::open(documents);
    m_queueDatabase = QueueDatabase::open(documents);
    m_assetCache = std::make_unique<AssetCache>(*m_cacheDatabase);
    m_outboundQueue = std::make_unique<OutboundQueue>(*m_queueDatabase);
    handsetIdentity();
    if (!m_capabilities && m_services.secureStore)
        m_capabilities = &ServerCapabilities::current(*m_services.secureStore);
    co_return true;
}

QCoro::Task<PrestartSession::Stores> PrestartSession::stores()
{
    if (!m_assetCache || !m_outboundQueue) {
        // The session can be destroyed during the wait; the guarded pointer then turns null, and
        // there are no stores left to hand out.
        QPointer<PrestartSession> self(this);
        auto opening = sharedRun(m_storesRun, [this] { return openStores(); });
        co_await opening;
        if (!self)
            throw OfflineStorageException(QStringLiteral("The offline data on this device could not be opened."));
    }
    co_return Stores{m_assetCache.get(), m_outboundQueue.get()};
}

// ---- the handset credential ----

HandsetIdentity& PrestartSession::handsetIdentity()
{
    if (!m_handsetIdentity) {
        if (!m_services.secureStore)
            throw std::logic_error("The pre-start session has no secure store.");
        m_handsetIdentity = std::make_unique<HandsetIdentity>(*m_services.secureStore, [] { return uuidV4(); });
    }
    return *m_handsetIdentity;
}

VantorelApi& PrestartSession::handsetApi()
{
    if (!m_handsetApi) {
        HandsetIdentity& identity = handsetIdentity();
        m_handsetApi = m_services.makeHandsetApi ? m_services.makeHandsetApi(identity)
                                                 : std::make_unique<VantorelApi>(identity);
    }
    return *m_handsetApi;
}

OneShot<std::optional<ApiResult>>
PrestartSession::sharedEnrolment(quint64 session,
                                 const std::function<QCoro::Task<std::optional<ApiResult>>()>& start)
{
    // An enrolment begun under session 3 and device generation 5 is shared by callers that bring 3
    // while the generation stays 5; once either number changes, the next caller starts a new one.
    const std::pair<quint64, quint64> now{session, m_deviceGeneration.value()};
    // An earlier session's enrolment goes on for its own callers only; its answer is not stored.
    if (m_enrolmentStartedUnder != now)
        m_enrolmentRun.reset();
    m_enrolmentStartedUnder = now;
    return sharedRun(m_enrolmentRun, start);
}

void PrestartSession::retirePersonalCredential()
{
    // The mark is never taken back, so it lasts as long as the session.
    m_personalCredentialRetired = true;
    forgetDevice();
}

// ---- online pre-starts ----

OnlinePrestartApi& PrestartSession::onlinePrestartApi()
{
    if (!m_onlineApi) {
        OnlinePrestartApiOptions options;
        options.clock = m_services.clock;
        m_onlineApi = std::make_unique<OnlinePrestartApi>(QUrl(VantorelConfig::platformOrigin()), handsetIdentity(),
                                                          m_services.webSessionReader, options);
    }
    return *m_onlineApi;
}

QCoro::Task<OnlinePrestartApi*> PrestartSession::liveOnlinePrestartApi()
{
    if (!m_capabilities)
        co_return nullptr;
    QPointer<PrestartSession> self(this);
    auto read = m_capabilities->nativeLivePrestarts();
    const bool served = co_await read;
    // The session is checked first, because onlinePrestartApi() below reads its members.
    if (!self || !served)
        co_return nullptr;
    co_return &onlinePrestartApi();
}

QCoro::Task<> PrestartSession::reconcileOnlineReceipts()
{
    QPointer<PrestartSession> self(this);
    try {
        // The stores come first: opening them sets the capabilities that liveOnlinePrestartApi()
        // needs, and without those it would answer null.
        auto opening = stores();
        const Stores opened = co_await opening;
        if (!self)
            co_return;
        auto live = liveOnlinePrestartApi();
        OnlinePrestartApi* api = co_await live;
        if (!self || !api)
            co_return;
        OnlineReceiptReconciler reconciler(*api, *opened.queue, m_services.clock ? *m_services.clock : Clock::system());
        auto run = reconciler.run();
        const ReceiptReconciliation done = co_await run;
        // Only the local result is read from here on, so the session need not exist any more. A
        // run that learned nothing and was not cut short is not logged.
        if (done.recorded + done.neverReceived > 0 || done.stoppedOffline)
            vnLog(logtag::sync, QStringLiteral("online receipts: %1 recorded, %2 never received%3")
                                    .arg(done.recorded)
                                    .arg(done.neverReceived)
                                    .arg(done.stoppedOffline ? QStringLiteral(", platform out of reach") : QString()));
    } catch (const std::exception& error) {
        vnLog(logtag::sync, QStringLiteral("online receipts not checked: ") + QString::fromUtf8(error.what()));
    }
}

// ---- the offline rounds ----

void PrestartSession::forgetDevice()
{
    // The new generation also makes the next sharedEnrolment() begin afresh and changes the record
    // that personFor() returns.
    m_deviceGeneration.invalidate();
    // The flag is shared with the sync, so clearing it reaches one that is still running.
    if (m_coordinatorCurrent)
        m_coordinatorCurrent->store(false);
    // A round may still run on it: it stays until the next coordinator comes, and a round's
    // hold keeps it, with its sync and drain, until that round ends.
    if (m_offline)
        m_retired = std::move(m_offline);
}

PrestartSession::OfflineParts::~OfflineParts()
{
    // The coordinator goes before the sync and drain it refers to.
    coordinator.reset();
}

OfflineCoordinator* PrestartSession::startCoordinator(const std::function<Reachability*()>& reachability,
                                                      KioskStores kiosk)
{
    // Kiosk stores are compared by address: another vault object counts as a change even if it
    // holds the same PINs.
    if (m_offline && m_coordinatorKiosk == kiosk)
        return m_offline->coordinator.get();
    // A screen that became a kiosk, or stopped being one, starts its rounds over; a round still
    // running on the last coordinator keeps it through its hold.
    if (m_offline) {
        if (m_coordinatorCurrent)
            m_coordinatorCurrent->store(false);
        m_retired = std::move(m_offline);
    }
    // A null from here on comes after the former coordinator was retired, so coordinator() is null
    // as well until a later call succeeds.
    if (!m_services.makeSyncService || !m_services.makeQueueDrain || !m_assetCache || !m_outboundQueue
        || !m_capabilities)
        return nullptr;
    Reachability* network = reachability ? reachability() : nullptr;
    if (!network)
        return nullptr;
    VantorelApi& api = handsetApi();
    // Each coordinator gets a flag of its own; clearing an old one cannot stop the sync made here.
    auto current = std::make_shared<std::atomic_bool>(true);
    // A round still running on the last parts holds them; nothing else needs them now.
    m_retired.reset();
    // Built in a local first: if a factory throws, the session is left without a coordinator
    // instead of with a half-made one. The coordinator is made last because it refers to the sync
    // and the drain.
    auto parts = std::make_shared<OfflineParts>();
    parts->sync = m_services.makeSyncService(
        SyncService::Parts{*m_capabilities, api, *m_assetCache, *m_outboundQueue, [current] { return current->load(); },
                           kiosk.pinVault, kiosk.onlineOperators});
    parts->drain = m_services.makeQueueDrain(api, *m_outboundQueue);
    parts->coordinator = std::make_unique<OfflineCoordinator>(
        *network, *parts->sync, *parts->drain, m_services.clock ? *m_services.clock : Clock::system());
    m_coordinatorCurrent = std::move(current);
    m_coordinatorKiosk = kiosk;
    m_offline = std::move(parts);
    return m_offline->coordinator.get();
}

OneShot<std::optional<QString>>
PrestartSession::sharedSync(const std::function<QCoro::Task<std::optional<QString>>()>& start)
{
    return sharedRun(m_syncRun, start);
}

// ---- the current pre-start ----

CurrentPrestartSession::PersonRecord PrestartSession::personFor(const std::optional<QString>& token)
{
    // The tokens A, A, B give the counts 1, 1, 2. A first call without a token equals the empty
    // start and leaves the count at 0.
    if (token != m_configuredKey) {
        m_configuredKey = token;
        ++m_configurationCount;
    }
    return CurrentPrestartSession::PersonRecord{m_deviceGeneration.value(), m_configurationCount};
}

void PrestartSession::clearConfiguration()
{
    m_currentPrestartGeneration.invalidate();
    // The count is kept, so the same token configured again gets a higher number, not its earlier
    // record.
    m_configuredKey.reset();
}

} // namespace vantorel
