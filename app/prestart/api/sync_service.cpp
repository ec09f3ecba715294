#include "prestart/api/sync_service.h"

#include "core/json.h"
#include "core/pool_task.h"
#include "prestart/api/api_client.h"
#include "prestart/api/kiosk_sync_stores.h"
#include "prestart/api/server_capabilities.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/queue/outbound_queue.h"

#include <algorithm>
#include <limits>

#include <QCoro/QCoroFuture>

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
    // Without the account the cache was filled for, only a full snapshot is safe to apply; a
    // kiosk screen also needs one whenever its vault does not hold that snapshot's PINs.
    std::optional<QString> entityTag;
    if (meta && meta->websiteUserId) {
        auto matching = vaultMatchesCache(*meta);
        if (co_await matching)
            entityTag = meta->etag;
    }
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

    if (!stillCurrent())
        co_return SyncResult{SyncStatus::superseded, std::nullopt, QStringLiteral("superseded")};
    if (result.statusCode == 304) {
        auto record = m_parts.cache.recordUnchangedSync(now);
        co_await record;
        auto report = reportPinFailures();
        co_await report;
        co_return SyncResult{SyncStatus::unchanged, std::nullopt, std::nullopt};
    }
    if (!result.body)
        co_return SyncResult{SyncStatus::failed, std::nullopt, QStringLiteral("Sync returned no payload.")};

    std::optional<SyncSnapshot> snapshot;
    try {
        // A fleet's snapshot is read, and its tree freed, on the pool: either would hold up the
        // screens for tens of milliseconds.
        auto reading = onPool<std::shared_ptr<SyncSnapshot>>([body = std::make_shared<Json>(std::move(*result.body))] {
            return std::make_shared<SyncSnapshot>(SyncSnapshot::fromJson(*body));
        });
        snapshot = std::move(*co_await reading);
    } catch (const std::exception& error) {
        co_return SyncResult{SyncStatus::failed, std::nullopt,
                             QStringLiteral("Unreadable payload: ") + QString::fromUtf8(error.what())};
    }
    const int assets = int(snapshot->assets.size());
    const qint64 nativeLivePrestarts = snapshot->nativeLivePrestarts;
    // The cache's import reads neither list of operators.
    const QList<SnapshotOperator> operators = std::move(snapshot->operators);
    QList<SnapshotOperator> onlineOperators = std::move(snapshot->onlineOperators);

    // The vault goes first: a cache that names the snapshot while the vault holds older PINs
    // would be answered 304 and never bring them.
    if (m_parts.pinVault) {
        QList<PinEntry> entries;
        for (const SnapshotOperator& person : operators) {
            if (std::optional<PinEntry> entry = PinEntry::fromSnapshot(person))
                entries.append(std::move(*entry));
        }
        bool stored = false;
        try {
            auto replacing =
                m_parts.pinVault->replaceEntries(std::move(entries), [this] { return stillCurrent(); }, snapshot->serverTime);
            stored = co_await replacing;
        } catch (const std::exception&) {
            co_return SyncResult{SyncStatus::failed, std::nullopt, QString::fromLatin1(vaultWriteFailedSentence)};
        }
        if (!stored)
            co_return SyncResult{SyncStatus::superseded, std::nullopt, QStringLiteral("superseded")};
    }

    auto apply = m_parts.cache.applySnapshot(std::move(*snapshot), result.entityTag, m_parts.isCurrent, now);
    if (!co_await apply)
        co_return SyncResult{SyncStatus::superseded, std::nullopt, QStringLiteral("superseded")};

    // The capability and the online operators are hints for later screens; the sync stands
    // without them.
    try {
        auto record = m_parts.capabilities.record(nativeLivePrestarts);
        co_await record;
    } catch (const std::exception&) {
    }
    if (m_parts.pinVault && m_parts.onlineOperators) {
        try {
            auto replacing = m_parts.onlineOperators->replace(std::move(onlineOperators));
            co_await replacing;
        } catch (const std::exception&) {
        }
    }
    auto report = reportPinFailures();
    co_await report;
    co_return SyncResult{SyncStatus::updated, assets, std::nullopt};
}

QCoro::Task<bool> SyncService::vaultMatchesCache(const SyncMetaRow& meta)
{
    if (!m_parts.pinVault)
        co_return true;
    if (!meta.kioskAssetNamed)
        co_return false;
    // A vault that cannot tell counts as not filled: a full snapshot refills it.
    try {
        auto filled = m_parts.pinVault->filledFrom(meta.serverTime);
        co_return co_await filled;
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<> SyncService::reportPinFailures()
{
    if (!m_parts.pinVault)
        co_return;
    // The count stays on the device until a report is accepted; nothing here fails the sync.
    try {
        auto reading = m_parts.pinVault->read();
        const PinVaultContents contents = co_await reading;
        const qint64 count = std::min<qint64>(contents.attempts.unreported, std::numeric_limits<int>::max());
        if (count < 1)
            co_return;
        auto sending = m_parts.api.reportPinFailures(int(count));
        const ApiResult sent = co_await sending;
        if (sent.outcome != UploadOutcome::accepted)
            co_return;
        auto marking = m_parts.pinVault->markReported(count);
        co_await marking;
    } catch (const std::exception&) {
    }
}

} // namespace vantorel
