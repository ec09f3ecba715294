/*
 * Checks how NativeMapTools loads the fleet statistics tiles and resolves a tile's bucket into
 * asset ids, using a fake controller client and a fake clock. A StatsFixture sets the client's
 * replies and then opens scope "4", because a load without a context sends nothing. Results are
 * read from two sides: the tools' own tiles, errors and flags, and the client's statsReads log,
 * whose entries name a source and a tile, such as "native fuel" or "bucket fuel". Tests of
 * overlapping work shut a gate in the client, start a task, change something, open the gate and
 * only then collect the task.
 */
#include "map_tools_tests.h"

#include "live_map/fake_controller_client.h"
#include "live_map/task_runner.h"
#include "support/core/fake_clock.h"

#include "core/isolated_text.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/client/stats_ids_text.h"
#include "live_map/tools/native_map_tools.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel {

using testing::FakeControllerClient;

namespace {

/// A context with two tiles, the second without a title, and the web flag as given.
Json statsContext(bool webStats = false)
{
    // The tile list decides what a load asks for and in which order: fuel, then engine_hours, so
    // one full load makes two tile reads. The second tile has no title, so messages about it have
    // to fall back to its key.
    return {{"web_stats", webStats},
            {"fleet_tiles", Json::array({{{"key", "fuel"}, {"title", "Fuel"}}, {{"key", "engine_hours"}}})}};
}

/// A ready tile with one bucket over assets 1, 2 and 9.
Json readyTile(const QString& tile)
{
    // The last bucket is a bare 7 and asset 9 is outside what the tests load, so whoever reads
    // this reply has to drop both. The title differs from the context's "Fuel" to show which of
    // the two ends up on the tile.
    return {{"state", "ready"},
            {"tile", tile.toStdString()},
            {"title", "From the platform"},
            {"context", {{"week_hours", 12}}},
            {"buckets", Json::array({{{"metric", "low"}, {"label", "Low"}, {"ids", {"1", "2", "9"}}}, 7})}};
}

/// Tools over a fake platform that answers every tile as ready, opened on scope "4".
struct StatsFixture
{
    // Members are built in this order and destroyed in reverse, so the clock and the client exist
    // before the tools that are given them and outlive those tools.
    FakeClock clock;
    FakeControllerClient client;
    NativeMapTools tools{client, nullptr, &clock};

    // The readers are set before setScope, because opening the scope is what asks the client for
    // the context.
    explicit StatsFixture(Json context = statsContext())
    {
        // The lambda holds its own copy of the context, since the parameter is gone once the
        // constructor returns and later scope changes read it again. A path other than the
        // context's gets an empty object.
        client.jsonReader = [context](const QString& path, const LiveMapQueryItems&) -> Json {
            return path == QLatin1String(NativeMapTools::contextPath) ? context : Json::object();
        };
        client.statsReader = [](const QString&, const QString& tile, const QStringList&, bool) {
            return readyTile(tile);
        };
        tools.setScope(QStringLiteral("4"));
    }

    // Bucket resolves are logged in the same list as tile reads, so entries that start with
    // "bucket" count as zero: "native fuel", "native engine_hours" and "bucket fuel" give 2.
    int tileReads() const
    {
        int reads = 0;
        for (const QString& read : client.statsReads)
            reads += read.startsWith(QLatin1String("bucket")) ? 0 : 1;
        return reads;
    }
};

// Goes through fromJson as a platform reply would. The ids are also passed as the set of assets to
// keep, so none of them is filtered out here. The count is fixed at 5, whatever the ids, so a test
// that later finds another count knows it was worked out again.
MapFleetBucket bucket(const char* tile, const char* metric, const char* label, bool resolved, QStringList ids = {})
{
    Json json{{"tile", tile}, {"metric", metric}, {"label", label}, {"resolved", resolved}, {"count", 5}};
    json["ids"] = Json::array();
    for (const QString& id : ids)
        json["ids"].push_back(id.toStdString());
    return MapFleetBucket::fromJson(json, QSet<QString>(ids.begin(), ids.end()));
}

} // namespace

class NativeMapStatsTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows stand on both sides of the two-minute limit: at 119 seconds the first load still
    // counts as fresh, at 120 it does not. Order and repeats do not make another set, so "1", "2",
    // "2" matches the first load of "1" and "2". Force overrides a match even with no time passed.
    void aSecondLoadIsSkippedOnlyWhenNothingChanged_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("afterSeconds");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("loadsAgain");
        const QStringList same{QStringLiteral("2"), QStringLiteral("1")};
        QTest::newRow("same assets within two minutes") << same << 119 << false << false;
        QTest::newRow("same assets in another order") << QStringList{"1", "2", "2"} << 0 << false << false;
        QTest::newRow("same assets after two minutes") << same << 120 << false << true;
        QTest::newRow("same assets, forced") << same << 0 << true << true;
        QTest::newRow("another asset set") << QStringList{"1"} << 0 << false << true;
    }

    // The first load makes two reads, one for each tile, so a total of 4 after the second means
    // that it ran and 2 that it was skipped. The clock moves between the two, because the age is
    // counted from the first load.
    void aSecondLoadIsSkippedOnlyWhenNothingChanged()
    {
        QFETCH(QStringList, ids);
        QFETCH(int, afterSeconds);
        QFETCH(bool, force);
        QFETCH(bool, loadsAgain);
        StatsFixture f;
        testing::run(f.tools.loadStats({QStringLiteral("1"), QStringLiteral("2")}, false));
        QCOMPARE(f.tileReads(), 2);
        QVERIFY(!f.tools.statsLoading());
        f.clock.advance(std::chrono::seconds(afterSeconds));
        testing::run(f.tools.loadStats(ids, force));
        QCOMPARE(f.tileReads(), loadsAgain ? 4 : 2);
        // The tiles are there whether or not the second load ran, and their keys come out in
        // alphabetical order, not in the order of the context.
        QCOMPARE(f.tools.tiles().keys(), (QStringList{"engine_hours", "fuel"}));
    }

    // The list given last is known again by its buffer; a list changed in place after it was
    // given is read again, whether it came as ids or as assets.
    void aKeptListChangedInPlaceIsReadAgain_data()
    {
        QTest::addColumn<bool>("asAssets");
        QTest::newRow("ids") << false;
        QTest::newRow("assets") << true;
    }

    // The count of tile reads tells what each load did: 2 after the first and still 2 after the
    // unchanged repeat, then 4 after an element is replaced and 6 after one is appended.
    void aKeptListChangedInPlaceIsReadAgain()
    {
        QFETCH(bool, asAssets);
        StatsFixture f;
        QStringList sent;
        f.client.statsReader = [&sent](const QString&, const QString& tile, const QStringList& ids, bool) {
            sent = ids;
            return readyTile(tile);
        };
        QStringList ids{QStringLiteral("2"), QStringLiteral("1")};
        QList<LiveMapAsset> assets{LiveMapAsset::fromJson(QStringLiteral("2"), Json::object()),
                                   LiveMapAsset::fromJson(QStringLiteral("1"), Json::object())};
        // The lists are captured by reference, so each call passes them as they stand at that
        // moment, with the changes made since the last call.
        const auto load = [&] {
            testing::run(asAssets ? f.tools.loadStats(assets, false) : f.tools.loadStats(ids, false));
        };
        load();
        // Given as "2", "1", the ids reach the client sorted; the checks below rely on the same
        // rule.
        QCOMPARE(sent, (QStringList{"1", "2"}));
        load();
        QCOMPARE(f.tileReads(), 2);
        // The write goes to the very list that was passed before. If the loader holds a copy of
        // it, Qt's implicit sharing moves this list to a new buffer on the write, so the kept
        // buffer no longer matches.
        ids[1] = QStringLiteral("9");
        assets[1] = LiveMapAsset::fromJson(QStringLiteral("9"), Json::object());
        load();
        QCOMPARE(f.tileReads(), 4);
        QCOMPARE(sent, (QStringList{"2", "9"}));
        ids.append(QStringLiteral("3"));
        assets.append(LiveMapAsset::fromJson(QStringLiteral("3"), Json::object()));
        load();
        QCOMPARE(f.tileReads(), 6);
        QCOMPARE(sent, (QStringList{"2", "3", "9"}));
    }

    // The tiles of one load share one form body; a list changed since is checked and built again.
    void theFormBodyIsBuiltOncePerList()
    {
        // The repeated "10" appears once in the text: "10", "9", "10" becomes "10,9".
        QStringList ids{QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("10")};
        const QString first = sharedStatsIdsText(ids);
        QCOMPARE(first, QStringLiteral("10,9"));
        const QStringList copy = ids;
        // A copied Qt list shares its buffer with the source until one of them is written.
        // isSharedWith compares buffers and not characters, so this holds only if the second call
        // hands back the text built by the first.
        QVERIFY(sharedStatsIdsText(copy).isSharedWith(first));
        // The write detaches ids from copy, so the new content has to be checked again, and an id
        // that is no plain number is refused with an exception. The valid list after it shows that
        // a refusal leaves nothing behind that spoils the next call.
        ids[1] = QStringLiteral("../9");
        QVERIFY_THROWS_EXCEPTION(LiveMapArgumentError, sharedStatsIdsText(ids));
        ids[1] = QStringLiteral("8");
        QCOMPARE(sharedStatsIdsText(ids), QStringLiteral("10,8"));
        // The copy taken before still reads as it was.
        QCOMPARE(sharedStatsIdsText(copy), QStringLiteral("10,9"));
    }

    // A load still running for the same assets is not started twice, however little time passed.
    void aRunningLoadIsNotRepeated()
    {
        StatsFixture f;
        OneShot<> gate;
        f.client.statsGate = gate;
        auto first = testing::start(f.tools.loadStats({QStringLiteral("1")}, false));
        QVERIFY(f.tools.statsLoading());
        // This call has to finish while the gate is still shut, so it neither reads the tiles
        // again nor waits for the load that is running.
        testing::run(f.tools.loadStats({QStringLiteral("1")}, false));
        // Both reads are out before a single reply has come: the tiles of one load are requested
        // together, not one after the other.
        QCOMPARE(f.tileReads(), 2);
        QVERIFY(f.tools.tiles().isEmpty());
        // The gate has to open before get(), which waits for the first load to end.
        gate.set();
        first.get();
        QVERIFY(!f.tools.statsLoading());
        QCOMPARE(f.tools.tiles().size(), 2);
    }

    void tilesAreReadForTheirAssets()
    {
        StatsFixture f;
        QStringList sent;
        bool refreshed = false;
        f.client.statsReader = [&](const QString&, const QString& tile, const QStringList& ids, bool refresh) {
            sent = ids;
            refreshed = refresh;
            return readyTile(tile);
        };
        // The ids are sent sorted and without repeats, so "2", "1", "2" goes out as "1", "2". The
        // force argument reaches the client as its refresh flag.
        testing::run(f.tools.loadStats({QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2")}, true));
        QCOMPARE(sent, (QStringList{"1", "2"}));
        QVERIFY(refreshed);
        // The title and the week_hours value are those of the reply; the context's title "Fuel"
        // gives way once a tile has loaded.
        const MapFleetTile fuel = f.tools.tiles().value(QStringLiteral("fuel"));
        QCOMPARE(fuel.title(), QStringLiteral("From the platform"));
        QCOMPARE(fuel.context().value("week_hours", 0), 12);
        // The item that is no object is skipped; the bucket carries its tile and only loaded assets.
        QCOMPARE(fuel.buckets().size(), 1);
        QCOMPARE(fuel.buckets().first().tile(), QStringLiteral("fuel"));
        QCOMPARE(fuel.buckets().first().ids(), (QStringList{"1", "2"}));
        for (const std::optional<QString>& scope : f.client.jsonClients)
            QCOMPARE(scope, std::optional<QString>(QStringLiteral("4")));
    }

    // Four ways in which the fuel read brings nothing usable: a state other than ready, a reply
    // for another tile, a reply without a state, and an exception. The last row throws before its
    // empty reply would be parsed.
    void aTileThatFailsLeavesTheOthers_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("throws");
        QTest::newRow("still being worked out") << QByteArray(R"({"state": "pending", "tile": "fuel"})") << false;
        QTest::newRow("another tile's reply") << QByteArray(R"({"state": "ready", "tile": "engine_hours"})") << false;
        QTest::newRow("no state") << QByteArray(R"({"tile": "fuel"})") << false;
        QTest::newRow("a failed request") << QByteArray() << true;
    }

    // Only fuel fails here, and each of the four ways ends in the same sentence, so the
    // exception's own text does not reach the tile's error. The name in the sentence is the
    // context's title, as a failed read brings none.
    void aTileThatFailsLeavesTheOthers()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, throws);
        StatsFixture f;
        f.client.statsReader = [&](const QString&, const QString& tile, const QStringList&, bool) -> Json {
            if (tile != QLatin1String("fuel"))
                return readyTile(tile);
            if (throws)
                throw LiveMapException(QStringLiteral("Could not reach the platform."), 500);
            return Json::parse(reply.toStdString());
        };
        testing::run(f.tools.loadStats({QStringLiteral("1")}, false));
        QCOMPARE(f.tools.tileErrors().value(QStringLiteral("fuel")),
                 QStringLiteral("Could not load ") + isolatedText(u"Fuel") + u'.');
        QCOMPARE(f.tools.tiles().keys(), QStringList{"engine_hours"});
        // Tile failures are the tile's own: the tools' message stays clear.
        QCOMPARE(f.tools.errorText(), QString());
    }

    // The context gives engine_hours no title, so its key takes that place in the sentence. The
    // refused sign-in stays a tile error as well, but it also raises needsSignIn for the tools as
    // a whole.
    void aTileWithoutATitleIsNamedByItsKey()
    {
        StatsFixture f;
        f.client.statsReader = [](const QString&, const QString& tile, const QStringList&, bool) -> Json {
            if (tile == QLatin1String("engine_hours"))
                throw LiveMapException(QStringLiteral("Sign in again."), {.statusCode = 401, .needsSignIn = true});
            return readyTile(tile);
        };
        testing::run(f.tools.loadStats({QStringLiteral("1")}, false));
        QCOMPARE(f.tools.tileErrors().value(QStringLiteral("engine_hours")),
                 QStringLiteral("Could not load ") + isolatedText(u"engine_hours") + u'.');
        QVERIFY(f.tools.needsSignIn());
    }

    // An older platform without the native tiles: the first 404 moves this tile and every later
    // one to the web endpoints until the scope changes.
    void aMissingNativeTileMovesTheScopeToWebStats()
    {
        StatsFixture f;
        f.client.statsReader = [](const QString& source, const QString& tile, const QStringList&, bool) -> Json {
            if (source == QLatin1String("native"))
                throw LiveMapException(QStringLiteral("Not found."), 404);
            return readyTile(tile);
        };
        testing::run(f.tools.loadStats({QStringLiteral("1")}, false));
        // The 404 leaves no tile error, because the same load asks for the tile again from the web
        // source and gets it there.
        QCOMPARE(f.tools.tiles().size(), 2);
        QVERIFY(f.tools.tileErrors().isEmpty());
        QVERIFY(f.tools.webStats());
        // With the log emptied, it holds the next load alone, and the absence of a "native" entry
        // shows that the native source is not tried first again.
        f.client.statsReads.clear();
        // Forced, because the same assets were loaded a moment ago and an unforced load would be
        // skipped.
        testing::run(f.tools.loadStats({QStringLiteral("1")}, true));
        QCOMPARE(f.client.statsReads, (QStringList{"web fuel", "web engine_hours"}));

        // The scope is cleared and then opened on the same id. That forgets the move to the web
        // endpoints, so the next load starts at the native source.
        f.tools.clearScope();
        f.tools.setScope(QStringLiteral("4"));
        QVERIFY(!f.tools.webStats());
        f.client.statsReads.clear();
        testing::run(f.tools.loadStats({QStringLiteral("1")}, false));
        QCOMPARE(f.client.statsReads.first(), QStringLiteral("native fuel"));
    }

    // With web_stats set in the context no native request is tried at all, so the log holds one
    // web read for each tile and no failed attempt before it.
    void aContextAskingForWebStatsReadsOnlyThose()
    {
        StatsFixture f(statsContext(true));
        testing::run(f.tools.loadStats({QStringLiteral("1")}, false));
        QCOMPARE(f.client.statsReads, (QStringList{"web fuel", "web engine_hours"}));
    }

    void noAssetsEndsWithNoTiles()
    {
        StatsFixture f;
        QSignalSpy changes(&f.tools, &NativeMapTools::changed);
        // An empty list still goes through loading and loaded, which gives two signals, but sends
        // no request. It also counts as a finished load: the same empty list straight afterwards
        // is skipped without a signal.
        testing::run(f.tools.loadStats(QStringList(), false));
        QCOMPARE(f.tileReads(), 0);
        QVERIFY(f.tools.tiles().isEmpty());
        QVERIFY(!f.tools.statsLoading());
        QCOMPARE(changes.size(), 2); // loading, then loaded
        testing::run(f.tools.loadStats(QStringList(), false));
        QCOMPARE(changes.size(), 2);
    }

    // No scope is set, so there is no context to name the tiles. Even a forced load then ends
    // without a request and without leaving the loading flag up.
    void nothingLoadsWithoutAContext()
    {
        FakeClock clock;
        FakeControllerClient client;
        NativeMapTools tools(client, nullptr, &clock);
        testing::run(tools.loadStats({QStringLiteral("1")}, true));
        QVERIFY(client.statsReads.isEmpty());
        QVERIFY(!tools.statsLoading());
    }

    void aLoadThatOutlivesItsScopeIsDropped_data()
    {
        QTest::addColumn<bool>("dispose");
        QTest::newRow("scope changed") << false;
        QTest::newRow("disposed") << true;
    }

    // The gate holds the load between its requests and their replies. Meanwhile the tools are
    // disposed or moved from scope "4" to "5", so the replies arrive for a scope that is no longer
    // open.
    void aLoadThatOutlivesItsScopeIsDropped()
    {
        QFETCH(bool, dispose);
        StatsFixture f;
        OneShot<> gate;
        f.client.statsGate = gate;
        auto pending = testing::start(f.tools.loadStats({QStringLiteral("1")}, false));
        if (dispose)
            f.tools.dispose();
        else
            f.tools.setScope(QStringLiteral("5"));
        // Attached only after the change of scope or the disposal, so that signals from those
        // steps are not counted. From here on the late replies must cause none.
        QSignalSpy changes(&f.tools, &NativeMapTools::changed);
        gate.set();
        pending.get();
        QVERIFY(f.tools.tiles().isEmpty());
        if (!dispose)
            QVERIFY(!f.tools.statsLoading());
        QCOMPARE(changes.size(), 0);
    }

    void bucketsResolve_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("error");
        // The bucket's label is the platform's, set apart from the sentence.
        const QString failed =
            QStringLiteral("Could not open ") + isolatedText(u"Low fuel") + QStringLiteral(". Try again.");
        // The test resolves over assets 1, 3 and 5. So "8" is dropped, the number 1 is read as
        // "1", and the reply's order stays: "3", then "1".
        QTest::newRow("ids of the assets in scope")
            << QByteArray(R"({"tile": "fuel", "metric": "low", "label": "Other", "ids": ["3", 1, "8"]})")
            << QStringList{"3", "1"} << QString();
        // In this row and the next the reply names another bucket than the one asked for. It is
        // refused as a whole, although asset 3 is in scope.
        QTest::newRow("another metric") << QByteArray(R"({"tile": "fuel", "metric": "high", "ids": ["3"]})")
                                        << QStringList() << failed;
        QTest::newRow("another tile") << QByteArray(R"({"tile": "speed", "metric": "low", "ids": ["3"]})")
                                      << QStringList() << failed;
        QTest::newRow("ids that are no list")
            << QByteArray(R"({"tile": "fuel", "metric": "low", "ids": "3"})") << QStringList() << failed;
        QTest::newRow("a failed request") << QByteArray() << QStringList() << failed;
    }

    // The bucket is passed as unresolved, so exactly one request goes out, logged as "bucket
    // fuel". A row with an empty error expects a bucket back; the other rows expect none, and the
    // sentence in bucketError.
    void bucketsResolve()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, ids);
        QFETCH(QString, error);
        StatsFixture f;
        f.client.statsReader = [&](const QString&, const QString&, const QStringList&, bool) -> Json {
            // An empty reply marks the row of the failed request, so it throws here instead of
            // being parsed.
            if (reply.isEmpty())
                throw LiveMapException(QStringLiteral("Could not reach the platform."), 500);
            return Json::parse(reply.toStdString());
        };
        const std::optional<MapFleetBucket> resolved =
            testing::run(f.tools.resolveBucket(bucket("fuel", "low", "Low fuel", false), {"1", "3", "5"}));
        QCOMPARE(f.client.statsReads, QStringList{"bucket fuel"});
        QCOMPARE(resolved.has_value(), error.isEmpty());
        if (resolved) {
            QCOMPARE(resolved->ids(), ids);
            // The label stays that of the bucket passed in, not the reply's "Other", and the count
            // becomes the number of ids that are left, 2 instead of the 5 it came with.
            QCOMPARE(resolved->label(), QStringLiteral("Low fuel"));
            QCOMPARE(resolved->count(), 2);
        }
        QCOMPARE(f.tools.bucketError(), error);
        // The mark of a running resolve is gone after a success and after a failure alike, so it
        // cannot block the next one.
        QCOMPARE(f.tools.resolvingBucket(), QString());
    }

    // A bucket that already has its ids is only cut down to the given assets: 1, 2, 3 over 3, 1, 7
    // leaves 1 and 3, and the client is not asked.
    void aResolvedBucketIsLimitedWithoutARequest()
    {
        StatsFixture f;
        const std::optional<MapFleetBucket> resolved = testing::run(
            f.tools.resolveBucket(bucket("fuel", "low", "Low fuel", true, {"1", "2", "3"}), {"3", "1", "7"}));
        QVERIFY(f.client.statsReads.isEmpty());
        QVERIFY(resolved);
        QCOMPARE(resolved->ids(), (QStringList{"1", "3"}));
    }

    void noBucketResolves_data()
    {
        QTest::addColumn<int>("situation");
        QTest::newRow("no assets") << 0;
        QTest::newRow("disposed") << 1;
        QTest::newRow("another bucket resolving") << 2;
    }

    void noBucketResolves()
    {
        QFETCH(int, situation);
        StatsFixture f;
        OneShot<> gate;
        f.client.statsGate = gate;
        // Optional because only the third situation starts this task. It is declared out here so
        // that it lives until the gate is open and its result can be collected.
        std::optional<testing::Pending<std::optional<MapFleetBucket>>> other;
        QStringList assets{QStringLiteral("1")};
        if (situation == 0)
            assets.clear();
        else if (situation == 1)
            f.tools.dispose();
        else
            other.emplace(f.tools.resolveBucket(bucket("fuel", "high", "High", false), assets));
        // In the third situation the other resolve may have logged its own read by now, so the
        // count is compared before and after, not with zero.
        const int readsBefore = int(f.client.statsReads.size());
        QVERIFY(!testing::run(f.tools.resolveBucket(bucket("fuel", "low", "Low", false), assets)));
        QCOMPARE(int(f.client.statsReads.size()), readsBefore);
        gate.set();
        // The fixture answers with a ready tile, which has no metric or ids at its top level, so
        // this resolve is refused too and gives no bucket.
        if (other)
            QVERIFY(!other->get());
    }

    // A statistics load started while a bucket resolves makes its answer stale.
    void aNewStatisticsLoadDropsAResolvingBucket()
    {
        // The bucket reply matches the tile and metric asked for, so nothing but the newer load
        // can be the reason for dropping it.
        StatsFixture f;
        f.client.statsReader = [](const QString& source, const QString& tile, const QStringList&, bool) -> Json {
            if (source == QLatin1String("bucket"))
                return {{"tile", "fuel"}, {"metric", "low"}, {"ids", {"1"}}};
            return readyTile(tile);
        };
        OneShot<> gate;
        f.client.statsGate = gate;
        auto resolving = testing::start(f.tools.resolveBucket(bucket("fuel", "low", "Low", false), {"1"}));
        // A running resolve is named by its tile and metric, joined with a colon.
        QCOMPARE(f.tools.resolvingBucket(), QStringLiteral("fuel:low"));
        auto loading = testing::start(f.tools.loadStats({QStringLiteral("1")}, false));
        // Starting the load clears the mark at once, before either reply has come.
        QCOMPARE(f.tools.resolvingBucket(), QString());
        gate.set();
        QVERIFY(!resolving.get());
        loading.get();
        // The dropped answer is not a failure to the user: the resolve gives no bucket and leaves
        // no error.
        QCOMPARE(f.tools.bucketError(), QString());
        QCOMPARE(f.tools.tiles().size(), 2);
    }
};

// The test class is defined in this source file, so the runner gets it through this function and
// sees only a QObject.
std::unique_ptr<QObject> makeNativeMapStatsTest()
{
    return std::make_unique<NativeMapStatsTest>();
}

} // namespace vantorel

#include "test_native_map_stats.moc"
