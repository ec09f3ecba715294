/*
 * Checks that the cache database creates its file, upgrades files left by versions 1 to 7,
 * replaces files it can't upgrade, and stores texts, times and flags in a fixed form. Most file
 * tests follow one path: a raw Qt connection writes an old or altered file, the cache opens it and
 * runs its first statement, and a raw connection then reads back what is on disk. The two kinds of
 * connection are mostly kept apart by scopes or by resetting the database, so that hand-made
 * changes are in place before the cache opens the file. Old files are built from SQL text spelled
 * out here, not from the current table descriptions, so a change to those descriptions can't alter
 * the starting point of an upgrade.
 */
#include "prestart_cache_tests.h"

#include "core/uuid.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTimeZone>

namespace vantorel {

using prestart_cache_testing::CacheFixture;
using testing::finish;

namespace cache_database_testing {

/// A plain Qt connection to a cache file, for making old files and looking inside.
class RawFile
{
public:
    // Each object gets a connection name of its own, because adding a Qt connection under a name
    // already in use replaces the earlier one. Only the name is kept as a member: Qt requires that
    // no QSqlDatabase copy or query is still alive when the connection is removed.
    explicit RawFile(const QString& path)
        : m_name(QStringLiteral("raw-") + uuidV4())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~RawFile()
    {
        // The handle is a temporary that is gone at the end of this statement, which leaves
        // nothing holding the connection when the next line removes it.
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    bool run(const QString& sql)
    {
        // The query lives only for this call, so it has released the file and the connection by
        // the time the caller goes on.
        QSqlQuery query(QSqlDatabase::database(m_name));
        return query.exec(sql);
    }
    // Gives the first column of the first row. A failed statement and an empty result both give an
    // invalid QVariant, which toInt() turns into 0, so a comparison with a number other than 0
    // also proves that the query worked.
    QVariant value(const QString& sql)
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        if (!query.exec(sql) || !query.next())
            return {};
        return query.value(0);
    }
    QStringList tables()
    {
        QStringList names = QSqlDatabase::database(m_name).tables();
        // Sorted in the same way as allTables(), so the two lists can be compared whatever order
        // the tables were made in.
        names.sort();
        return names;
    }
    // Lists the columns in the order the table declares them. SQLite gives no rows for a table
    // that doesn't exist, so the list is then empty.
    QStringList columns(const QString& table)
    {
        QStringList names;
        QSqlQuery query(QSqlDatabase::database(m_name));
        query.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
        // Column 1 of table_info is the name; column 0 is the position.
        while (query.next())
            names.append(query.value(1).toString());
        return names;
    }

private:
    QString m_name;
};

// Builds the expected list from the current table descriptions, so a table added there is also
// expected in every file the tests compare with it.
QStringList allTables()
{
    QStringList names;
    for (const CacheTable& table : CacheDatabase::entities())
        names.append(QString::fromLatin1(table.name));
    names.sort();
    return names;
}

/// A file as version 1 wrote it, with one asset and one sync record.
void writeVersionOne(RawFile& file)
{
    // Run from top to bottom, so each table exists before its INSERT. The stored values are chosen
    // to be told apart from defaults: 5 warning days where the column's default is 3, and an etag
    // that is not NULL, so a later check can see whether it was kept or cleared.
    const char* statements[] = {
        R"(CREATE TABLE "cached_assets" ("id" INTEGER NOT NULL, "reference" TEXT NOT NULL, "name" TEXT NOT NULL,
           "site" TEXT NULL, "customer" TEXT NULL, "client" TEXT NULL,
           "include_linked_qualifications" INTEGER NOT NULL DEFAULT 0 CHECK ("include_linked_qualifications" IN (0, 1)),
           "hour_meter" REAL NULL, "meters" INTEGER NULL, PRIMARY KEY ("id")))",
        R"(CREATE TABLE "cached_serials" ("serial" TEXT NOT NULL, "asset_id" INTEGER NOT NULL, PRIMARY KEY ("serial")))",
        R"(CREATE TABLE "cached_tracker_serials" ("serial" TEXT NOT NULL, "asset_id" INTEGER NOT NULL,
           PRIMARY KEY ("serial", "asset_id")))",
        R"(CREATE TABLE "cached_asset_guides" ("asset_id" INTEGER NOT NULL, "guide_id" INTEGER NOT NULL,
           PRIMARY KEY ("asset_id", "guide_id")))",
        R"(CREATE TABLE "cached_asset_qualifications" ("asset_id" INTEGER NOT NULL, "qualification_id" INTEGER NOT NULL,
           PRIMARY KEY ("asset_id", "qualification_id")))",
        R"(CREATE TABLE "cached_guides" ("id" INTEGER NOT NULL, "name" TEXT NULL,
           "signature_required" INTEGER NOT NULL DEFAULT 0, "nominate_observer" INTEGER NOT NULL DEFAULT 0,
           "randomise_questions" INTEGER NOT NULL DEFAULT 0, "allow_hours_update" INTEGER NOT NULL DEFAULT 0,
           "require_hours_update" INTEGER NOT NULL DEFAULT 0, "require_kilometers_update" INTEGER NOT NULL DEFAULT 0,
           "meter_type_to_update_kms" TEXT NOT NULL DEFAULT 'none', "is_on_hire_checklist" INTEGER NOT NULL DEFAULT 0,
           PRIMARY KEY ("id")))",
        R"(CREATE TABLE "cached_questions" ("id" INTEGER NOT NULL, "guide_id" INTEGER NOT NULL,
           "order" INTEGER NOT NULL DEFAULT 0, "title" TEXT NOT NULL, "context" TEXT NULL, "image_url" TEXT NULL,
           "required_to_be_yes" INTEGER NOT NULL DEFAULT 0, "no_still_operates" INTEGER NOT NULL DEFAULT 0,
           "image_required_for_yes_response" INTEGER NOT NULL DEFAULT 0,
           "generate_work_order_on_failure" INTEGER NOT NULL DEFAULT 0, "updated_at" TEXT NULL, PRIMARY KEY ("id")))",
        R"(CREATE TABLE "cached_documents" ("id" INTEGER NOT NULL, "guide_id" INTEGER NOT NULL, "title" TEXT NULL,
           "context" TEXT NULL, "url" TEXT NOT NULL, "required_to_be_yes" INTEGER NOT NULL DEFAULT 0,
           PRIMARY KEY ("id")))",
        R"(CREATE TABLE "cached_qualifications" ("id" INTEGER NOT NULL, "name" TEXT NULL, PRIMARY KEY ("id")))",
        R"(CREATE TABLE "cached_sub_qualifications" ("qualification_id" INTEGER NOT NULL,
           "sub_qualification_id" INTEGER NOT NULL, PRIMARY KEY ("qualification_id", "sub_qualification_id")))",
        R"(CREATE TABLE "cached_held_qualifications" ("website_user_id" INTEGER NOT NULL,
           "qualification_id" INTEGER NOT NULL, "expiry" TEXT NULL, PRIMARY KEY ("website_user_id", "qualification_id")))",
        R"(CREATE TABLE "cached_observers" ("id" INTEGER NOT NULL, "name" TEXT NOT NULL, PRIMARY KEY ("id")))",
        R"(CREATE TABLE "sync_meta" ("id" INTEGER NOT NULL DEFAULT 0, "server_time" TEXT NULL, "etag" TEXT NULL,
           "last_sync_at" TEXT NULL, "stale_sync_warning_days" INTEGER NOT NULL DEFAULT 3, PRIMARY KEY ("id")))",
        R"(CREATE TABLE "cached_operators" ("id" INTEGER NOT NULL, "pin_hash" TEXT NULL, PRIMARY KEY ("id")))",
        R"(INSERT INTO "cached_assets" ("id", "reference", "name") VALUES (3, 'T3', 'Truck'))",
        R"(INSERT INTO "sync_meta" ("id", "server_time", "etag", "last_sync_at", "stale_sync_warning_days")
           VALUES (0, '2024-05-01T10:00:00Z', '"old"', '2024-05-01T10:00:00.000Z', 5))",
        R"(PRAGMA user_version = 1)",
    };
    // A failing statement ends this helper and marks the test as failed, with the SQL as the
    // message, but control still returns to the calling test.
    for (const char* sql : statements)
        QVERIFY2(file.run(QString::fromUtf8(sql)), sql);
}

/// What each later version added, as those versions' own upgrades wrote it.
void upgradeOldFileTo(RawFile& file, int version)
{
    // One statement together with the version that introduced it. A version with several
    // statements has several entries.
    struct Step
    {
        int version;
        const char* sql;
    };
    // The order counts: a column has to be added before the UPDATE that fills it, and the entries
    // go up by version. The UPDATEs put recognisable values in the new columns (42, 9, '2'), so
    // that the upgrade test can tell a kept value from a default.
    const Step steps[] = {
        {2, R"(ALTER TABLE "cached_assets" ADD COLUMN "offline_eligible" INTEGER NOT NULL DEFAULT 1)"},
        {2, R"(UPDATE "cached_assets" SET "offline_eligible" = 0)"}, // a value the upgrade must keep
        {3, R"(ALTER TABLE "sync_meta" ADD COLUMN "website_user_id" INTEGER NULL)"},
        {3, R"(UPDATE "sync_meta" SET "website_user_id" = 42)"},
        {4, R"(ALTER TABLE "cached_assets" ADD COLUMN "site_id" INTEGER NULL)"},
        {4, R"(ALTER TABLE "cached_assets" ADD COLUMN "customer_id" INTEGER NULL)"},
        {4, R"(ALTER TABLE "cached_assets" ADD COLUMN "client_id" INTEGER NULL)"},
        {4, R"(ALTER TABLE "cached_sub_qualifications" ADD COLUMN "direct" INTEGER NULL)"},
        {4, R"(CREATE TABLE "cached_inductions" ("id" INTEGER NOT NULL, "name" TEXT NULL, PRIMARY KEY ("id")))"},
        {4, R"(CREATE TABLE "cached_induction_requirements" ("website_user_id" INTEGER NOT NULL,
               "induction_id" INTEGER NOT NULL, "level" TEXT NOT NULL, "place_id" INTEGER NOT NULL, "next_due" TEXT NULL,
               PRIMARY KEY ("website_user_id", "induction_id", "level", "place_id")))"},
        {5, R"(DROP TABLE "cached_operators")"},
        {6, R"(ALTER TABLE "sync_meta" ADD COLUMN "kiosk_asset_named" INTEGER NOT NULL DEFAULT 0)"},
        {6, R"(ALTER TABLE "sync_meta" ADD COLUMN "kiosk_asset_id" INTEGER NULL)"},
        {6, R"(UPDATE "sync_meta" SET "kiosk_asset_named" = 1, "kiosk_asset_id" = 9)"},
        {7, R"(ALTER TABLE "cached_assets" ADD COLUMN "pre_start_status" TEXT NULL)"},
        {7, R"(UPDATE "cached_assets" SET "pre_start_status" = '2')"},
        {7, R"(UPDATE "sync_meta" SET "etag" = '"seven"')"},
    };
    for (const Step& step : steps) {
        // Takes every step up to and including the wanted version. For version 3 that is the first
        // four entries, both of 2 and both of 3; for version 1 it is none.
        if (step.version <= version)
            QVERIFY2(file.run(QString::fromUtf8(step.sql)), step.sql);
    }
    QVERIFY(file.run(QStringLiteral("PRAGMA user_version = %1").arg(version)));
}

} // namespace cache_database_testing

using namespace cache_database_testing;

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table of
// rows for the slot named before that ending, which then runs once per row. The class has no
// members, so the tests pass nothing to each other and can run in any order. Since it is declared
// in a source file, its moc output has to be included at the end of that same file.
class TestCacheDatabase : public QObject
{
    Q_OBJECT

private slots:
    // The fifteen are the fourteen tables of version 1, plus the two induction tables of version
    // 4, less cached_operators, which version 5 dropped.
    void aNewFileHoldsTheFifteenTablesAtVersionEight()
    {
        CacheFixture f;
        QVERIFY(!QFile::exists(f.path())); // nothing touches the file before the first statement
        // This first statement makes the file and its tables. No sync has been stored yet, so
        // there is no record to return.
        QVERIFY(!finish(f.cache.meta()));
        RawFile file(f.path());
        QCOMPARE(file.value(QStringLiteral("PRAGMA user_version")).toInt(), 8);
        QCOMPARE(file.tables(), allTables());
        QCOMPARE(f.count("cached_assets"), 0);
        QCOMPARE(f.count("sync_meta"), 0);
    }

    // Compares the generated SQL letter by letter, so a change in quoting, spacing or the order of
    // clauses fails here. A nullable flag can carry the CHECK because SQLite rejects a row only
    // when a CHECK is false, and NULL IN (0, 1) is NULL.
    void theCreationStatementIsTheFilesSchema()
    {
        QCOMPARE(CacheDatabase::table("cached_sub_qualifications").createStatement(),
                 QStringLiteral("CREATE TABLE IF NOT EXISTS \"cached_sub_qualifications\" (\"qualification_id\" INTEGER "
                                "NOT NULL, \"sub_qualification_id\" INTEGER NOT NULL, \"direct\" INTEGER NULL CHECK "
                                "(\"direct\" IN (0, 1)), PRIMARY KEY (\"qualification_id\", \"sub_qualification_id\"));"));
        QCOMPARE(CacheDatabase::table("cached_guides").column("meter_type_to_update_kms")->definition(),
                 QStringLiteral("\"meter_type_to_update_kms\" TEXT NOT NULL DEFAULT 'none'"));
    }

    // One row for each version before 8, so each possible starting point is upgraded on its own.
    void upgradesFromEveryOlderVersion_data()
    {
        QTest::addColumn<int>("version");
        for (int version = 1; version <= 7; ++version)
            QTest::newRow(qPrintable(QStringLiteral("version %1").arg(version))) << version;
    }

    // Writes a file of the given version, lets the cache upgrade it, and then checks it twice:
    // through the cache for the values, and through a raw connection for the version, tables and
    // columns.
    void upgradesFromEveryOlderVersion()
    {
        QFETCH(int, version);
        // Declared before the connections, so it is destroyed after them and the folder is removed
        // only once they are closed.
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath(QString::fromLatin1(CacheDatabase::fileName));
        {
            // The scope closes the raw connection before the cache opens the same file.
            RawFile file(path);
            writeVersionOne(file);
            upgradeOldFileTo(file, version);
        }
        {
            auto database = CacheDatabase::forFile(path);
            AssetCache cache(*database);
            // The first statement on this file, so the upgrade has to be done before it can
            // answer.
            const std::optional<CachedAsset> asset = finish(cache.assetById(3));
            QVERIFY(asset);
            QCOMPARE(asset->reference, QStringLiteral("T3"));
            QCOMPARE(asset->offlineEligible, version < 2); // added with its default, else kept
            QVERIFY(!asset->siteId && !asset->customerId && !asset->clientId && !asset->imageUrl);
            // An absent status becomes an empty text here, so below version 7 the check accepts
            // either.
            QCOMPARE(asset->preStartStatus.value_or(QString()), version >= 7 ? QStringLiteral("2") : QString());
            const std::optional<SyncMetaRow> meta = finish(cache.meta());
            QVERIFY(meta);
            QCOMPARE(meta->serverTime.value_or(QString()), QStringLiteral("2024-05-01T10:00:00Z"));
            QCOMPARE(meta->staleSyncWarningDays, 5);
            QVERIFY(!meta->etag); // every path to 8 clears it, so the next sync is a full one
            // Before version 3 the file had no such column, so the upgraded record holds no user
            // and the fallback 0 is compared; from version 3 on, the 42 written earlier must still
            // be there.
            QCOMPARE(meta->websiteUserId.value_or(0), version >= 3 ? 42 : 0);
            QCOMPARE(meta->kioskAssetNamed, version >= 6);
            QCOMPARE(meta->kioskAssetId.value_or(0), version >= 6 ? 9 : 0);
            // The old files hold no inductions, so the list is empty; the call shows that the
            // query works on the upgraded tables.
            QCOMPARE(finish(cache.inductionsDueFor(3, 42)), QList<InductionDue>());
        }
        RawFile file(path);
        QCOMPARE(file.value(QStringLiteral("PRAGMA user_version")).toInt(), 8);
        QCOMPARE(file.tables(), allTables()); // cached_operators is gone, the induction tables are there
        for (const CacheTable& table : CacheDatabase::entities()) {
            QStringList expected;
            for (const CacheColumn& column : table.columns)
                expected.append(QString::fromLatin1(column.name));
            QStringList actual = file.columns(QString::fromLatin1(table.name));
            // ALTER TABLE puts a new column at the end, so an upgraded table may order its columns
            // differently from a newly created one. Sorting leaves only the set of names to
            // compare; types and constraints are not part of this check.
            expected.sort();
            actual.sort();
            QCOMPARE(actual, expected);
        }
    }

    // Opens a file already at version 8 for the second time and looks for the trace an upgrade
    // would leave.
    void aSecondStartRunsNoStep()
    {
        CacheFixture f;
        const char* snapshot1 = R"({"server_time": "t", "assets": [{"id": 1}]})";
        QVERIFY(f.import(snapshot1));
        // Gives up the cache's connection before the file is changed from outside.
        f.database.reset();
        {
            RawFile file(f.path());
            // A value an upgrade step would overwrite.
            QVERIFY(file.run(QStringLiteral("UPDATE \"sync_meta\" SET \"etag\" = 'kept'")));
        }
        auto again = CacheDatabase::forFile(f.path());
        AssetCache cache(*again);
        // Each upgrade to 8 clears the etag, so finding the hand-written value again shows that no
        // step ran.
        QCOMPARE(finish(cache.meta())->etag.value_or(QString()), QStringLiteral("kept"));
        QCOMPARE(finish(cache.searchAssets(QString())).size(), 1);
    }

    // 0 is what SQLite reports for a file whose user_version was never set; 9 is above the 8 this
    // code writes.
    void filesThatCannotBeUpgradedAreMadeAgain_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("the stand-in's file, without a version") << 0;
        QTest::newRow("a newer release's file") << 9;
    }

    // Neither file has an upgrade path, so both must end up as an empty version 8 file that
    // accepts a sync. Old content is dropped, not carried over.
    void filesThatCannotBeUpgradedAreMadeAgain()
    {
        QFETCH(int, version);
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath(QString::fromLatin1(CacheDatabase::fileName));
        {
            RawFile file(path);
            if (version == 0) {
                // The stand-in's tables: its sync_meta has other columns and a row id that is never 0.
                QVERIFY(file.run(QStringLiteral("CREATE TABLE sync_meta (id INTEGER PRIMARY KEY CHECK (id = 1), "
                                                "last_sync_at INTEGER, website_user_id INTEGER, names_kiosk_asset "
                                                "INTEGER NOT NULL DEFAULT 0, kiosk_asset_id INTEGER)")));
                // Gives the old table a row, so that the missing record later on shows the table
                // was replaced and not merely reused.
                QVERIFY(file.run(QStringLiteral("INSERT INTO sync_meta (id, last_sync_at) VALUES (1, 5)")));
                QVERIFY(file.run(QStringLiteral("CREATE TABLE assets (id INTEGER PRIMARY KEY, reference TEXT NOT "
                                                "NULL, name TEXT NOT NULL)")));
                QVERIFY(file.run(QStringLiteral("CREATE TABLE asset_guides (asset_id INTEGER NOT NULL, guide_id "
                                                "INTEGER NOT NULL, PRIMARY KEY (asset_id, guide_id))")));
            } else {
                // Starts from a real version 7 file, so that only the additions and the version
                // number set it apart from one that could be upgraded.
                writeVersionOne(file);
                upgradeOldFileTo(file, 7);
                // What a later release might add: a column this one does not know, and a table.
                QVERIFY(file.run(QStringLiteral("ALTER TABLE \"cached_assets\" ADD COLUMN \"colour\" TEXT NOT NULL "
                                                "DEFAULT 'red'")));
                // An unknown table has to go as well: the later comparison with allTables() fails
                // if it is left behind.
                QVERIFY(file.run(QStringLiteral("CREATE TABLE \"cached_photos\" (\"id\" INTEGER)")));
                QVERIFY(file.run(QStringLiteral("PRAGMA user_version = 9")));
            }
        }
        {
            auto database = CacheDatabase::forFile(path);
            AssetCache cache(*database);
            QVERIFY(!finish(cache.meta())); // starts over: the next sync fills it
            QVERIFY(finish(cache.searchAssets(QString())).isEmpty());
            // Storing a snapshot shows that the new tables can be written to, not just that they
            // are there and empty.
            SyncSnapshot snapshot = prestart_cache_testing::snapshotFrom(R"({"server_time": "t", "assets": [{"id": 4}]})");
            QVERIFY(finish(cache.applySnapshot(snapshot, std::nullopt, [] { return true; }, QDateTime::currentDateTimeUtc())));
            QVERIFY(finish(cache.meta()));
        }
        RawFile file(path);
        QCOMPARE(file.value(QStringLiteral("PRAGMA user_version")).toInt(), 8);
        QCOMPARE(file.tables(), allTables());
        QVERIFY(!file.columns(QStringLiteral("cached_assets")).contains(QStringLiteral("colour")));
        QCOMPARE(file.columns(QStringLiteral("sync_meta")).first(), QStringLiteral("id"));
        // One record, the one just stored. Had the earlier row survived, there would be two.
        QCOMPARE(file.value(QStringLiteral("SELECT COUNT(*) FROM \"sync_meta\"")).toInt(), 1);
    }

    // Makes the step from 7 to 8 fail and checks that the error reaches the callers and that the
    // file keeps its old version number.
    void aBrokenUpgradeFailsEveryStatement()
    {
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath(QString::fromLatin1(CacheDatabase::fileName));
        {
            RawFile file(path);
            writeVersionOne(file);
            upgradeOldFileTo(file, 7);
            // A column the last step adds is already there: the step fails.
            QVERIFY(file.run(QStringLiteral("ALTER TABLE \"cached_assets\" ADD COLUMN \"image_url\" TEXT NULL")));
        }
        auto database = CacheDatabase::forFile(path);
        AssetCache cache(*database);
        // Two different calls are tried, since the failure must not be reported once and then
        // forgotten, with later calls running on a half-upgraded file.
        QVERIFY_THROWS_EXCEPTION(OfflineStorageException, finish(cache.meta()));
        QVERIFY_THROWS_EXCEPTION(OfflineStorageException, finish(cache.searchAssets(QString())));
        // Closes the database before the raw connection reads the file. The cache object was made
        // from it and is not used after this.
        database.reset();
        RawFile file(path);
        QCOMPARE(file.value(QStringLiteral("PRAGMA user_version")).toInt(), 7); // not marked 8 after a failure
        // The value is valid only if the query ran and found a row, so the sync record is still in
        // the file.
        QVERIFY(file.value(QStringLiteral("SELECT \"etag\" FROM \"sync_meta\"")).isValid());
    }

    void timesReadBackAsTheSameInstant_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<bool>("local");
        // All rows name this one instant: 20:00 at +10:00 and 06:30 at -03:30 are both 10:00 UTC.
        const QDateTime utc(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
        QTest::newRow("UTC") << QStringLiteral("2024-05-01T10:00:00.000Z") << utc << false;
        QTest::newRow("no zone reads as UTC") << QStringLiteral("2024-05-01T10:00:00.000") << utc << false;
        QTest::newRow("an offset of ten hours") << QStringLiteral("2024-05-01T20:00:00.000 +10:00") << utc << true;
        QTest::newRow("a negative offset") << QStringLiteral("2024-05-01T06:30:00.000 -03:30") << utc << true;
    }

    void timesReadBackAsTheSameInstant()
    {
        QFETCH(QString, stored);
        QFETCH(QDateTime, instant);
        QFETCH(bool, local);
        const std::optional<QDateTime> read = cacheTimeFromText(stored);
        QVERIFY(read);
        QCOMPARE(read->toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
        // A text with an offset comes back as machine-local time and does not keep the offset it
        // was written with, which is why the instant is compared and not the clock time.
        QCOMPARE(read->timeSpec(), local ? Qt::LocalTime : Qt::UTC);
        // Written again, each reads back as the same instant.
        QCOMPARE(cacheTimeFromText(cacheTimeText(*read))->toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
    }

    // The rows sit at the edges of UTF-8 encoding, one to four bytes a character, and on both
    // sides of 1024 bytes.
    void textsAreStoredAsTheirUtf8_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("utf8");
        const QByteArray euro("\xe2\x82\xac");
        // A null QString must be stored as empty text, not as NULL; the test's typeof check tells
        // them apart.
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("ASCII") << QStringLiteral("R-100 Excavator") << QByteArray("R-100 Excavator");
        // The literal is split before the e because a hex escape takes in every hex digit that
        // follows, and e is one.
        QTest::newRow("two-byte letters") << QStringLiteral("Gr\u00fc\u00dfe") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e");
        // U+0800 and U+FFFF are the lowest and highest code points that take three bytes.
        QTest::newRow("three-byte letters") << QStringLiteral("\u20ac\uFF21\u0800\uFFFF")
                                            << QByteArray("\xe2\x82\xac\xef\xbc\xa1\xe0\xa0\x80\xef\xbf\xbf");
        // QString holds this character as two surrogates, which must be joined into a single
        // four-byte sequence.
        QTest::newRow("past U+FFFF") << QStringLiteral("a\U0001F600") << QByteArray("a\xf0\x9f\x98\x80");
        // Half a surrogate pair has no UTF-8 form; the expected result is one question mark, with
        // the text after it intact.
        QTest::newRow("a lone surrogate") << QString(QChar(0xD800)) + QLatin1Char('x') << QByteArray("?x");
        // 341 times 3 bytes is 1023, one below 1024. The next row has 342 times 3 plus 2, which is
        // 1028.
        QTest::newRow("three-byte letters up to a kilobyte") << QString(341, QChar(0x20AC)) << euro.repeated(341);
        QTest::newRow("past a kilobyte") << QString(342, QChar(0x20AC)) + QChar(0xE9)
                                         << euro.repeated(342) + QByteArray("\xc3\xa9");
        QTest::newRow("a long ASCII text") << QString(5000, QLatin1Char('a')) << QByteArray(5000, 'a');
    }

    void textsAreStoredAsTheirUtf8()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, utf8);
        CacheFixture f;
        // The bytes as SQLite holds them, bound as a statement's parameter.
        const QByteArray stored = finish(f.database->run<QByteArray>([text](CacheConnection& db) {
            // Both columns use the same parameter, so one bind serves them. hex() gives an empty
            // text for NULL as well as for an empty string, so typeof() is needed to tell the two
            // apart.
            CacheStatement row = db.statement("SELECT hex(?1), typeof(?1)");
            row.bind(1, text);
            // Parameters count from 1 and result columns from 0. The bytes returned on failure
            // match none of the expected ones, so the comparison below fails with a readable
            // value.
            if (!row.next() || row.text(1) != u"text")
                return QByteArray("not text");
            return QByteArray::fromHex(row.text(0).toLatin1());
        }));
        QCOMPARE(stored, utf8);
    }

    void aLocalTimeIsWrittenWithItsOffset()
    {
        // 36000 seconds are ten hours, so 20:00 here is 10:00 in UTC.
        QDateTime local(QDate(2024, 5, 1), QTime(20, 0), QTimeZone(36000));
        QCOMPARE(cacheTimeText(local), QStringLiteral("2024-05-01T20:00:00.000 +10:00"));
        QCOMPARE(cacheTimeText(local.toUTC()), QStringLiteral("2024-05-01T10:00:00.000Z"));
    }

    // Covers padding and width: a year of three digits is filled up to four, and a year of five is
    // written in full. The offset of -12600 seconds is three and a half hours behind UTC, hence
    // -03:30.
    void timesAreWrittenInTheirFixedForm_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("milliseconds padded") << QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::UTC)
                                             << QStringLiteral("2024-01-02T03:04:05.006Z");
        QTest::newRow("the last moment of a year") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)
                                                   << QStringLiteral("1999-12-31T23:59:59.999Z");
        QTest::newRow("a year of three digits") << QDateTime(QDate(800, 7, 9), QTime(10, 20, 30, 40), Qt::UTC)
                                                << QStringLiteral("0800-07-09T10:20:30.040Z");
        QTest::newRow("a year of five digits") << QDateTime(QDate(12345, 6, 7), QTime(8, 9, 10), Qt::UTC)
                                               << QStringLiteral("12345-06-07T08:09:10.000Z");
        QTest::newRow("an offset behind UTC") << QDateTime(QDate(2024, 5, 1), QTime(6, 30), QTimeZone(-12600))
                                              << QStringLiteral("2024-05-01T06:30:00.000 -03:30");
    }

    // Checks the form twice, from the conversion itself and as bound to a statement, since a time
    // bound in another form would not match texts made by cacheTimeText().
    void timesAreWrittenInTheirFixedForm()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(cacheTimeText(time), text);
        // Bound to a statement, the same text.
        CacheFixture f;
        const QString bound = finish(f.database->run<QString>([time](CacheConnection& db) {
            CacheStatement row = db.statement("SELECT ?1");
            row.bind(1, time);
            // An empty text stands for a missing row; no expected text is empty, so that case
            // fails the comparison.
            return row.next() ? row.text(0) : QString();
        }));
        QCOMPARE(bound, text);
    }

    // Each row gives the values of a write, whether it is an insert or an update, and the columns
    // expected to be refused.
    void theIntegrityCheck_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariantMap>("columns");
        QTest::addColumn<bool>("insert");
        QTest::addColumn<QStringList>("failing");
        QTest::newRow("a serial without its serial")
            << QStringLiteral("cached_serials") << QVariantMap{{QStringLiteral("asset_id"), 3}} << true
            << QStringList{QStringLiteral("serial")};
        // SQLite assigns the value of a lone INTEGER primary key when it is left out, so its
        // absence is no failure although the column is NOT NULL.
        QTest::newRow("an asset without its id may be inserted")
            << QStringLiteral("cached_assets")
            << QVariantMap{{QStringLiteral("reference"), QStringLiteral("T3")}, {QStringLiteral("name"), QStringLiteral("T")}}
            << true << QStringList{};
        // Here the column is present with a null value, which is a different case from a column
        // left out.
        QTest::newRow("a NULL name")
            << QStringLiteral("cached_observers")
            << QVariantMap{{QStringLiteral("id"), 1}, {QStringLiteral("name"), QVariant()}} << true
            << QStringList{QStringLiteral("name")};
        // An update may leave out required columns, since they keep the values they have.
        QTest::newRow("an update of the last sync alone")
            << QStringLiteral("sync_meta") << QVariantMap{{QStringLiteral("last_sync_at"), QStringLiteral("x")}}
            << false << QStringList{};
        QTest::newRow("a sync record needs nothing") << QStringLiteral("sync_meta") << QVariantMap{} << true
                                                     << QStringList{};
    }

    void theIntegrityCheck()
    {
        QFETCH(QString, table);
        QFETCH(QVariantMap, columns);
        QFETCH(bool, insert);
        QFETCH(QStringList, failing);
        // The bytes behind constData() last only until the end of this statement, so the lookup
        // and the check are made in one expression.
        const QStringList failures = CacheDatabase::table(table.toLatin1().constData()).integrityFailures(columns, insert);
        // Ends the test on a mismatch, so the loop below can use the same index for both lists.
        // Failures are expected in the listed order, each starting with the column name and a
        // colon.
        QCOMPARE(failures.size(), failing.size());
        for (qsizetype i = 0; i < failing.size(); ++i)
            QVERIFY2(failures[i].startsWith(failing[i] + QLatin1Char(':')), qPrintable(failures[i]));
    }

    // Checks how stored values are read back: a flag that is neither 0 nor 1, and a
    // sub-qualification with nothing known about whether it is direct.
    void storedFlagsAndNulls()
    {
        CacheFixture f;
        const char* snapshot2 = R"({"server_time": "t", "assets": [{"id": 1}],
                             "qualifications": {"available": [{"id": 5, "sub_qualification_ids": [6]}]}})";
        QVERIFY(f.import(snapshot2));
        f.database.reset();
        {
            RawFile file(f.path());
            // Written by hand past the check: any value but 0 reads as true.
            QVERIFY(file.run(QStringLiteral("PRAGMA ignore_check_constraints = 1")));
            QVERIFY(file.run(QStringLiteral("UPDATE \"cached_assets\" SET \"include_linked_qualifications\" = 2")));
        }
        auto again = CacheDatabase::forFile(f.path());
        AssetCache cache(*again);
        QVERIFY(finish(cache.assetById(1))->includeLinkedQualifications);
        const QualificationContext context = finish(cache.qualificationContext(1, std::nullopt));
        // Qualification 5 still lists its sub-qualification 6; only the information about direct
        // ones is missing.
        QCOMPARE(context.subQualifications.value(5), QList<qint64>{6});
        QVERIFY(!context.directSubQualifications.contains(5)); // NULL reads as absent
    }

    // Compares, prints and encodes a row with nearly every field at its default, which pins down
    // how unset values look in each form.
    void rowsCompareOverEveryField()
    {
        CachedQuestion a;
        a.id = 1;
        CachedQuestion b = a;
        QCOMPARE(a, b);
        // Changes only the last, optional field, so equality has to look that far and tell a value
        // from none.
        b.updatedAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        QVERIFY(!(a == b));
        // An empty title prints as nothing after its colon, while an optional field without a
        // value prints as null.
        QCOMPARE(a.toString(),
                 QStringLiteral("CachedQuestion(id: 1, guideId: 0, order: 0, title: , context: null, imageUrl: null, "
                                "requiredToBeYes: false, noStillOperates: false, imageRequiredForYesResponse: false, "
                                "generateWorkOrderOnFailure: false, updatedAt: null)"));
        // Compared byte by byte, so the order of the keys counts too. The time is written as
        // milliseconds since 1970: 1704067200 seconds times 1000 for the start of 2024 in UTC.
        QCOMPARE(encodeJson(b.toJson()),
                 QByteArray(R"({"id":1,"guideId":0,"order":0,"title":"","context":null,"imageUrl":null,)"
                            R"("requiredToBeYes":false,"noStillOperates":false,"imageRequiredForYesResponse":false,)"
                            R"("generateWorkOrderOnFailure":false,"updatedAt":1704067200000})"));
    }
};

// Hands the test out as a plain QObject, so the caller needs no declaration of the class, and owns
// the object it receives.
std::unique_ptr<QObject> makeCacheDatabaseTest()
{
    return std::make_unique<TestCacheDatabase>();
}

} // namespace vantorel

#include "test_cache_database.moc"
