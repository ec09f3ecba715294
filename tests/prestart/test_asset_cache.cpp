/*
 * Checks the asset cache from both sides: what importing a snapshot stores, replaces or refuses,
 * and what the lookups then return. A test typically makes its own fixture, imports JSON or a
 * built snapshot through it, and compares the cache's answers or the raw table rows. The cache
 * answers with coroutine tasks, which finish turns into plain values, so the steps read in order.
 * Slots ending in _data supply the rows that Qt Test feeds to the slot of the same name. The two
 * functions at the end hand out the test objects, and the moc include must follow the classes
 * because they are declared in a source file.
 */
#include "prestart_cache_tests.h"

#include "support/core/fake_clock.h"

#include <QTest>

#include <atomic>
#include <set>

namespace vantorel {

using prestart_cache_testing::CacheFixture;
using prestart_cache_testing::snapshotFrom;
using testing::finish;

namespace asset_cache_testing {

// Keeps the order of the list, so a comparison against the result checks the sorting of a search
// as well as its matches.
QList<qint64> idsOf(const QList<CachedAsset>& assets)
{
    QList<qint64> ids;
    for (const CachedAsset& asset : assets)
        ids.append(asset.id);
    return ids;
}

/// A snapshot of `assets` assets, each with a serial and a guide of its own.
SyncSnapshot numberedSnapshot(int assets)
{
    SyncSnapshot snapshot;
    // The server time carries the size, t50 or t3000 for example, so snapshots of different sizes
    // also differ in their sync record.
    snapshot.serverTime = QStringLiteral("t%1").arg(assets);
    for (int i = 1; i <= assets; ++i) {
        SnapshotAsset asset;
        asset.id = i;
        // Padding to five digits makes text order equal id order: 7 becomes R00007 and 1500
        // becomes R01500. Tests that expect results in id order rely on this.
        asset.reference = QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0'));
        asset.serials = {QStringLiteral("S%1").arg(i)};
        asset.guideIds = {i};
        snapshot.assets.append(asset);
        SnapshotGuide guide;
        guide.id = i;
        for (int q = 0; q < 5; ++q) {
            SnapshotQuestion question;
            // Guide 1 gets questions 10 to 14 and guide 2 gets 20 to 24. The ids must not overlap,
            // since a question id used by two guides stays only with the later one.
            question.id = i * 10 + q;
            guide.questions.append(question);
        }
        snapshot.guides.append(guide);
    }
    return snapshot;
}

// Takes the task by value so that it lives in the coroutine's own frame while suspended. The flag
// is a reference and must outlive the coroutine; it turns true only once the task has completed,
// and the task's result is dropped.
QCoro::Task<> awaitThenMark(QCoro::Task<bool> task, bool& done)
{
    co_await std::move(task);
    done = true;
}

// The ids deliberately differ from reference order, which is 4, 2, 3, 1, 5. Assets 1 and 2 hold
// nearly the same text, one as a name with a blank and one as a serial without, and asset 5 has
// "truck" in both its name and its serial.
constexpr const char* lookupFleet = R"({"server_time": "t", "user": {"website_user_id": 7},
    "assets": [
        {"id": 1, "asset_reference": "R-300", "asset_name": "Digger ab 12", "serials": ["x9"]},
        {"id": 2, "asset_reference": "R-100", "asset_name": "Truck", "serials": ["AB12"], "tracker_serials": ["T 55"]},
        {"id": 3, "asset_reference": "R-200", "asset_name": "Crane", "serials": ["VQX123"]},
        {"id": 4, "asset_reference": "R-050", "asset_name": "Loader", "serials": ["456"]},
        {"id": 5, "asset_reference": "X%", "asset_name": "Box truck", "serials": ["TRUCK1"]}]})";

} // namespace asset_cache_testing

using namespace asset_cache_testing;

// Import side: replacing the whole cache, duplicate keys, rollback, the sync record, the repair of
// a single asset, and reading while an import runs.
class TestAssetCacheImport : public QObject
{
    Q_OBJECT

private slots:
    void anEmptySnapshotEmptiesTheTablesAndStillRecordsTheSync()
    {
        CacheFixture f;
        const char* snapshot1 = R"({"server_time": "a", "assets": [{"id": 1, "serials": ["x"], "guide_ids": [2]}],
                             "guides": [{"id": 2, "questions": [{"id": 3}]}], "observers": [{"id": 4}]})";
        QVERIFY(f.import(snapshot1));
        // This snapshot has none of the lists the first one filled. An absent list must empty its
        // tables just as an empty one would, not leave the old rows standing.
        const char* snapshot2 = R"({"server_time": "b", "stale_sync_warning_days": 5, "user": {"website_user_id": 42},
                             "handset": {"kiosk_asset_id": null}})";
        QVERIFY(f.import(snapshot2));
        // Walks the cache's own table list, so a table added there is covered without a change
        // here. The sync record is left out because it has to survive with the new values.
        for (const CacheTable& table : CacheDatabase::entities()) {
            if (qstrcmp(table.name, "sync_meta") != 0)
                QCOMPARE(f.count(table.name), 0);
        }
        const SyncMetaRow meta = *finish(f.cache.meta());
        QCOMPARE(meta.serverTime.value_or(QString()), QStringLiteral("b"));
        // The test passes no etag itself; this one comes from the fixture's import. The quotation
        // marks are part of the stored value.
        QCOMPARE(meta.etag.value_or(QString()), QStringLiteral("\"e1\""));
        QCOMPARE(meta.staleSyncWarningDays, 5);
        QCOMPARE(meta.websiteUserId.value_or(0), 42);
        // The snapshot names the kiosk asset but gives null. That must stay distinct from a
        // snapshot that doesn't mention it, hence a flag beside the empty id.
        QVERIFY(meta.kioskAssetNamed);
        QVERIFY(!meta.kioskAssetId);
        QCOMPARE(f.count("sync_meta"), 1);
    }

    void laterRowsWinTheirKeys()
    {
        CacheFixture f;
        // Once blanks and case are ignored, " ab 1 " and "AB1" are the same serial, and "trk 9"
        // and "TRK9" the same tracker serial. Question 5 appears in two guides.
        const char* snapshot3 = R"({"server_time": "t",
            "assets": [{"id": 1, "asset_reference": "A", "serials": [" ab 1 "], "tracker_serials": ["trk 9"]},
                       {"id": 2, "asset_reference": "B", "serials": ["AB1"], "tracker_serials": ["TRK9"]}],
            "guides": [{"id": 10, "questions": [{"id": 5, "question_title": "first"}]},
                       {"id": 11, "questions": [{"id": 5, "question_title": "second"}]}]})";
        QVERIFY(f.import(snapshot3));
        // Both assets claim the serial AB1, so the one listed later, asset 2, owns it and a single
        // row is left.
        QCOMPARE(finish(f.cache.assetBySerial(QStringLiteral("ab1")))->id, 2);
        QCOMPARE(f.count("cached_serials"), 1);
        QCOMPARE(f.count("cached_tracker_serials"), 2); // one tracker serial stands against both
        QCOMPARE(idsOf(finish(f.cache.searchAssets(QStringLiteral("trk9")))), (QList<qint64>{1, 2}));
        // Guide 10 itself is still there, which the dereference relies on; only its question has
        // moved to guide 11.
        QVERIFY(finish(f.cache.guide(10))->questions.isEmpty());
        const GuideBundle later = *finish(f.cache.guide(11));
        QCOMPARE(later.questions.size(), 1);
        QCOMPARE(later.questions[0].title, QStringLiteral("second"));
    }

    void oneHeldEntryPerOperatorAndTicket_data()
    {
        QTest::addColumn<QString>("expiries"); // in snapshot order; null for none
        QTest::addColumn<QString>("kept");     // empty: no expiry
        // The entry without expiry comes first here and last in the next case, so the outcome
        // can't depend on the order of the entries.
        QTest::newRow("no expiry wins over any date")
            << R"(null, "2025-01-01T00:00:00Z", "2024-06-01T00:00:00Z")" << QString();
        QTest::newRow("a later entry without expiry wins") << R"("2025-01-01T00:00:00Z", null)" << QString();
        QTest::newRow("none and none") << R"(null, null)" << QString();
        QTest::newRow("the later date") << R"("2024-06-01T00:00:00Z", "2025-01-01T00:00:00Z")"
                                        << QStringLiteral("2025-01-01");
        QTest::newRow("an earlier date does not replace")
            << R"("2025-01-01T00:00:00Z", "2024-06-01T00:00:00Z")" << QStringLiteral("2025-01-01");
    }

    void oneHeldEntryPerOperatorAndTicket()
    {
        QFETCH(QString, expiries);
        QFETCH(QString, kept);
        QStringList entries;
        // Each expiry becomes an entry for the same operator and ticket; the first case yields
        // three. Splitting at a comma and a blank works because no date contains that pair, and
        // the quotes or the bare null go into the JSON as they stand.
        for (const QString& expiry : expiries.split(QStringLiteral(", ")))
            entries.append(QStringLiteral(R"({"website_user_id": 7, "qualification_id": 3, "expiry": %1})").arg(expiry));
        const QByteArray json = QStringLiteral(R"({"server_time": "t", "qualifications": {"held": [%1]}})")
                                    .arg(entries.join(QStringLiteral(", ")))
                                    .toUtf8();
        CacheFixture f;
        QVERIFY(f.import(json.constData()));
        QCOMPARE(f.count("cached_held_qualifications"), 1);
        // The snapshot holds no asset 1, yet the operator's held tickets are returned: they depend
        // on the operator, not on the asset.
        const QualificationContext context = finish(f.cache.qualificationContext(1, 7));
        QVERIFY(context.held);
        QCOMPARE(context.held->size(), 1);
        const std::optional<QDateTime> expiry = context.held->first().expiry;
        // The day is taken in UTC so that the machine's time zone can't shift it. An absent expiry
        // gives an empty text, which matches the empty expected value.
        QCOMPARE(expiry ? expiry->toUTC().date().toString(Qt::ISODate) : QString(), kept);
    }

    void aTicketWithoutExpiryClearsTheGate()
    {
        CacheFixture f;
        // The same ticket held twice, once with a date long past: no expiry still counts.
        const char* snapshot4 = R"({"server_time": "t", "user": {"website_user_id": 7},
            "assets": [{"id": 1, "qualification_ids": [3]}],
            "qualifications": {"available": [{"id": 3, "name": "Forklift"}],
                               "held": [{"website_user_id": 7, "qualification_id": 3},
                                        {"website_user_id": 7, "qualification_id": 3, "expiry": "2001-01-01T00:00:00Z"}]}})";
        QVERIFY(f.import(snapshot4));
        // Without a named operator the check falls back to the synced account, 7 here; the next
        // line names the same operator outright and must agree.
        QVERIFY(!finish(f.cache.qualificationRefusalFor(1, std::nullopt)));
        QVERIFY(!finish(f.cache.qualificationRefusalFor(1, 7)));
        // Another operator without the ticket is refused by name.
        const std::optional<QualificationRefusal> other = finish(f.cache.qualificationRefusalFor(1, 8));
        // The alternative is checked first because std::get throws on the wrong one; a failed
        // QVERIFY leaves the test before that line is reached.
        QVERIFY(other && std::holds_alternative<QualificationsMissing>(*other));
        QCOMPARE(std::get<QualificationsMissing>(*other).missing, QStringList{QStringLiteral("Forklift")});
    }

    void subQualificationRows_data()
    {
        QTest::addColumn<QString>("qualification");
        QTest::addColumn<QString>("rows"); // sub:direct, direct "-" for NULL
        // Without a direct list nothing is known about which links are direct, so the flag stays
        // NULL rather than 0.
        QTest::newRow("no direct list") << R"({"id": 1, "sub_qualification_ids": [5, 6]})" << QStringLiteral("5:-,6:-");
        // 5 is only in the full list and gets 0, 6 is in both and gets 1, and 7 is only in the
        // direct list but still gets a row, with 1.
        QTest::newRow("a direct list")
            << R"({"id": 1, "sub_qualification_ids": [5, 6], "direct_sub_qualification_ids": [6, 7]})"
            << QStringLiteral("5:0,6:1,7:1");
        // An empty direct list is a statement that no link is direct, so 5 is stored with 0,
        // unlike the NULL of the first case.
        QTest::newRow("an empty direct list") << R"({"id": 1, "sub_qualification_ids": [5], "direct_sub_qualification_ids": []})"
                                              << QStringLiteral("5:0");
    }

    void subQualificationRows()
    {
        QFETCH(QString, qualification);
        QFETCH(QString, rows);
        CacheFixture f;
        const QByteArray json =
            (QStringLiteral(R"({"server_time": "t", "qualifications": {"available": [)") + qualification + "]}}")
                .toUtf8();
        QVERIFY(f.import(json.constData()));
        // Reads the table itself because the difference between NULL and 0 has to be seen as
        // stored. The ORDER BY makes the joined text predictable.
        const QStringList stored = finish(f.database->run<QStringList>([](CacheConnection& db) {
            QStringList texts;
            CacheStatement row = db.statement("SELECT \"sub_qualification_id\", \"direct\" FROM "
                                              "\"cached_sub_qualifications\" ORDER BY \"sub_qualification_id\"");
            while (row.next())
                texts.append(QString::number(row.integer(0)) + QLatin1Char(':')
                             + (row.isNull(1) ? QStringLiteral("-") : QString::number(row.integer(1))));
            return texts;
        }));
        QCOMPARE(stored.join(QLatin1Char(',')), rows);
    }

    void anInductionRequirementIsARowPerPlace()
    {
        CacheFixture f;
        // One requirement naming two assets and one site becomes three rows, each with its level
        // and the id of the place.
        const char* snapshot5 = R"({"server_time": "t", "inductions": {"required": [
            {"website_user_id": 7, "induction_id": 2, "asset_ids": [1, 2], "site_ids": [9]}]}})";
        QVERIFY(f.import(snapshot5));
        const QStringList stored = finish(f.database->run<QStringList>([](CacheConnection& db) {
            QStringList texts;
            CacheStatement row = db.statement(
                "SELECT \"level\", \"place_id\" FROM \"cached_induction_requirements\" ORDER BY \"level\", \"place_id\"");
            while (row.next())
                texts.append(row.text(0) + QString::number(row.integer(1)));
            return texts;
        }));
        QCOMPARE(stored, (QStringList{QStringLiteral("asset1"), QStringLiteral("asset2"), QStringLiteral("site9")}));
    }

    void aFailedImportKeepsThePreviousCache_data()
    {
        QTest::addColumn<QString>("json");
        // A repeated observer or qualification fails the import, unlike a repeated serial or
        // question, where the later row wins. Asset 9 is in the same snapshot, so a partial write
        // would show.
        QTest::newRow("an observer twice")
            << R"({"server_time": "new", "assets": [{"id": 9}], "observers": [{"id": 1}, {"id": 1}]})";
        QTest::newRow("a qualification twice")
            << R"({"server_time": "new", "assets": [{"id": 9}], "qualifications": {"available": [{"id": 1}, {"id": 1}]}})";
    }

    void aFailedImportKeepsThePreviousCache()
    {
        QFETCH(QString, json);
        CacheFixture f;
        const char* snapshot6 = R"({"server_time": "old", "assets": [{"id": 1}], "observers": [{"id": 1, "full_name": "Al"}]})";
        QVERIFY(f.import(snapshot6));
        // The failure has to reach the caller as the storage exception, not as a false result,
        // which means that the run was no longer current.
        QVERIFY_THROWS_EXCEPTION(OfflineStorageException, f.import(snapshotFrom(json.toUtf8().constData())));
        // Asset 1 still being there and 9 not shows that the whole import was undone, including
        // the removal of the old rows and anything written before the duplicate.
        QCOMPARE(idsOf(finish(f.cache.searchAssets(QString()))), QList<qint64>{1});
        QCOMPARE(finish(f.cache.observers()).size(), 1);
        QCOMPARE(finish(f.cache.meta())->serverTime.value_or(QString()), QStringLiteral("old"));
    }

    void aRunNoLongerCurrentWritesNothing()
    {
        CacheFixture f;
        const QDateTime first(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
        QVERIFY(f.import(snapshotFrom(R"({"server_time": "old", "assets": [{"id": 1}]})"), first));
        // Records that the import really asked whether it was still current. Without it, a false
        // result for some other reason would pass the test too.
        bool asked = false;
        const bool written = finish(f.cache.applySnapshot(snapshotFrom(R"({"server_time": "new"})"), std::nullopt,
                                                          [&asked] {
                                                              asked = true;
                                                              return false;
                                                          },
                                                          first.addDays(1)));
        QVERIFY(asked);
        QVERIFY(!written);
        QCOMPARE(idsOf(finish(f.cache.searchAssets(QString()))), QList<qint64>{1});
        const SyncMetaRow meta = *finish(f.cache.meta());
        QCOMPARE(meta.serverTime.value_or(QString()), QStringLiteral("old"));
        // The refused run carried a time one day later, so an unchanged time shows that the sync
        // record was left alone as well.
        QCOMPARE(meta.lastSyncAt->toMSecsSinceEpoch(), first.toMSecsSinceEpoch());
    }

    void anUnchangedSync()
    {
        CacheFixture f;
        // With no earlier sync there is no record to refresh, and the call must not invent one: a
        // cache that was never filled would then look synced.
        finish(f.cache.recordUnchangedSync(QDateTime::currentDateTimeUtc()));
        QVERIFY(!finish(f.cache.meta())); // no record is made
        const QDateTime first(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
        QVERIFY(f.import(snapshotFrom(R"({"server_time": "s"})"), first));
        // An unchanged sync moves the time of the last sync forward by the two days, while the
        // server time and etag stay as the import left them.
        finish(f.cache.recordUnchangedSync(first.addDays(2)));
        const SyncMetaRow meta = *finish(f.cache.meta());
        QCOMPARE(meta.lastSyncAt->toMSecsSinceEpoch(), first.addDays(2).toMSecsSinceEpoch());
        QCOMPARE(meta.serverTime.value_or(QString()), QStringLiteral("s"));
        QCOMPARE(meta.etag.value_or(QString()), QStringLiteral("\"e1\""));
    }

    void staleness_data()
    {
        QTest::addColumn<qint64>("agoSeconds"); // negative: in the future; -1 day and more: no sync
        QTest::addColumn<bool>("synced");
        QTest::addColumn<bool>("stale");
        QTest::newRow("never synced") << qint64(0) << false << true;
        // 3 * 86400 - 3600 is 255600 seconds, one hour short of the limit. The next case is
        // exactly 259200 seconds, so the two pin the limit down: reaching it already counts as
        // stale.
        QTest::newRow("2 days and 23 hours ago") << qint64(3 * 86400 - 3600) << true << false;
        QTest::newRow("exactly 3 days ago") << qint64(3 * 86400) << true << true;
        // The negative value puts the last sync five days after the clock's now, as when the
        // device's clock was set back. That counts as fresh.
        QTest::newRow("in the future") << qint64(-5 * 86400) << true << false;
    }

    void staleness()
    {
        QFETCH(qint64, agoSeconds);
        QFETCH(bool, synced);
        QFETCH(bool, stale);
        FakeClock clock;
        clock.setNowMs(QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
        // Declared before the database so that it is destroyed after it: the database closes
        // before its folder is removed.
        QTemporaryDir folder;
        auto database = CacheDatabase::open(folder.path());
        AssetCache cache(*database, clock);
        if (synced) {
            // The snapshot sets no warning days, so the default of three applies. The sync time is
            // passed as local time while the clock was set from UTC, so the comparison has to be
            // between instants.
            QVERIFY(finish(cache.applySnapshot(snapshotFrom(R"({"server_time": "t"})"), std::nullopt, [] { return true; },
                                               clock.now().addSecs(-agoSeconds).toLocalTime())));
        }
        QCOMPARE(finish(cache.isSyncStale()), stale);
    }

    void aRepairReplacesOneAssetAndItsChecklists()
    {
        CacheFixture f;
        const char* snapshot7 = R"({"server_time": "t", "observers": [{"id": 1}],
            "assets": [{"id": 1, "serials": ["A", "B"], "guide_ids": [10]}, {"id": 2, "serials": ["C"]}],
            "guides": [{"id": 10, "questions": [{"id": 100}, {"id": 101}]}]})";
        QVERIFY(f.import(snapshot7));
        // Against the import above, this answer renames asset 1, drops serial A and question 100,
        // and adds guide 11 with a question of its own.
        const EligibilityResult answer = EligibilityResult::fromJson(decodeJson(QByteArrayView(R"({"id": 1,
            "asset": {"id": 1, "asset_name": "Renamed", "serials": ["B"], "guide_ids": [10, 11]},
            "guides": [{"id": 10, "questions": [{"id": 101}]}, {"id": 11, "questions": [{"id": 110}]}]})")));
        finish(f.cache.upsertAsset(*answer.asset, answer.guides));
        QCOMPARE(finish(f.cache.assetById(1))->name, QStringLiteral("Renamed"));
        // Serial A must go with the old version of the asset; otherwise its sticker would still
        // lead to asset 1.
        QVERIFY(!finish(f.cache.assetBySerial(QStringLiteral("A"))));
        QCOMPARE(finish(f.cache.serialsFor({1, 2})),
                 (QHash<qint64, QString>{{1, QStringLiteral("B")}, {2, QStringLiteral("C")}}));
        // Guide 10 had questions 100 and 101 and keeps just 101, so a guide's questions are
        // replaced, not merged.
        QCOMPARE(finish(f.cache.guide(10))->questions.size(), 1);
        QCOMPARE(finish(f.cache.guide(11))->questions.size(), 1);
        QCOMPARE(finish(f.cache.observers()).size(), 1); // nothing else changes
        QVERIFY(finish(f.cache.meta()));
    }

    void aReaderSeesTheOldCacheOrTheNewNeverHalf()
    {
        // The two sizes, 50 and 3000, are far apart, so any other count seen by the reader means
        // that it saw a partly written cache.
        CacheFixture f;
        QVERIFY(f.import(numberedSnapshot(50)));
        // A second connection to the same file reads while the import writes through the first.
        auto other = CacheDatabase::forFile(f.path());
        AssetCache reader(*other);
        QCOMPARE(finish(reader.searchAssets(QString())).size(), 50);
        // Atomic because the callback that sets it may run on a different thread from the reading
        // loop.
        std::atomic<bool> importing{false};
        auto import = f.cache.applySnapshot(numberedSnapshot(3000), std::nullopt,
                                            [&importing] {
                                                importing = true;
                                                return true;
                                            },
                                            QDateTime::currentDateTimeUtc());
        std::set<qsizetype> seen;
        int readsDuringImport = 0;
        bool done = false;
        // The coroutine starts at once and writes to the local flag when the import is through, so
        // the loop below must run until then, before the flag goes out of scope.
        auto waiter = awaitThenMark(std::move(import), done);
        while (!done) {
            // Taken before the read, while done is looked at after it. A read counts only if the
            // import had asked whether it was current before the read began and was not known to
            // be finished when it ended.
            const bool during = importing.load();
            const QList<CachedAsset> assets = finish(reader.searchAssets(QString()));
            seen.insert(assets.size());
            readsDuringImport += during && !done ? 1 : 0;
            // Lets pending events through, so that the end of the import can reach the waiting
            // coroutine and stop the loop.
            QCoreApplication::processEvents();
        }
        QCOMPARE(finish(reader.searchAssets(QString())).size(), 3000);
        for (const qsizetype size : seen)
            QVERIFY2(size == 50 || size == 3000, qPrintable(QStringLiteral("a reader saw %1 assets").arg(size)));
        // If no read had overlapped the import, the sizes above would prove nothing about reading
        // during a write.
        QVERIFY(readsDuringImport > 0);
    }
};

// Lookup side: searches and their order, sticker codes, checklists, and the qualifications,
// inductions and observers read from an imported snapshot.
class TestAssetCacheLookup : public QObject
{
    Q_OBJECT

private slots:
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("ids"); // by reference
        QTest::newRow("blank lists everything by reference") << QStringLiteral("   ") << QList<qint64>{4, 2, 3, 1, 5};
        // The blank is dropped for the serial, so "ab 12" finds AB12 of asset 2, but kept for the
        // name, so it also finds "Digger ab 12" of asset 1. The order is by reference, R-100
        // before R-300.
        QTest::newRow("a serial without its blank, a name only with it")
            << QStringLiteral("ab 12") << QList<qint64>{2, 1};
        QTest::newRow("without the blank, the serial alone") << QStringLiteral("AB12") << QList<qint64>{2};
        QTest::newRow("a tracker serial") << QStringLiteral("t55") << QList<qint64>{2};
        // Asset 5 matches twice, by "Box truck" and by TRUCK1, but must be listed once.
        QTest::newRow("name and serial give the asset once") << QStringLiteral("truck") << QList<qint64>{2, 5};
        // The text goes into the pattern unescaped: "r%0" matches an r with a 0 anywhere after it,
        // which is each reference from R-050 to R-300. Asset 5 has a percent sign in its reference
        // but no such pair.
        QTest::newRow("a percent sign is a wildcard") << QStringLiteral("r%0") << QList<qint64>{4, 2, 3, 1};
        QTest::newRow("nothing") << QStringLiteral("zzz") << QList<qint64>{};
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(QList<qint64>, ids);
        CacheFixture f;
        QVERIFY(f.import(lookupFleet));
        QCOMPARE(idsOf(finish(f.cache.searchAssets(text))), ids);
    }

    void aSearchOverMuchOfTheFleet_data()
    {
        QTest::addColumn<QString>("text");
        // The cases run from all 1500 assets down to ten: "1" occurs in 772 of the ids, "r002"
        // covers R00200 to R00299, and "r0059" covers R00590 to R00599. The result must be right
        // and in order whatever share of the fleet matches.
        QTest::newRow("every asset") << QStringLiteral("r0");
        QTest::newRow("most of them") << QStringLiteral("1");
        QTest::newRow("a hundred") << QStringLiteral("r002");
        QTest::newRow("a few") << QStringLiteral("r0059");
    }

    void aSearchOverMuchOfTheFleet()
    {
        QFETCH(QString, text);
        CacheFixture f;
        QVERIFY(f.import(numberedSnapshot(1500)));
        // The references are R00001 to R01500 in id order; the serials S1 to S1500 hold no "r".
        QList<qint64> expected;
        // Works out the expected ids without the cache, in lower case like the search texts,
        // because the search ignores case and this comparison doesn't. Counting up gives reference
        // order, thanks to the padding.
        for (int id = 1; id <= 1500; ++id) {
            const QString serial = QStringLiteral("s%1").arg(id);
            if (QStringLiteral("r%1").arg(id, 5, 10, QLatin1Char('0')).contains(text) || serial.contains(text))
                expected.append(id);
        }
        QVERIFY(!expected.isEmpty());
        QCOMPARE(idsOf(finish(f.cache.searchAssets(text))), expected);
    }

    void searchOrdersByTheStoredTextOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("ids");
        // Byte order of the stored text: "" < "B" < "a" (twice: by id) < "ab" < "b" < U+FF21 <
        // U+1F600, which UTF-16 units would put before U+FF21.
        QTest::newRow("everything") << QString() << QList<qint64>{8, 5, 4, 6, 7, 1, 3, 2};
        // The cranes, 5 and 6, drop out and the rest keep the relative order of the full list.
        QTest::newRow("by name") << QStringLiteral("unit") << QList<qint64>{8, 4, 7, 1, 3, 2};
        // No name or reference holds a "k", so only the serials K1 and K2 match. Asset 5 still
        // comes first, because the order follows the references "B" and "a", not the serials.
        QTest::newRow("by serial alone") << QStringLiteral("k") << QList<qint64>{5, 4};
        QTest::newRow("one reference, two assets") << QStringLiteral("crane") << QList<qint64>{5, 6};
    }

    void searchOrdersByTheStoredTextOrder()
    {
        QFETCH(QString, text);
        QFETCH(QList<qint64>, ids);
        CacheFixture f;
        // In a raw string the escapes reach the JSON decoder untouched; the pair in asset 2 is the
        // single character U+1F600. In UTF-8 it starts with byte F0 and U+FF21 with EF, so asset 3
        // sorts before asset 2, while as UTF-16 units D83D would come before FF21.
        QVERIFY(f.import(R"({"server_time": "t", "assets": [
            {"id": 1, "asset_reference": "b", "asset_name": "unit one"},
            {"id": 2, "asset_reference": "\uD83D\uDE00", "asset_name": "unit two"},
            {"id": 3, "asset_reference": "\uFF21", "asset_name": "unit three"},
            {"id": 4, "asset_reference": "a", "asset_name": "unit four", "serials": ["K1"]},
            {"id": 5, "asset_reference": "B", "asset_name": "crane", "serials": ["K2"]},
            {"id": 6, "asset_reference": "a", "asset_name": "crane"},
            {"id": 7, "asset_reference": "ab", "asset_name": "unit seven"},
            {"id": 8, "asset_reference": "", "asset_name": "unit eight"}]})"));
        QCOMPARE(idsOf(finish(f.cache.searchAssets(text))), ids);
    }

    void searchGivesEachAssetItsOwnTexts()
    {
        CacheFixture f;
        // Values repeat across rows and columns on purpose: "Site 1" is a site and also a
        // customer, "Site 10" begins with it, and 4 is followed by 44. A text handed to the wrong
        // asset or field, or cut short, would show.
        QVERIFY(f.import(R"({"server_time": "t", "assets": [
            {"id": 1, "asset_reference": "A1", "site_name": "Site 1", "customer_name": "Z\u00fcrich Hire", "client_id": 4,
             "pre_start_status": "due"},
            {"id": 2, "asset_reference": "A2", "site_name": "Site 10", "customer_name": "Z\u00fcrich Hire", "client_id": 44},
            {"id": 3, "asset_reference": "A3", "site_name": "Site 1", "client_id": 4, "pre_start_status": "done"},
            {"id": 4, "asset_reference": "A4", "site_name": "", "customer_name": "Site 1"},
            {"id": 5, "asset_reference": "A5", "site_name": "Site 10", "pre_start_status": "due"}]})"));
        QStringList texts;
        // The quotes keep an empty text apart from an absent one: asset 4 has an empty site, shown
        // as a pair of quotes, and no client, shown as none.
        const auto shown = [](const std::optional<QString>& text) { return text ? QLatin1Char('"') + *text + QLatin1Char('"') : QStringLiteral("none"); };
        for (const CachedAsset& asset : finish(f.cache.searchAssets(QString())))
            texts.append(QStringLiteral("%1 %2 %3 %4 %5").arg(asset.reference, shown(asset.site), shown(asset.customer),
                                                              shown(asset.client), shown(asset.preStartStatus)));
        QCOMPARE(texts, (QStringList{
                            QStringLiteral("A1 \"Site 1\" \"Z\u00fcrich Hire\" \"4\" \"due\""),
                            QStringLiteral("A2 \"Site 10\" \"Z\u00fcrich Hire\" \"44\" none"),
                            QStringLiteral("A3 \"Site 1\" none \"4\" \"done\""),
                            QStringLiteral("A4 \"\" \"Site 1\" none none"),
                            QStringLiteral("A5 \"Site 10\" none none \"due\""),
                        }));
    }

    void stickerCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<qint64>("asset"); // 0: none
        // Blanks and case are ignored, so this reads as VQX123, the serial of asset 3.
        QTest::newRow("typed with blanks and lower case") << QStringLiteral("  vqx 123 ") << qint64(3);
        // The VQX prefix is optional both ways: "123" finds the stored VQX123, and in the next
        // case "VQX456" finds the stored 456.
        QTest::newRow("without the prefix") << QStringLiteral("123") << qint64(3);
        QTest::newRow("with a prefix the serial lacks") << QStringLiteral("VQX456") << qint64(4);
        QTest::newRow("unknown") << QStringLiteral("VQX999") << qint64(0);
    }

    void stickerCodes()
    {
        QFETCH(QString, code);
        QFETCH(qint64, asset);
        CacheFixture f;
        QVERIFY(f.import(lookupFleet));
        const std::optional<CachedAsset> found = finish(f.cache.assetBySerial(code));
        QCOMPARE(found ? found->id : 0, asset);
    }

    void serialsOfSeveralAssets()
    {
        CacheFixture f;
        const char* snapshot8 = R"({"server_time": "t", "assets": [{"id": 1, "serials": ["B2", "A1"]}, {"id": 2}]})";
        QVERIFY(f.import(snapshot8));
        // The serials are joined in sorted order, not in the order of the snapshot, and asset 2,
        // which has none, gets no entry instead of an empty text.
        QCOMPARE(finish(f.cache.serialsFor({1, 2})), (QHash<qint64, QString>{{1, QStringLiteral("A1, B2")}}));
        QVERIFY(finish(f.cache.serialsFor({})).isEmpty());
    }

    void aChecklistInItsOrder()
    {
        CacheFixture f;
        // Questions 30 and 20 share order 1 and are listed with the higher id first, so the
        // expected 20, 30, 10 shows that the order number decides first and the id breaks the tie.
        const char* snapshot9 = R"({"server_time": "t", "guides": [{"id": 1, "title": "Daily", "questions": [
            {"id": 10, "order": 2}, {"id": 30, "order": 1}, {"id": 20, "order": 1, "updated_at": "2024-05-01T10:00:00Z"}],
            "documents": [{"id": 5, "document_url": "https://x/d.pdf"}]}]})";
        QVERIFY(f.import(snapshot9));
        const GuideBundle bundle = *finish(f.cache.guide(1));
        QCOMPARE(bundle.guide.name.value_or(QString()), QStringLiteral("Daily"));
        QList<qint64> order;
        for (const CachedQuestion& question : bundle.questions)
            order.append(question.id);
        QCOMPARE(order, (QList<qint64>{20, 30, 10}));
        // Compared as instants, so the result doesn't depend on the time zone the cache returns
        // the date in.
        QCOMPARE(bundle.questions[0].updatedAt->toMSecsSinceEpoch(),
                 QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch());
        QCOMPARE(bundle.documents.size(), 1);
        QVERIFY(!finish(f.cache.guide(2)));
    }

    void guidesAndRequirementsOfAnAsset()
    {
        CacheFixture f;
        const char* snapshot10 = R"({"server_time": "t", "assets": [{"id": 1, "guide_ids": [4, 9], "qualification_ids": [3]}, {"id": 2}]})";
        QVERIFY(f.import(snapshot10));
        QList<qint64> guides = finish(f.cache.guideIdsFor(1));
        // Sorted here because the test only cares which guides are linked, not the order in which
        // they come back.
        std::sort(guides.begin(), guides.end());
        QCOMPARE(guides, (QList<qint64>{4, 9})); // a guide without a row stays linked
        QVERIFY(finish(f.cache.requiresQualifications(1)));
        QVERIFY(!finish(f.cache.requiresQualifications(2)));
    }

    void theQualificationContext()
    {
        CacheFixture f;
        // The three qualifications cover the three states of the direct list: 3 has an entry, 4
        // has an empty list and 8 has none at all.
        const char* snapshot11 = R"({"server_time": "t", "assets": [{"id": 1, "qualification_ids": [3, 4], "include_linked_qualifications": true}],
            "qualifications": {"available": [
                {"id": 3, "sub_qualification_ids": [5], "direct_sub_qualification_ids": [6]},
                {"id": 4, "sub_qualification_ids": [5, 6], "direct_sub_qualification_ids": []},
                {"id": 8, "sub_qualification_ids": [5]}]}})";
        QVERIFY(f.import(snapshot11));
        const QualificationContext none = finish(f.cache.qualificationContext(1, std::nullopt));
        QVERIFY(!none.held); // no operator: absent, not empty
        QVERIFY(none.includeLinkedQualifications);
        QList<qint64> required = none.requiredQualificationIds;
        std::sort(required.begin(), required.end());
        QCOMPARE(required, (QList<qint64>{3, 4}));
        // For qualification 3, link 5 is stored as not direct and 6 as direct. Only 6 is listed
        // here, while the full list further down counts both.
        QCOMPARE(none.directSubQualifications.value(3), QList<qint64>{6});
        QVERIFY(none.directSubQualifications.contains(4)); // flags (0, 0): an empty entry
        QVERIFY(none.directSubQualifications.value(4).isEmpty());
        QVERIFY(!none.directSubQualifications.contains(8)); // a NULL flag: no entry
        QCOMPARE(none.subQualifications.value(3).size(), 2);
        const QualificationContext someone = finish(f.cache.qualificationContext(1, 99));
        // Operator 99 is known but holds nothing, so the list is present and empty, unlike the
        // absent list when no operator is given.
        QVERIFY(someone.held && someone.held->isEmpty());
        // An asset that isn't cached gives a context with the flag off, not a failure.
        QVERIFY(!finish(f.cache.qualificationContext(77, std::nullopt)).includeLinkedQualifications);
    }

    void aRefusalWithoutOperatorUsesTheSyncedAccount_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("unknown");
        // The account is known but no tickets are stored for it, so the refusal lists what it
        // lacks. With no account either, nobody can be checked and the refusal says that the
        // operator is unknown.
        QTest::newRow("the synced account holds no records") << QStringLiteral(R"({"website_user_id": 7})") << false;
        QTest::newRow("no synced account") << QStringLiteral("{}") << true;
    }

    void aRefusalWithoutOperatorUsesTheSyncedAccount()
    {
        QFETCH(QString, user);
        QFETCH(bool, unknown);
        CacheFixture f;
        const QByteArray json = (QStringLiteral(R"({"server_time": "t", "user": )") + user
                                 + QStringLiteral(R"(, "assets": [{"id": 1, "qualification_ids": [3]}]})"))
                                    .toUtf8();
        QVERIFY(f.import(json.constData()));
        const std::optional<QualificationRefusal> refusal = finish(f.cache.qualificationRefusalFor(1, std::nullopt));
        QVERIFY(refusal);
        QCOMPARE(std::holds_alternative<OperatorUnknown>(*refusal), unknown);
        // The snapshot links ticket 3 to the asset but doesn't describe it, so the refusal makes
        // up a name from the id.
        if (!unknown)
            QCOMPARE(std::get<QualificationsMissing>(*refusal).missing, QStringList{QStringLiteral("Ticket 3")});
    }

    void inductionsDue_data()
    {
        QTest::addColumn<qint64>("asset");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("due");
        // The requirement is tied to site 4, where asset 1 stands, and to account 7, which is used
        // because the call names no operator. The stored name has blanks around it that must not
        // reach the result.
        QTest::newRow("the synced account") << qint64(1) << QStringLiteral(R"({"website_user_id": 7})")
                                            << QStringList{QStringLiteral("Site safety")};
        QTest::newRow("an asset not cached") << qint64(9) << QStringLiteral(R"({"website_user_id": 7})")
                                             << QStringList{};
        // The requirement exists but belongs to account 7. Without an operator or a synced account
        // it applies to nobody, so the list is empty.
        QTest::newRow("no operator anywhere") << qint64(1) << QStringLiteral("{}") << QStringList{};
    }

    void inductionsDue()
    {
        QFETCH(qint64, asset);
        QFETCH(QString, user);
        QFETCH(QStringList, due);
        CacheFixture f;
        const QByteArray json = (QStringLiteral(R"({"server_time": "t", "user": )") + user + QStringLiteral(R"(,
            "assets": [{"id": 1, "site_id": 4}],
            "inductions": {"available": [{"id": 2, "name": " Site safety "}],
                           "required": [{"website_user_id": 7, "induction_id": 2, "site_ids": [4]}]}})"))
                                    .toUtf8();
        QVERIFY(f.import(json.constData()));
        QStringList names;
        for (const InductionDue& each : finish(f.cache.inductionsDueFor(asset, std::nullopt)))
            names.append(each.name);
        QCOMPARE(names, due);
    }

    void observersByName()
    {
        CacheFixture f;
        // Before any import the list is simply empty; asking is not an error.
        QVERIFY(finish(f.cache.observers()).isEmpty());
        const char* snapshot12 = R"({"server_time": "t", "observers": [{"id": 1, "full_name": "Zoe"}, {"id": 2, "full_name": "Al"}, {"id": 3}]})";
        QVERIFY(f.import(snapshot12));
        QList<CachedObserver> observers = finish(f.cache.observers());
        // Observer 3 has no name, is read back with an empty one and so sorts first. The names put
        // the ids in reverse, which rules out plain id order.
        QCOMPARE(observers, (QList<CachedObserver>{{3, QString()}, {2, QStringLiteral("Al")}, {1, QStringLiteral("Zoe")}}));
    }
};

// Returns the base type, so that a runner can hold and execute the test without seeing the class,
// which exists only in this source file. The caller owns the object.
std::unique_ptr<QObject> makeAssetCacheImportTest()
{
    return std::make_unique<TestAssetCacheImport>();
}

std::unique_ptr<QObject> makeAssetCacheLookupTest()
{
    return std::make_unique<TestAssetCacheLookup>();
}

} // namespace vantorel

#include "test_asset_cache.moc"
