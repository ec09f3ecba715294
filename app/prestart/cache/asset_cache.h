#pragma once

#include "core/clock.h"
#include "prestart/cache/cache_db.h"
#include "prestart/cache/cache_rows.h"
#include "prestart/cache/sync_snapshot.h"
#include "prestart/induction_check.h"
#include "prestart/qualification_gate.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace vantorel {

/// One checklist ready to run, from the cache or from an online reply.
struct GuideBundle
{
    CachedGuide guide;
    /// In checklist order: order ascending, then id.
    QList<CachedQuestion> questions;
    QList<CachedDocument> documents;
};

/// What the qualification gate needs to know about one asset and one operator.
struct QualificationContext
{
    QList<qint64> requiredQualificationIds;
    bool includeLinkedQualifications = false;
    SubQualificationMap subQualifications;
    /// Only qualifications whose every sub-qualification row says whether it is direct.
    SubQualificationMap directSubQualifications;
    /// Absent, not empty, when no operator is known.
    std::optional<QList<HeldQualification>> held;
};

/// The one gateway to the pre-start cache database: the snapshot import, the repair of one
/// asset, the sync record and every read of the pre-start screens. Every operation runs on the
/// database's worker, one after another; each import, repair or wipe is one transaction there,
/// so a read sees the whole old cache or the whole new one.
class AssetCache
{
public:
    /// `database` and `clock` are not owned and must outlive the cache.
    explicit AssetCache(CacheDatabase& database, const Clock& clock = Clock::system());

    // ---- writing ----
    /// Replaces the whole cache by `snapshot`. `stillCurrent` is asked once, inside the
    /// transaction and on the database's worker (so it must be safe to call from there): unless
    /// it answers true nothing is written and the answer is false.
    QCoro::Task<bool> applySnapshot(SyncSnapshot snapshot, std::optional<QString> etag,
                                    std::function<bool()> stillCurrent, QDateTime syncedAt);
    /// Writes one asset and the checklists of an eligibility answer; nothing else changes.
    QCoro::Task<> upsertAsset(SnapshotAsset asset, QList<SnapshotGuide> guides);
    /// The sync record, or nothing before the first import.
    QCoro::Task<std::optional<SyncMetaRow>> meta();
    /// A sync whose snapshot had not changed; nothing happens without a sync record.
    QCoro::Task<> recordUnchangedSync(QDateTime syncedAt);
    /// True without a sync, or when at least the warning's days have passed since the last one.
    QCoro::Task<bool> isSyncStale();
    /// Removes every cached row; the file and its version stay.
    QCoro::Task<> clear();

    // ---- reading ----
    /// Assets whose name or reference holds the text, or one of whose serials holds it without
    /// white space; blank text lists every asset. Ordered by reference.
    QCoro::Task<QList<CachedAsset>> searchAssets(QString text);
    QCoro::Task<std::optional<CachedAsset>> assetById(qint64 id);
    /// A scanned or typed sticker code, with or without the "VQX" prefix.
    QCoro::Task<std::optional<CachedAsset>> assetBySerial(QString stickerCode);
    /// Asset id to its sticker serials sorted and joined with ", "; assets without any are absent.
    QCoro::Task<QHash<qint64, QString>> serialsFor(QList<qint64> assetIds);
    QCoro::Task<std::optional<GuideBundle>> guide(qint64 id);
    QCoro::Task<QList<qint64>> guideIdsFor(qint64 assetId);
    QCoro::Task<bool> requiresQualifications(qint64 assetId);
    QCoro::Task<QualificationContext> qualificationContext(qint64 assetId, std::optional<qint64> websiteUserId);
    /// Nothing when the operator may go ahead; without an operator, the synced account's.
    QCoro::Task<std::optional<QualificationRefusal>> qualificationRefusalFor(qint64 assetId,
                                                                            std::optional<qint64> websiteUserId);
    QCoro::Task<QList<InductionDue>> inductionsDueFor(qint64 assetId, std::optional<qint64> websiteUserId);
    /// Every cached observer, by name.
    QCoro::Task<QList<CachedObserver>> observers();

    /// Trimmed, upper case, every run of white space removed: the one form serials are kept in.
    static QString normaliseSerial(const QString& serial);

private:
    CacheDatabase& m_db;
    const Clock& m_clock;
};

} // namespace vantorel
