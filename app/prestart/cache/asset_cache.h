#pragma once

#include "prestart/cache/cache_db.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace vantorel {

/// One cached asset.
struct CachedAsset
{
    qint64 id = 0;
    QString reference;
    QString name;
    std::optional<QString> serial;
    bool linkedQualifications = false;
    bool offlineEligible = false;
};

/// The cache's sync record.
struct CacheSyncMeta
{
    std::optional<QDateTime> lastSyncAt;
    std::optional<qint64> websiteUserId;
    bool namesKioskAsset = false;
    std::optional<qint64> kioskAssetId;
};

/// The pre-start cache as the screens read it.
class AssetCache
{
public:
    /// `database` is not owned and must outlive the cache.
    explicit AssetCache(CacheDatabase& database);

    std::optional<CacheSyncMeta> meta();
    /// Assets whose reference, name or sticker code holds `text`; an empty text lists all.
    QList<CachedAsset> searchAssets(const QString& text);
    std::optional<CachedAsset> assetById(qint64 id);
    std::optional<CachedAsset> assetBySerial(const QString& stickerCode);
    QList<qint64> guideIdsFor(qint64 assetId);
    bool requiresQualifications(qint64 assetId);
    void upsertAsset(const CachedAsset& asset, const QList<qint64>& guideIds);
    void setMeta(const CacheSyncMeta& meta);
    /// Deletes every cached row.
    void clear();

private:
    CacheDatabase& m_db;
};

} // namespace vantorel
