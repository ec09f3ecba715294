#include "prestart/offline_databases.h"

#include "core/private_files.h"
#include "core/uuid.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace vantorel {

namespace {

QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    ok = ok && query.exec();
    if (!ok)
        throw OfflineStorageException(QStringLiteral("The offline data on this device could not be read."));
    return query;
}

void exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    run(db, sql, values);
}

QSqlQuery select(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    return run(db, sql, values);
}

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

OfflineStorageException::OfflineStorageException(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{ }

OfflineDatabase::OfflineDatabase(const QString& path, const QStringList& schema)
    : m_connectionName(QStringLiteral("vantorel-offline-") + uuidV4())
    , m_path(path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Made (or narrowed) before SQLite opens it: its journals take the database file's mode.
    private_files::ensureFile(path);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(path);
    if (!m_db.open())
        throw OfflineStorageException(QStringLiteral("The offline data on this device could not be opened."));
    for (const QString& statement : schema)
        exec(m_db, statement);
}

OfflineDatabase::~OfflineDatabase()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

CacheDatabase::CacheDatabase(const QString& path)
    : OfflineDatabase(path,
                      {QStringLiteral("CREATE TABLE IF NOT EXISTS sync_meta (id INTEGER PRIMARY KEY CHECK (id = 1), "
                                      "last_sync_at INTEGER, website_user_id INTEGER, names_kiosk_asset INTEGER "
                                      "NOT NULL DEFAULT 0, kiosk_asset_id INTEGER)"),
                       QStringLiteral("CREATE TABLE IF NOT EXISTS assets (id INTEGER PRIMARY KEY, reference TEXT NOT "
                                      "NULL, name TEXT NOT NULL, serial TEXT, linked_qualifications INTEGER NOT NULL "
                                      "DEFAULT 0, offline_eligible INTEGER NOT NULL DEFAULT 0)"),
                       QStringLiteral("CREATE TABLE IF NOT EXISTS asset_guides (asset_id INTEGER NOT NULL, guide_id "
                                      "INTEGER NOT NULL, PRIMARY KEY (asset_id, guide_id))")})
{ }

std::unique_ptr<CacheDatabase> CacheDatabase::open(const QString& documentsDirectory)
{
    return std::unique_ptr<CacheDatabase>(
        new CacheDatabase(QDir(documentsDirectory).filePath(QString::fromLatin1(fileName))));
}

QueueDatabase::QueueDatabase(const QString& path)
    : OfflineDatabase(path,
                      {QStringLiteral("CREATE TABLE IF NOT EXISTS submissions (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "state TEXT NOT NULL, owner_website_user_id INTEGER, owner_origin TEXT, "
                                      "acknowledged INTEGER NOT NULL DEFAULT 0, failure TEXT)"),
                       QStringLiteral("CREATE TABLE IF NOT EXISTS photos (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "submission_id INTEGER NOT NULL, state TEXT NOT NULL)"),
                       QStringLiteral("CREATE TABLE IF NOT EXISTS sign_outs (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "submission_id INTEGER NOT NULL, pending INTEGER NOT NULL)")})
{ }

std::unique_ptr<QueueDatabase> QueueDatabase::open(const QString& documentsDirectory)
{
    return std::unique_ptr<QueueDatabase>(
        new QueueDatabase(QDir(documentsDirectory).filePath(QString::fromLatin1(fileName))));
}

AssetCache::AssetCache(CacheDatabase& database)
    : m_db(database)
{ }

std::optional<CacheSyncMeta> AssetCache::meta()
{
    QSqlQuery row = select(m_db.connection(),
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
    exec(m_db.connection(),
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
    QSqlQuery rows = select(m_db.connection(),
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
        select(m_db.connection(),
               QStringLiteral("SELECT ") + assetColumns + QStringLiteral(" FROM assets WHERE id = ?"), {id});
    if (!row.next())
        return std::nullopt;
    return assetFrom(row);
}

std::optional<CachedAsset> AssetCache::assetBySerial(const QString& stickerCode)
{
    QSqlQuery row = select(m_db.connection(),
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
        select(m_db.connection(),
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
        exec(db,
             QStringLiteral("INSERT OR REPLACE INTO assets (") + assetColumns
                 + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?)"),
             {asset.id, asset.reference, asset.name, asset.serial ? QVariant(*asset.serial) : QVariant(),
              asset.linkedQualifications ? 1 : 0, asset.offlineEligible ? 1 : 0});
        exec(db, QStringLiteral("DELETE FROM asset_guides WHERE asset_id = ?"), {asset.id});
        for (const qint64 guide : guideIds)
            exec(db, QStringLiteral("INSERT OR IGNORE INTO asset_guides (asset_id, guide_id) VALUES (?, ?)"),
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
    exec(db, QStringLiteral("DELETE FROM asset_guides"));
    exec(db, QStringLiteral("DELETE FROM assets"));
    exec(db, QStringLiteral("DELETE FROM sync_meta"));
}

namespace {
QString stateName(OutboundQueue::State state)
{
    switch (state) {
    case OutboundQueue::State::pending:
        return QStringLiteral("pending");
    case OutboundQueue::State::inFlight:
        return QStringLiteral("in_flight");
    case OutboundQueue::State::uploaded:
        return QStringLiteral("uploaded");
    case OutboundQueue::State::deadLettered:
        return QStringLiteral("dead_lettered");
    case OutboundQueue::State::awaitingConfirmation:
        return QStringLiteral("awaiting_confirmation");
    }
    return QStringLiteral("pending");
}
} // namespace

OutboundQueue::OutboundQueue(QueueDatabase& database)
    : m_db(database)
{ }

int OutboundQueue::count(const QString& sql)
{
    QSqlQuery row = select(m_db.connection(), sql);
    return row.next() ? row.value(0).toInt() : 0;
}

int OutboundQueue::pendingCount()
{
    return count(QStringLiteral("SELECT COUNT(*) FROM submissions WHERE state <> 'uploaded'"));
}

QueueSummary OutboundQueue::uiSummary()
{
    QueueSummary summary;
    summary.waiting = count(QStringLiteral("SELECT COUNT(*) FROM submissions WHERE state IN ('pending', 'in_flight')"));
    summary.rejected =
        count(QStringLiteral("SELECT COUNT(*) FROM submissions WHERE state = 'dead_lettered' AND acknowledged = 0"));
    summary.awaitingConfirmation =
        count(QStringLiteral("SELECT COUNT(*) FROM submissions WHERE state = 'awaiting_confirmation'"));
    return summary;
}

bool OutboundQueue::hasUnsentWork()
{
    return count(QStringLiteral("SELECT COUNT(*) FROM submissions WHERE state IN ('pending', 'in_flight', "
                                "'awaiting_confirmation')"))
        > 0
        || count(QStringLiteral("SELECT COUNT(*) FROM sign_outs WHERE pending = 1")) > 0
        || count(QStringLiteral("SELECT COUNT(*) FROM photos p JOIN submissions s ON s.id = p.submission_id WHERE "
                                "p.state IN ('pending', 'in_flight') AND s.state <> 'dead_lettered'"))
        > 0;
}

void OutboundQueue::abandonUnsent(const QString& sentence)
{
    exec(m_db.connection(),
         QStringLiteral("UPDATE submissions SET state = 'dead_lettered', acknowledged = 0, failure = ? WHERE state IN "
                        "('pending', 'in_flight', 'awaiting_confirmation')"),
         {sentence});
    exec(m_db.connection(), QStringLiteral("UPDATE sign_outs SET pending = 0"));
}

qint64 OutboundQueue::add(State state, qint64 ownerWebsiteUserId, const QString& ownerOrigin)
{
    exec(m_db.connection(),
         QStringLiteral("INSERT INTO submissions (state, owner_website_user_id, owner_origin) VALUES (?, ?, ?)"),
         {stateName(state), ownerWebsiteUserId, ownerOrigin});
    QSqlQuery row = select(m_db.connection(), QStringLiteral("SELECT last_insert_rowid()"));
    return row.next() ? row.value(0).toLongLong() : 0;
}

void OutboundQueue::addPhoto(qint64 submissionId, State state)
{
    exec(m_db.connection(), QStringLiteral("INSERT INTO photos (submission_id, state) VALUES (?, ?)"),
         {submissionId, stateName(state)});
}

void OutboundQueue::addSignOut(qint64 submissionId, bool pending)
{
    exec(m_db.connection(), QStringLiteral("INSERT INTO sign_outs (submission_id, pending) VALUES (?, ?)"),
         {submissionId, pending ? 1 : 0});
}

} // namespace vantorel
