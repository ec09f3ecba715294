#pragma once

#include "core/generation.h"
#include "core/one_shot.h"
#include "prestart/api/api_client.h"
#include "prestart/api/current_prestart_session.h"
#include "prestart/api/sync_service.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vantorel {

class AssetCache;
class CacheDatabase;
class Clock;
class HandsetIdentity;
class OfflineCoordinator;
class OnlinePrestartApi;
class OutboundQueue;
class QueueDatabase;
class QueueDrain;
class Reachability;
class SecureStore;
class ServerCapabilities;
class SyncOnlineOperatorStore;
class SyncPinVault;
class VantorelApi;

/// A kiosk screen's PIN vault and list of online operators, which its syncs fill; neither
/// owned, both must outlive the coordinator made with them.
struct SyncKioskStores
{
    SyncPinVault* pinVault = nullptr;
    SyncOnlineOperatorStore* onlineOperators = nullptr;

    bool operator==(const SyncKioskStores&) const = default;
};

/// This device's pre-start data as the boot screen holds it for its whole life: the two local
/// databases with the cache and the outbound queue over them (opened once, on first use), the
/// handset credential, the offline rounds with the one sync in flight, and whom the current
/// pre-start was last configured for. Going, it ends the rounds' coordinator, drain and sync
/// before the queue and the cache, and closes the databases last.
class PrestartSession : public QObject
{
    Q_OBJECT

public:
    /// Yields the platform session cookie's value, or none.
    using WebSessionReader = std::function<QCoro::Task<std::optional<QString>>()>;

    /// What the session is made with; the pointer is not owned and must outlive the session.
    struct Services
    {
        SecureStore* secureStore = nullptr;
        std::function<QString()> documentsDirectory;
        /// The pre-start data layer's sync and drain over the session's client and stores;
        /// without both there are no offline rounds.
        std::function<std::unique_ptr<SyncService>(SyncService::Parts)> makeSyncService;
        std::function<std::unique_ptr<QueueDrain>(VantorelApi&, OutboundQueue&)> makeQueueDrain;
        /// The handset API client over the session's credential; without it the client has a
        /// network manager of its own.
        std::function<std::unique_ptr<VantorelApi>(HandsetIdentity&)> makeHandsetApi;
        /// The platform session cookie of the live web session, for the online pre-start client's
        /// requests made for the signed-in person; none means no request has a session.
        WebSessionReader webSessionReader;
        /// Gives each offline pass its time; the system clock when none.
        Clock* clock = nullptr;
    };

    /// The open stores; both belong to the session.
    struct Stores
    {
        AssetCache* cache = nullptr;
        OutboundQueue* queue = nullptr;
    };

    explicit PrestartSession(Services services, QObject* parent = nullptr);
    ~PrestartSession() override;

    // ---- the two local stores ----
    /// The cache and the queue, their databases opened on first use; callers that overlap share
    /// one opening, and a failed one is tried again by the next caller. Throws
    /// OfflineStorageException.
    QCoro::Task<Stores> stores();

    // ---- the handset credential ----
    /// Made on first use; a logic error without a secure store.
    HandsetIdentity& handsetIdentity();
    /// A fresh sign-in marked the personal credential retiring.
    bool personalCredentialRetired() const { return m_personalCredentialRetired; }
    /// Notes that mark; the device starts over as `forgetDevice` does.
    void retirePersonalCredential();
    /// The handset API client, made on first use over the credential.
    VantorelApi& handsetApi();
    /// The enrolment in flight, shared by every caller of the same web session (`session`, the
    /// caller's generation of it) and device generation; `start` begins one when none is, or
    /// when the one in flight began under an earlier session or device generation.
    OneShot<std::optional<ApiResult>>
    sharedEnrolment(quint64 session, const std::function<QCoro::Task<std::optional<ApiResult>>()>& start);

    // ---- online pre-starts ----
    /// The online pre-start client over the credential and the web-session reader, made on first
    /// use for the platform origin; it lives as long as the session and is closed when it goes.
    OnlinePrestartApi& onlinePrestartApi();
    /// The online client while the platform says it serves native live pre-starts, else null
    /// (also before the stores are open). Never fails.
    QCoro::Task<OnlinePrestartApi*> liveOnlinePrestartApi();
    /// Asks the platform about staged online pre-starts whose receipt never arrived and records
    /// what it learns, when it serves live pre-starts. Failures are logged, never raised.
    QCoro::Task<> reconcileOnlineReceipts();

    // ---- the offline rounds ----
    /// Advances whenever the device stops being what it was.
    quint64 deviceGeneration() const { return m_deviceGeneration.value(); }
    /// A new device generation and no coordinator: the next round starts with a fresh sync and
    /// drain. The stores stay open.
    void forgetDevice();
    /// The rounds' coordinator, or null before the first round and after `forgetDevice`.
    OfflineCoordinator* coordinator() const { return m_offline ? m_offline->coordinator.get() : nullptr; }
    /// The coordinator with its sync and drain kept alive for as long as the handle is held: a
    /// round holds it, so a forgotten device or a new coordinator never frees the one it runs on.
    std::shared_ptr<OfflineCoordinator> holdCoordinator() const
    {
        return m_offline ? std::shared_ptr<OfflineCoordinator>(m_offline, m_offline->coordinator.get()) : nullptr;
    }
    using KioskStores = SyncKioskStores;
    /// The coordinator, made with a fresh sync and drain when there is none or when the one
    /// there was made with other kiosk stores; null without the data layer's factories, before
    /// the stores are open, or when `reachability` (asked only then) gives none. Its sync's
    /// results are wanted until the device is forgotten.
    OfflineCoordinator* startCoordinator(const std::function<Reachability*()>& reachability,
                                         KioskStores kiosk = {});
    /// The sync in flight, shared by every caller; `start` begins one when none is.
    OneShot<std::optional<QString>> sharedSync(const std::function<QCoro::Task<std::optional<QString>>()>& start);
    /// A background sync or the drain after kiosk mode is running; another one is skipped.
    bool syncRunning() const { return m_syncRunning; }
    /// Marks an offline round in flight for as long as the mark is held; the mark outlives the
    /// session safely.
    std::shared_ptr<void> markRound()
    {
        ++*m_roundsInFlight;
        return std::shared_ptr<void>(nullptr, [rounds = m_roundsInFlight](void*) { --*rounds; });
    }
    /// Whether any offline round (a sync, a drain, a refresh from a screen) is still running.
    bool roundRunning() const { return *m_roundsInFlight > 0; }
    void setSyncRunning(bool running) { m_syncRunning = running; }

    // ---- the current pre-start ----
    /// Starts a configuration; it stays current until the next one or a drop.
    Generation::Token beginConfiguration() { return m_currentPrestartGeneration.next(); }
    /// The configuration in flight is no longer wanted (the app went to the background).
    void dropConfiguration() { m_currentPrestartGeneration.invalidate(); }
    /// Whom to configure for the handset `token`: the device generation, and a count that
    /// advances when the token differs from the one configured last.
    CurrentPrestartSession::PersonRecord personFor(const std::optional<QString>& token);
    /// Drops the configuration in flight and forgets the token, so the next one counts as new.
    void clearConfiguration();

private:
    QCoro::Task<bool> openStores();

    Services m_services;
    // Declared in the order they are made: each goes before what it uses.
    std::unique_ptr<CacheDatabase> m_cacheDatabase;
    std::unique_ptr<QueueDatabase> m_queueDatabase;
    std::unique_ptr<AssetCache> m_assetCache;
    std::unique_ptr<OutboundQueue> m_outboundQueue;
    std::unique_ptr<HandsetIdentity> m_handsetIdentity;
    std::unique_ptr<VantorelApi> m_handsetApi;
    std::unique_ptr<OnlinePrestartApi> m_onlineApi;
    ServerCapabilities* m_capabilities = nullptr;
    Generation m_currentPrestartGeneration;
    quint64 m_configurationCount = 0;
    std::optional<QString> m_configuredKey;
    bool m_personalCredentialRetired = false;
    // Cleared when the device is forgotten; the cache's worker reads it inside an import.
    std::shared_ptr<std::atomic_bool> m_coordinatorCurrent;
    /// A coordinator with the sync and drain it runs on, freed together once no round holds them.
    struct OfflineParts
    {
        std::unique_ptr<SyncService> sync;
        std::unique_ptr<QueueDrain> drain;
        std::unique_ptr<OfflineCoordinator> coordinator;
        ~OfflineParts();
    };
    std::shared_ptr<OfflineParts> m_offline;
    /// The parts the device was forgotten under, kept until the next coordinator is made; a
    /// round still running on them holds them longer.
    std::shared_ptr<OfflineParts> m_retired;
    KioskStores m_coordinatorKiosk;
    bool m_syncRunning = false;
    std::shared_ptr<int> m_roundsInFlight = std::make_shared<int>(0);
    Generation m_deviceGeneration;
    std::optional<OneShot<std::optional<QString>>> m_syncRun;
    std::optional<OneShot<std::optional<ApiResult>>> m_enrolmentRun;
    /// The session and device generations the enrolment in flight began under.
    std::pair<quint64, quint64> m_enrolmentStartedUnder{0, 0};
    std::optional<OneShot<bool>> m_storesRun;
};

} // namespace vantorel
