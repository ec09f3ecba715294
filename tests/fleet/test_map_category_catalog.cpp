/*
 * Runs the category catalog against a simulator and checks when it sends a request, when it
 * signals a change and which entries it keeps. The tests share one simulator, but each makes its
 * own client and catalog, so only the simulator's request count and its injected faults carry
 * over. A test usually notes the count, starts a load, drives it to its end with finish and then
 * compares the count, the signals and the categories. Faults must be set before the load they are
 * meant for, and cleanup removes them afterwards.
 */
#include "fleet_tests.h"
#include "live_map/json_compare.h"
#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"

#include "live_map/fleet/map_category_catalog.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel {

using testing::SimClient;
using testing::SimulatorFixture;

namespace {

// Used both to count requests and to inject faults, so it has to match the path the catalog
// fetches; otherwise the counts would not move and the faults would hit nothing.
const QString catalogPath = QStringLiteral("/map-view/all-other-data/");

// Turns a load handle into the coroutine task that testing::run takes. The handle is passed by
// value so that the coroutine frame holds its own copy while it is suspended.
QCoro::Task<> awaited(OneShot<> load)
{
    co_await load;
}

// Blocks until the load has ended, which lets a test read the catalog on the next line. It also
// serves for loads that fail or are dropped, since those settle too.
void finish(OneShot<> load)
{
    testing::run(awaited(std::move(load)));
}

// Takes the keys of the JSON object and sorts them as text, so a comparison doesn't depend on the
// order in which the object yields them. Text order would put "10" before "2".
QStringList idsOf(const Json& categories)
{
    QStringList ids;
    for (const auto& [id, value] : categories.items())
        ids.append(QString::fromStdString(id));
    ids.sort();
    return ids;
}

} // namespace

class CategoryCatalogTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    // Valid only once initTestCase has made the fixture, as it dereferences the pointer unchecked.
    SimulatorFixture& sim() { return *m_fixture; }
    // A running total that is not reset between tests, which is why they compare it with a count
    // taken just before the step under test.
    int requests() { return sim().control().requestCount(catalogPath); }

private slots:
    // Qt Test calls this once, before the first test, so the simulator is started a single time
    // for the whole class.
    void initTestCase()
    {
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
    }

    // Qt Test calls this after each test function and each data row, so a failure or delay set by
    // one doesn't reach the next.
    void cleanup() { sim().control().clearFaults(); }

    // A load that is still running is joined, even by a forced call: both calls return the same
    // handle, and one request and one signal serve them both.
    void twoLoadsInARowShareOneRequest()
    {
        SimClient client(sim(), QStringLiteral("admin"));
        MapCategoryCatalog catalog(*client.api);
        QSignalSpy changed(&catalog, &MapCategoryCatalog::categoriesChanged);
        const int before = requests();
        const OneShot<> first = catalog.load();
        const OneShot<> forced = catalog.load(true);
        QVERIFY(first == forced);
        finish(first);
        QVERIFY(forced.isSettled());
        QCOMPARE(requests(), before + 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(idsOf(catalog.categories()), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));
        QCOMPARE_JSON(catalog.categories()["3"]["name"], Json("Excavators"));
    }

    // Once loaded, a plain load settles without a request, while a forced one fetches again and
    // leaves the same eight categories.
    void aLoadedCatalogLoadsAgainOnlyWhenForced()
    {
        SimClient client(sim(), QStringLiteral("admin"));
        MapCategoryCatalog catalog(*client.api);
        finish(catalog.load());
        const int before = requests();
        finish(catalog.load());
        QCOMPARE(requests(), before);
        finish(catalog.load(true));
        QCOMPARE(requests(), before + 1);
        QCOMPARE(catalog.categories().size(), std::size_t(8));
    }

    // A failed fetch counts as an answer: it clears the old categories and a plain load doesn't
    // retry it. The injected failure is used up by the first forced load, so the second one
    // succeeds without clearFaults.
    void aFailedFetchEmptiesOnceAndWaitsForAForcedLoad()
    {
        SimClient client(sim(), QStringLiteral("admin"));
        MapCategoryCatalog catalog(*client.api);
        finish(catalog.load());
        sim().control().failEndpoint(catalogPath, 500);
        // Created after the first load, so the single signal it counts is the one for the
        // emptying.
        QSignalSpy changed(&catalog, &MapCategoryCatalog::categoriesChanged);
        finish(catalog.load(true));
        QVERIFY(catalog.categories().empty());
        QCOMPARE(changed.count(), 1);
        const int before = requests();
        finish(catalog.load());
        QCOMPARE(requests(), before);
        finish(catalog.load(true));
        QCOMPARE(requests(), before + 1);
        QCOMPARE(catalog.categories().size(), std::size_t(8));
    }

    // Categories of one session must not be shown under another, so a plain load after the change
    // first empties the catalog and then fetches.
    void aChangedSessionEmptiesTheCatalogBeforeTheNextFetch()
    {
        SimClient client(sim(), QStringLiteral("admin"));
        MapCategoryCatalog catalog(*client.api);
        finish(catalog.load());
        QList<std::size_t> sizes;
        // Records the size at the moment of each signal. The expected 0 then 8 shows that
        // listeners see the empty catalog before the new one, which a bare signal count would not.
        connect(&catalog, &MapCategoryCatalog::categoriesChanged, this,
                [&] { sizes.append(catalog.categories().size()); });
        client.session.value = testing::signInOverHttp(sim(), QStringLiteral("admin")).sessionId;
        const int before = requests();
        finish(catalog.load());
        QCOMPARE(requests(), before + 1);
        QCOMPARE(sizes, (QList<std::size_t>{0, 8}));
    }

    // Invalidating signals at once, although nothing had arrived yet. The running load still
    // settles, but its reply neither fills the catalog nor signals again.
    void aReplyAfterAnInvalidationIsDropped()
    {
        SimClient client(sim(), QStringLiteral("admin"));
        MapCategoryCatalog catalog(*client.api);
        sim().control().delayEndpoint(catalogPath, 400);
        QSignalSpy changed(&catalog, &MapCategoryCatalog::categoriesChanged);
        const int before = requests();
        const OneShot<> load = catalog.load();
        // Waits until the request has reached the simulator; invalidating earlier would not test a
        // reply that is already on its way.
        QVERIFY(testing::waitUntil([&] { return requests() == before + 1; }));
        catalog.invalidate();
        QCOMPARE(changed.count(), 1);
        finish(load);
        QVERIFY(catalog.categories().empty());
        QCOMPARE(changed.count(), 1);
        // The next load starts afresh.
        finish(catalog.load());
        QCOMPARE(catalog.categories().size(), std::size_t(8));
    }

    void aDisposedCatalogNeitherLoadsNorNotifies()
    {
        SimClient client(sim(), QStringLiteral("admin"));
        MapCategoryCatalog catalog(*client.api);
        sim().control().delayEndpoint(catalogPath, 300);
        QSignalSpy changed(&catalog, &MapCategoryCatalog::categoriesChanged);
        const int before = requests();
        const OneShot<> running = catalog.load();
        QVERIFY(testing::waitUntil([&] { return requests() == before + 1; }));
        catalog.dispose();
        // After disposal even a forced load returns a settled handle straight away, and the final
        // count confirms that it sent nothing.
        QVERIFY(catalog.load(true).isSettled());
        finish(running);
        QVERIFY(catalog.categories().empty());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(requests(), before + 1);
    }

    // With no session the load settles locally. It still signals once, although the catalog was
    // empty before.
    void withoutASessionTheCatalogIsEmptyAndNothingIsSent()
    {
        SimClient client(sim(), QStringLiteral("admin"));
        MapCategoryCatalog catalog(*client.api);
        client.session.value.reset();
        QSignalSpy changed(&catalog, &MapCategoryCatalog::categoriesChanged);
        const int before = requests();
        finish(catalog.load());
        QVERIFY(catalog.categories().empty());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(requests(), before);
    }

    // Each entry is one member of the categories object as JSON text. An empty id means that the
    // entry must be skipped; otherwise id and name are what the catalog should hold after
    // normalising, so "007" and "2.0" end up as "7" and "2".
    void keyRules_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("a decimal key") << QByteArray("\"7\": {\"name\": \"Utes\"}") << "7"
                                       << "Utes";
        QTest::newRow("key and name trimmed") << QByteArray("\" 12 \": {\"name\": \"  Utes  \"}") << "12"
                                              << "Utes";
        QTest::newRow("leading zeros dropped") << QByteArray("\"007\": {\"name\": \"Utes\"}") << "7"
                                               << "Utes";
        QTest::newRow("a whole number in real notation") << QByteArray("\"2.0\": {\"name\": \"Utes\"}") << "2"
                                                         << "Utes";
        QTest::newRow("a text key kept") << QByteArray("\"fleet-a\": {\"name\": \"Utes\"}") << "fleet-a"
                                         << "Utes";
        QTest::newRow("a negative key skipped") << QByteArray("\"-3\": {\"name\": \"Utes\"}") << QString() << QString();
        QTest::newRow("a fraction skipped") << QByteArray("\"2.5\": {\"name\": \"Utes\"}") << QString() << QString();
        // The doubled backslash leaves a JSON escape in the text, so the tab appears only once the
        // reply is parsed.
        QTest::newRow("a key with a tab skipped")
            << QByteArray("\"a\\tb\": {\"name\": \"Utes\"}") << QString() << QString();
        QTest::newRow("a key of 201 characters skipped")
            << ("\"" + QByteArray(201, 'k') + "\": {\"name\": \"Utes\"}") << QString() << QString();
        QTest::newRow("a blank name skipped") << QByteArray("\"7\": {\"name\": \"   \"}") << QString() << QString();
        QTest::newRow("a name of 201 characters skipped")
            << ("\"7\": {\"name\": \"" + QByteArray(201, 'n') + "\"}") << QString() << QString();
        QTest::newRow("a name that is not text skipped")
            << QByteArray("\"7\": {\"name\": 7}") << QString() << QString();
        QTest::newRow("a value that is not an object skipped")
            << QByteArray("\"7\": \"Utes\"") << QString() << QString();
    }

    void keyRules()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, id);
        QFETCH(QString, name);
        SimClient client(sim(), QStringLiteral("admin"));
        MapCategoryCatalog catalog(*client.api);
        // Wraps the entry into a full reply, for example {"categories": {"7": {"name": "Utes"}}}.
        sim().control().answerRaw(catalogPath, testing::rawJson("{\"categories\": {" + entry + "}}"));
        finish(catalog.load());
        if (id.isEmpty()) {
            QVERIFY(catalog.categories().empty());
            return;
        }
        // Looks for exactly one key, the normalised one: " 12 " must be stored under "12" and not
        // under the original spelling as well.
        QCOMPARE(idsOf(catalog.categories()), QStringList{id});
        QCOMPARE_JSON(catalog.categories()[id.toStdString()]["name"], Json(name.toStdString()));
    }
};

std::unique_ptr<QObject> makeCategoryCatalogTest()
{
    return std::make_unique<CategoryCatalogTest>();
}

} // namespace vantorel

#include "test_map_category_catalog.moc"
