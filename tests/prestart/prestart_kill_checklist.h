#pragma once

// The checklist the kill helper completes each round and the next start reopens: the asset is
// cached offline without a checklist of its own, so the screen asks the two standard questions
// and drafts them under the support folder beside the queue. The helper and the test open it
// the same way, each with its own clock.
#include "core/clock.h"
#include "desktop/windows_update_lifecycle.h"
#include "kiosk/kiosk_session.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/cache/cache_db.h"
#include "prestart/cache/sync_snapshot.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart_screens/checklist/prestart_screen_state.h"
#include "prestart_screens/prestart_screen_services.h"

#include <QDir>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace vantorel::kill_checklist {

/// The account the cache names; the drafts are this person's.
inline constexpr qint64 accountId = 4242;

/// What a headless checklist over `documents` needs: the cache, the kiosk session and update
/// lifecycle it listens to, and its services.
class KillChecklistWorld
{
public:
    KillChecklistWorld(const QString& documents, const QUrl& origin)
        : m_cacheDb(CacheDatabase::open(documents))
        , cache(*m_cacheDb)
        , m_session(Clock::system())
        , m_updates(Clock::system())
    {
        services.clock = &Clock::system();
        const QString documentsFolder = documents;
        const QString supportFolder = QDir(documents).filePath(QStringLiteral("support"));
        services.documentsDirectory = [documentsFolder]() -> QCoro::Task<QString> { co_return documentsFolder; };
        services.supportDirectory = [supportFolder]() -> QCoro::Task<QString> { co_return supportFolder; };
        services.platformOrigin = origin;
        services.brandName = QStringLiteral("Vantorel");
    }

    /// Caches `assetId` as a device's sync would: offline-eligible, not started, no checklist.
    QCoro::Task<> cacheAsset(qint64 assetId, QString serverTime)
    {
        SyncSnapshot snapshot;
        snapshot.serverTime = serverTime;
        snapshot.websiteUserId = accountId;
        SnapshotAsset asset;
        asset.id = assetId;
        asset.reference = QStringLiteral("K-%1").arg(assetId);
        asset.name = QStringLiteral("Killed loader");
        asset.preStartStatus = QStringLiteral("0");
        snapshot.assets.append(asset);
        auto applying = cache.applySnapshot(std::move(snapshot), std::nullopt, [] { return true; },
                                            QDateTime::currentDateTimeUtc());
        co_await applying;
    }

    /// The checklist of the cached asset, opened; none while the cache does not hold it yet.
    QCoro::Task<std::unique_ptr<PrestartScreenState>> open(OutboundQueue& queue, qint64 assetId)
    {
        auto finding = cache.assetById(assetId);
        const std::optional<CachedAsset> asset = co_await finding;
        if (!asset)
            co_return std::unique_ptr<PrestartScreenState>();
        PrestartScreenInputs inputs;
        inputs.asset = *asset;
        inputs.cache = &cache;
        inputs.queue = &queue;
        PrestartScreenHooks hooks;
        hooks.kioskSession = &m_session;
        hooks.updates = &m_updates;
        auto state = std::make_unique<PrestartScreenState>(std::move(inputs), services, hooks);
        state->open();
        auto loading = state->waitForDraftsLoaded();
        co_await loading;
        co_return state;
    }

    PrestartScreenServices services;

private:
    std::unique_ptr<CacheDatabase> m_cacheDb;

public:
    AssetCache cache;

private:
    KioskSession m_session;
    WindowsUpdateLifecycle m_updates;
};

/// Whether a queued row is a checklist's: only the screen's submissions name the device's zone.
inline bool isChecklistPayload(const OrderedJson& payload)
{
    return payload.is_object() && payload.contains("device_timezone");
}

} // namespace vantorel::kill_checklist
