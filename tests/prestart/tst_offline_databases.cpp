/*
 * Opens the asset cache and the outbound queue databases in a temporary folder and checks that
 * both files end up readable and writable by their owner alone. One row starts from no files, the
 * other from existing files opened up to mode 0644, so opening must tighten old files as well as
 * create new ones correctly.
 */
#include "auth/test_support.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/queue/outbound_queue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace vantorel;
using namespace vantorel::testing;

namespace {

// Returns the permission bits without the file type, or -1 when stat fails, which matches no real
// mode and so fails the comparison.
int modeOf(const QString& path)
{
    struct stat status
    { };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

} // namespace

class TestOfflineDatabases : public QObject
{
    Q_OBJECT

private slots:
    void theDatabasesAreTheOwnersAlone_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("made now") << false;
        QTest::newRow("left open to others") << true;
    }

    void theDatabasesAreTheOwnersAlone()
    {
        QFETCH(bool, existing);
        QTemporaryDir documents;
        const QString cachePath = QDir(documents.path()).filePath(QString::fromLatin1(CacheDatabase::fileName));
        const QString queuePath = QDir(documents.path()).filePath(QString::fromLatin1(QueueDatabase::fileName));
        if (existing) {
            {
                // The inner scopes release the first handles before the modes are changed, so the
                // later open starts afresh on existing files.
                const auto made = CacheDatabase::open(documents.path());
                AssetCache madeCache(*made);
                finish(madeCache.meta());
            }
            {
                QueueDatabase::open(documents.path());
            }
            QVERIFY(::chmod(QFile::encodeName(cachePath).constData(), 0644) == 0);
            QVERIFY(::chmod(QFile::encodeName(queuePath).constData(), 0644) == 0);
        }
        const auto cache = CacheDatabase::open(documents.path());
        AssetCache assets(*cache);
        SnapshotAsset truck;
        truck.id = 3;
        truck.reference = QStringLiteral("T3");
        truck.name = QStringLiteral("Truck");
        // A row is written before the modes are checked, so they are measured on a cache in use.
        finish(assets.upsertAsset(truck, {}));
        const auto queue = QueueDatabase::open(documents.path());
        QCOMPARE(modeOf(cachePath), 0600);
        QCOMPARE(modeOf(queuePath), 0600);
        // The stored truck is found by an empty search, so tightening the mode left the cache
        // usable.
        QCOMPARE(finish(assets.searchAssets(QString())).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestOfflineDatabases)
#include "tst_offline_databases.moc"
