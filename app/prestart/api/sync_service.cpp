#include "prestart/api/sync_service.h"

#include "core/json.h"
#include "prestart/api/api_client.h"
#include "prestart/api/server_capabilities.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/queue/outbound_queue.h"

namespace vantorel {

SyncService::SyncService(Parts parts)
    : m_parts(std::move(parts))
{ }

SyncService::~SyncService() = default;

QCoro::Task<SyncResult> SyncService::run(bool force, QDateTime now)
{
    auto metaRead = m_parts.cache.meta();
    const std::optional<SyncMetaRow> meta = co_await metaRead;
    // A last sync in the future counts as recent too.
    if (!force && meta && meta->lastSyncAt && meta->lastSyncAt->secsTo(now) < throttle.count())
        co_return SyncResult{SyncStatus::unchanged, std::nullopt, QStringLiteral("throttled")};

    const int pending = m_parts.queue.pendingCount();
    // Without the account the cache was filled for, only a full snapshot is safe to apply.
    std::optional<QString> entityTag;
    if (meta && meta->websiteUserId)
        entityTag = meta->etag;
    auto request = m_parts.api.sync(entityTag, pending);
    const ApiResult result = co_await request;

    switch (result.outcome) {
    case UploadOutcome::accepted:
        break;
    case UploadOutcome::retry:
        co_return SyncResult{SyncStatus::offline, std::nullopt, result.describe()};
    case UploadOutcome::reEnrol:
        co_return SyncResult{SyncStatus::needsEnrolment, std::nullopt, result.describe()};
    case UploadOutcome::deviceRevoked: {
        const Json* detail = result.body ? jsonMember(*result.body, "detail") : nullptr;
        const std::optional<QString> text = detail ? jsonString(*detail) : std::nullopt;
        co_return SyncResult{SyncStatus::deviceRevoked, std::nullopt,
                             text && !text->trimmed().isEmpty() ? *text
                                                                : QStringLiteral("This device has been retired.")};
    }
    case UploadOutcome::deadLetter:
    case UploadOutcome::assetNotAvailable:
        co_return SyncResult{SyncStatus::failed, std::nullopt, result.describe()};
    }

    if (!m_parts.isCurrent || !m_parts.isCurrent())
        co_return SyncResult{SyncStatus::superseded, std::nullopt, QStringLiteral("superseded")};
    if (result.statusCode == 304) {
        auto record = m_parts.cache.recordUnchangedSync(now);
        co_await record;
        co_return SyncResult{SyncStatus::unchanged, std::nullopt, std::nullopt};
    }
    if (!result.body)
        co_return SyncResult{SyncStatus::failed, std::nullopt, QStringLiteral("Sync returned no payload.")};

    std::optional<SyncSnapshot> snapshot;
    try {
        snapshot = SyncSnapshot::fromJson(*result.body);
    } catch (const std::exception& error) {
        co_return SyncResult{SyncStatus::failed, std::nullopt,
                             QStringLiteral("Unreadable payload: ") + QString::fromUtf8(error.what())};
    }
    const int assets = int(snapshot->assets.size());
    const qint64 nativeLivePrestarts = snapshot->nativeLivePrestarts;
    auto apply = m_parts.cache.applySnapshot(std::move(*snapshot), result.entityTag, m_parts.isCurrent, now);
    if (!co_await apply)
        co_return SyncResult{SyncStatus::superseded, std::nullopt, QStringLiteral("superseded")};

    // The capability is a hint for later screens; the sync stands without it.
    try {
        auto record = m_parts.capabilities.record(nativeLivePrestarts);
        co_await record;
    } catch (const std::exception&) {
    }
    co_return SyncResult{SyncStatus::updated, assets, std::nullopt};
}

} // namespace vantorel
