#pragma once

#include "auth/test_support.h"
#include "core/json.h"
#include "prestart/cache/asset_cache.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vantorel {

std::unique_ptr<QObject> makeSyncSnapshotTest();
std::unique_ptr<QObject> makeCacheDatabaseTest();
std::unique_ptr<QObject> makeAssetCacheImportTest();
std::unique_ptr<QObject> makeAssetCacheLookupTest();
std::unique_ptr<QObject> makePrestartRulesTest();

namespace prestart_cache_testing {

/// A snapshot from JSON text written as the platform writes it.
inline SyncSnapshot snapshotFrom(const char* json)
{
    return SyncSnapshot::fromJson(decodeJson(QByteArrayView(json)));
}

/// A cache over a file in a folder of its own.
struct CacheFixture
{
    QTemporaryDir folder;
    std::unique_ptr<CacheDatabase> database = CacheDatabase::open(folder.path());
    AssetCache cache{*database};

    /// Kept apart from the database, which a test may close to look inside.
    QString file = database->path();
    QString path() const { return file; }

    bool import(const SyncSnapshot& snapshot, const QDateTime& syncedAt = QDateTime::currentDateTimeUtc())
    {
        return testing::finish(cache.applySnapshot(snapshot, QStringLiteral("\"e1\""), [] { return true; }, syncedAt));
    }
    bool import(const char* json) { return import(snapshotFrom(json)); }

    /// One number read straight from the file, through the cache's own connection.
    qint64 count(const char* table)
    {
        const std::string sql = std::string("SELECT COUNT(*) FROM \"") + table + "\"";
        return testing::finish(database->run<qint64>([sql](CacheConnection& db) {
            CacheStatement row = db.statement(sql.c_str());
            row.next();
            return row.integer(0);
        }));
    }
};

} // namespace prestart_cache_testing

} // namespace vantorel
