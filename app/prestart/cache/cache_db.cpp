#include "prestart/cache/cache_db.h"

#include <QDir>

namespace vantorel {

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

} // namespace vantorel
