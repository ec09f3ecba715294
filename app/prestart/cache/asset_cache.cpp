#include "prestart/cache/asset_cache.h"

#include <QSqlQuery>
#include <QVariant>

namespace vantorel {

namespace {

CachedAsset assetFrom(const QSqlQuery& row)
{
    CachedAsset asset;
    asset.id = row.value(0).toLongLong();
    asset.reference = row.value(1).toString();
    asset.name = row.value(2).toString();
    if (!row.value(3).isNull())
        asset.serial = row.value(3).toString();
    asset.linkedQualifications = row.value(4).toBool();
    asset.offlineEligible = row.value(5).toBool();
    return asset;
}

const QString assetColumns = QStringLiteral("id, reference, name, serial, linked_qualifications, offline_eligible");

} // namespace

AssetCache::AssetCache(CacheDatabase& database)
    : m_db(database)
{ }

std::optional<CacheSyncMeta> AssetCache::meta()
{
    QSqlQuery row = runOfflineStatement(m_db.connection(),
                           QStringLiteral("SELECT last_sync_at, website_user_id, "
                                          "names_kiosk_asset, kiosk_asset_id FROM sync_meta"));
    if (!row.next())
        return std::nullopt;
    CacheSyncMeta meta;
    if (!row.value(0).isNull())
        meta.lastSyncAt = QDateTime::fromMSecsSinceEpoch(row.value(0).toLongLong(), Qt::UTC);
    if (!row.value(1).isNull())
        meta.websiteUserId = row.value(1).toLongLong();
    meta.namesKioskAsset = row.value(2).toBool();
    if (!row.value(3).isNull())
        meta.kioskAssetId = row.value(3).toLongLong();
    return meta;
}

void AssetCache::setMeta(const CacheSyncMeta& meta)
{
    runOfflineStatement(m_db.connection(),
         QStringLiteral("INSERT OR REPLACE INTO sync_meta (id, last_sync_at, website_user_id, names_kiosk_asset, "
                        "kiosk_asset_id) VALUES (1, ?, ?, ?, ?)"),
         {meta.lastSyncAt ? QVariant(meta.lastSyncAt->toMSecsSinceEpoch()) : QVariant(),
          meta.websiteUserId ? QVariant(*meta.websiteUserId) : QVariant(), meta.namesKioskAsset ? 1 : 0,
          meta.kioskAssetId ? QVariant(*meta.kioskAssetId) : QVariant()});
}

QList<CachedAsset> AssetCache::searchAssets(const QString& text)
{
    QList<CachedAsset> assets;
    const QString needle = QStringLiteral("%") + text.trimmed() + QStringLiteral("%");
    QSqlQuery rows = runOfflineStatement(m_db.connection(),
                            QStringLiteral("SELECT ") + assetColumns
                                + QStringLiteral(" FROM assets WHERE reference LIKE ? OR name LIKE ? OR "
                                                 "IFNULL(serial, '') LIKE ? ORDER BY reference, id"),
                            {needle, needle, needle});
    while (rows.next())
        assets.append(assetFrom(rows));
    return assets;
}

std::optional<CachedAsset> AssetCache::assetById(qint64 id)
{
    QSqlQuery row =
        runOfflineStatement(m_db.connection(),
               QStringLiteral("SELECT ") + assetColumns + QStringLiteral(" FROM assets WHERE id = ?"), {id});
    if (!row.next())
        return std::nullopt;
    return assetFrom(row);
}

std::optional<CachedAsset> AssetCache::assetBySerial(const QString& stickerCode)
{
    QSqlQuery row = runOfflineStatement(m_db.connection(),
                           QStringLiteral("SELECT ") + assetColumns + QStringLiteral(" FROM assets WHERE serial = ?"),
                           {stickerCode});
    if (!row.next())
        return std::nullopt;
    return assetFrom(row);
}

QList<qint64> AssetCache::guideIdsFor(qint64 assetId)
{
    QList<qint64> ids;
    QSqlQuery rows =
        runOfflineStatement(m_db.connection(),
               QStringLiteral("SELECT guide_id FROM asset_guides WHERE asset_id = ? ORDER BY guide_id"), {assetId});
    while (rows.next())
        ids.append(rows.value(0).toLongLong());
    return ids;
}

bool AssetCache::requiresQualifications(qint64 assetId)
{
    const std::optional<CachedAsset> asset = assetById(assetId);
    return asset && asset->linkedQualifications;
}

void AssetCache::upsertAsset(const CachedAsset& asset, const QList<qint64>& guideIds)
{
    QSqlDatabase& db = m_db.connection();
    db.transaction();
    try {
        runOfflineStatement(db,
             QStringLiteral("INSERT OR REPLACE INTO assets (") + assetColumns
                 + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?)"),
             {asset.id, asset.reference, asset.name, asset.serial ? QVariant(*asset.serial) : QVariant(),
              asset.linkedQualifications ? 1 : 0, asset.offlineEligible ? 1 : 0});
        runOfflineStatement(db, QStringLiteral("DELETE FROM asset_guides WHERE asset_id = ?"), {asset.id});
        for (const qint64 guide : guideIds)
            runOfflineStatement(db, QStringLiteral("INSERT OR IGNORE INTO asset_guides (asset_id, guide_id) VALUES (?, ?)"),
                 {asset.id, guide});
    } catch (...) {
        db.rollback();
        throw;
    }
    db.commit();
}

void AssetCache::clear()
{
    QSqlDatabase& db = m_db.connection();
    runOfflineStatement(db, QStringLiteral("DELETE FROM asset_guides"));
    runOfflineStatement(db, QStringLiteral("DELETE FROM assets"));
    runOfflineStatement(db, QStringLiteral("DELETE FROM sync_meta"));
}

} // namespace vantorel
