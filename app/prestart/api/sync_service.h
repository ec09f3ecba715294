#pragma once

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace vantorel {

struct SyncMetaRow;
class AssetCache;
class OutboundQueue;
class ServerCapabilities;
class SyncOnlineOperatorStore;
class SyncPinVault;
class VantorelApi;

/// How one sync ended.
enum class SyncStatus {
    /// A new snapshot was applied.
    updated,
    /// The platform answered 304, or the run was throttled ("throttled").
    unchanged,
    /// The owner moved on before the snapshot was applied ("superseded").
    superseded,
    /// No reply, or one that asks to try later.
    offline,
    /// The reply was refused for good or carried no readable snapshot.
    failed,
    /// The handset credential is missing or refused.
    needsEnrolment,
    /// The platform retired this handset.
    deviceRevoked
};

struct SyncResult
{
    SyncStatus status = SyncStatus::failed;
    /// The number of assets in the applied snapshot; only for `updated`.
    std::optional<int> assets;
    std::optional<QString> message;

    bool operator==(const SyncResult&) const = default;
};

/// Keeps the device's pre-start cache in step with the platform: asks for the snapshot with the
/// cache's entity tag (an unchanged one costs a 304), at most once per 120 seconds unless
/// forced, applies a new one in one transaction and records the server's capabilities. On a
/// kiosk screen it also refills the PIN vault (before the cache) and the online operators, and
/// reports the wrong PINs counted on the device. It keeps no state between runs; the sync record
/// lives in the cache.
class SyncService
{
public:
    /// What a service works with; none of it is owned, and all must outlive the service.
    struct Parts
    {
        ServerCapabilities& capabilities;
        VantorelApi& api;
        AssetCache& cache;
        OutboundQueue& queue;
        /// Whether the owner still wants this service's results. Asked on the cache's worker
        /// too, inside the import's transaction, so it must be safe to call from there.
        std::function<bool()> isCurrent;
        /// Given on a kiosk screen only; without a vault every step that names it is skipped.
        SyncPinVault* pinVault = nullptr;
        SyncOnlineOperatorStore* onlineOperators = nullptr;
    };

    static constexpr const char* vaultWriteFailedSentence = "Could not store who can sign in on this screen.";

    static constexpr std::chrono::seconds throttle{120};

    explicit SyncService(Parts parts);
    virtual ~SyncService();
    SyncService(const SyncService&) = delete;
    SyncService& operator=(const SyncService&) = delete;

    /// `now` is the coordinator run's time, recorded as the last sync. Handset API failures
    /// become statuses; a failure of the cache or the queue is thrown and leaves the cache as
    /// it was.
    virtual QCoro::Task<SyncResult> run(bool force, QDateTime now);

protected:
    const Parts& parts() const { return m_parts; }

private:
    bool stillCurrent() const { return m_parts.isCurrent && m_parts.isCurrent(); }
    /// Whether the vault holds the entries of the snapshot the cache was last filled from.
    QCoro::Task<bool> vaultMatchesCache(const SyncMetaRow& meta);
    QCoro::Task<> reportPinFailures();

    Parts m_parts;
};

} // namespace vantorel
