/*
 * Checks the place search and the sheet that shows its results. A query is first read as a
 * coordinate pair, which is answered without a request; otherwise query and token are checked, and
 * only then is the simulated geocoding service asked. Faults planted on the simulator stand for a
 * slow or broken service, and a fake clock drives the time limit, so no test waits for it in real
 * time. The sheet tests go through the same search, but look at what the user sees and at searches
 * that are edited away, replaced or closed.
 */
#include "map_tools_tests.h"

#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "support/core/fake_clock.h"
#include "support/settle_posted_work.h"
#include "support/sim/simulator_fixture.h"

#include "live_map/tools/map_place_search.h"
#include "live_map/tools/map_place_search_sheet.h"
#include "sim/platform_simulator.h"
#include "sim/routes.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace vantorel {

using testing::SimulatorFixture;

namespace {

// These are the full sentences shown to the user. Each group of failures shares one, so the tests
// can tell which check stopped a search, but not the exact cause within it.
const QString unavailable = QStringLiteral("Address search is unavailable. You can still enter coordinates.");
const QString tooLong = QStringLiteral("Enter coordinates or an address of up to 20 words.");
const QString couldNotLoad = QStringLiteral("Address search could not load. Try again.");
const QString outOfRange = QStringLiteral("Latitude must be \u221290 to 90 and longitude \u2212180 to 180.");

// Runs a search that is expected to fail and returns the sentence its error carries.
QString sentenceOf(QCoro::Task<QList<MapPlace>> search)
{
    return testing::failureOf<MapPlaceSearchError>(std::move(search)).sentence();
}

} // namespace

class MapPlaceSearchTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    // The network manager and the clock are passed to each search object, so they have to live
    // longer than the searches made from them.
    QNetworkAccessManager m_network;
    FakeClock m_clock;
    QString m_token;

    SimulatorFixture& sim() { return *m_fixture; }
    // The count covers the whole life of the simulator, which is shared by the tests of this
    // class. Tests therefore compare it with a reading taken beforehand.
    int asked() { return sim().control().requestCount(QString::fromLatin1(MapPlaceSearch::geocodingPath)); }
    MapPlaceSearch search() { return MapPlaceSearch(m_network, m_clock, QUrl(sim().origin())); }

private slots:
    void initTestCase()
    {
        // Created once for the class; the token is derived from the same seed as the simulator's
        // options.
        m_fixture = std::make_unique<SimulatorFixture>();
        sim().useAsAppPlatform();
        m_token = sim::mapboxToken(SimulatorFixture::testOptions().seed);
    }
    // Runs after every test row, so that a stalled or prepared reply cannot leak into the next
    // one.
    void cleanup() { sim().control().clearFaults(); }

    void coordinates_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::newRow("comma") << QStringLiteral("-33.8688, 151.2093") << -33.8688 << 151.2093;
        QTest::newRow("a blank instead") << QStringLiteral("-33.8688 151.2093") << -33.8688 << 151.2093;
        QTest::newRow("signs and blanks around") << QStringLiteral("  +1,2 ") << 1.0 << 2.0;
    }

    // The found place is labelled with the query as typed, apart from the blanks around it. The
    // request count must stay the same.
    void coordinates()
    {
        QFETCH(QString, query);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        MapPlaceSearch places = search();
        const int before = asked();
        // No token needed: nothing is sent.
        const QList<MapPlace> found = testing::run(places.search(query, QString()));
        QCOMPARE(found, (QList<MapPlace>{{query.trimmed(), {latitude, longitude}}}));
        QCOMPARE(asked(), before);
    }

    // Rows that test the query carry a token beginning with pk., so the query must be the cause.
    // The limits are 256 characters and 20 words, each exceeded by one here. "91, 0" is understood
    // as a pair and gets the range sentence, not the one about addresses.
    void refusedBeforeSending_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("sentence");
        const QString token = QStringLiteral("pk.valid");
        QTest::newRow("latitude out of range") << QStringLiteral("91, 0") << token << outOfRange;
        QTest::newRow("longitude out of range") << QStringLiteral("0, 181") << token << outOfRange;
        QTest::newRow("empty") << QStringLiteral("   ") << token << tooLong;
        QTest::newRow("257 characters") << QString(257, u'a') << token << tooLong;
        QTest::newRow("21 words") << QStringLiteral("a ").repeated(21) << token << tooLong;
        QTest::newRow("a semicolon") << QStringLiteral("Main St; drop") << token << tooLong;
        QTest::newRow("no token") << QStringLiteral("Harbour depot") << QString() << unavailable;
        QTest::newRow("a token of another kind")
            << QStringLiteral("Harbour depot") << QStringLiteral("sk.secret") << unavailable;
        // The beginning of this token is right, so the check must look at the whole text and not
        // just at its prefix.
        QTest::newRow("a token with a line feed")
            << QStringLiteral("Harbour depot") << QStringLiteral("pk.abc\n") << unavailable;
        // ".5" is not accepted as a number, so the text is treated as an address. The sentence
        // about the service shows this, because the search got as far as needing a token.
        QTest::newRow("a half number is no pair") << QStringLiteral(".5, 1") << QString() << unavailable;
        QTest::newRow("nor is a bare point") << QStringLiteral("1.,2") << QString() << unavailable;
    }

    // The sentence alone would not prove that the check came first, so the request count is
    // compared as well.
    void refusedBeforeSending()
    {
        QFETCH(QString, query);
        QFETCH(QString, token);
        QFETCH(QString, sentence);
        MapPlaceSearch places = search();
        const int before = asked();
        QCOMPARE(sentenceOf(places.search(query, token)), sentence);
        QCOMPARE(asked(), before);
    }

    // The counterpart of the refused rows: exactly 256 characters and exactly 20 words must still
    // go out. The trailing blank after the last word does not count as another word.
    void longestQueriesAreSent_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("256 characters") << QString(256, u'z');
        QTest::newRow("20 words") << QStringLiteral("zz ").repeated(20);
    }

    void longestQueriesAreSent()
    {
        QFETCH(QString, query);
        MapPlaceSearch places = search();
        const int before = asked();
        // Nothing matches these texts, so an empty list is the right answer and not an error.
        QVERIFY(testing::run(places.search(query, m_token)).isEmpty());
        QCOMPARE(asked(), before + 1);
    }

    // The query goes out trimmed, with a limit of five and without autocompletion. Five results
    // come back, so the list is filled up to that limit.
    void addressesFromTheService()
    {
        MapPlaceSearch places = search();
        const QList<MapPlace> found = testing::run(places.search(QStringLiteral(" queensland "), m_token));
        QCOMPARE(found.size(), 5);
        // A feature without a full address is named by its name.
        QVERIFY(found[0].label.endsWith(QStringLiteral(", Queensland")));
        QVERIFY(!found[1].label.contains(u','));
        const sim::SimRequest sent = sim().control().lastRequest(QString::fromLatin1(MapPlaceSearch::geocodingPath));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("q")), QStringLiteral("queensland"));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("limit")), QStringLiteral("5"));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("autocomplete")), QStringLiteral("false"));
    }

    // The places the demo itself names are found again: a site as an asset there is addressed,
    // a road its fleet drives, and a street address that reverse geocoding wrote.
    void theDemosOwnAddressesAreFound_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("first");
        QTest::newRow("an asset's address at a site") << "Eagle Farm depot, Brisbane QLD"
                                                      << "Eagle Farm depot, Harbourline Group, Queensland";
        QTest::newRow("a road the fleet drives") << "sandgate road" << "Sandgate Road, Brisbane, Queensland";
        QTest::newRow("a street address with its number")
            << "57 Ann Street, Brisbane QLD 4000, Australia" << "57 Ann Street, Brisbane QLD 4000, Australia";
    }

    // Besides the label, the point is checked to lie within 0.3 degrees of 27.47 south, 153.02
    // east. Swapped coordinates would fail this at once.
    void theDemosOwnAddressesAreFound()
    {
        QFETCH(QString, query);
        QFETCH(QString, first);
        MapPlaceSearch places = search();
        const QList<MapPlace> found = testing::run(places.search(query, m_token));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().label, first);
        const GeoPoint at = found.first().point;
        QVERIFY(std::abs(at.latitude + 27.47) < 0.3 && std::abs(at.longitude - 153.02) < 0.3);
    }

    // The site is found by its name in the test above, but a site has no house number, so putting
    // 12 in front must leave nothing rather than a near match.
    void aHouseNumberFindsNoSite()
    {
        MapPlaceSearch places = search();
        QVERIFY(testing::run(places.search(QStringLiteral("12 Eagle Farm depot"), m_token)).isEmpty());
    }

    // Separates a failed answer from one that merely holds nothing usable. A bad status, a body
    // that is not JSON and a redirect are errors; JSON without a usable feature gives an empty
    // list.
    void serviceFailures_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("failed");
        QTest::newRow("a refused status") << testing::rawJson(R"({"message": "busy"})", 503) << true;
        QTest::newRow("a body that is no JSON") << testing::rawHtml(QStringLiteral("<p>maintenance</p>")) << true;
        QTest::newRow("a redirect is not followed")
            << testing::rawReply(302, {{"Location", "https://elsewhere.test/"}}, QByteArray()) << true;
        QTest::newRow("no features list") << testing::rawJson(R"({"features": {"a": 1}})") << false;
        // Each entry breaks one rule: not an object, only one coordinate, latitude 95, a blank
        // name, a coordinate given as text. Coordinates come as longitude, then latitude, so 95 is
        // the latitude in [10, 95]. One bad entry must not turn the whole answer into an error.
        QTest::newRow("unusable features")
            << testing::rawJson(R"({"features": [3, {"geometry": {"coordinates": [1]}, "properties": {"name": "x"}},
                 {"geometry": {"coordinates": [10, 95]}, "properties": {"name": "pole"}},
                 {"geometry": {"coordinates": [10, 5]}, "properties": {"name": "   "}},
                 {"geometry": {"coordinates": ["10", 5]}, "properties": {"name": "text"}}]})")
            << false;
    }

    void serviceFailures()
    {
        QFETCH(QByteArray, raw);
        QFETCH(bool, failed);
        sim().control().answerRaw(QString::fromLatin1(MapPlaceSearch::geocodingPath), raw);
        MapPlaceSearch places = search();
        // Started rather than run to the end, because the row decides whether a result or a
        // failure is collected.
        auto pending = testing::start(places.search(QStringLiteral("depot"), m_token));
        if (failed)
            QCOMPARE(pending.failure<MapPlaceSearchError>().sentence(), couldNotLoad);
        else
            QVERIFY(pending.get().isEmpty());
    }

    void givesUpAfterFifteenSeconds()
    {
        sim().control().stallReply(QString::fromLatin1(MapPlaceSearch::geocodingPath));
        MapPlaceSearch places = search();
        const int before = asked();
        auto pending = testing::start(places.search(QStringLiteral("depot"), m_token));
        // The clock may move only after the request has arrived; the test is about a service that
        // was asked and stays silent.
        QVERIFY(testing::waitUntil([&] { return asked() > before; }));
        // At 14.9 seconds the search must still be waiting, and the next step takes it to 15.1,
        // just past the limit. Posted work is settled in between, so that an early timeout would
        // show.
        m_clock.advance(std::chrono::milliseconds(14'900));
        testing::settlePostedWork();
        QVERIFY(!pending.isDone());
        m_clock.advance(std::chrono::milliseconds(200));
        QCOMPARE(pending.failure<MapPlaceSearchError>().sentence(), couldNotLoad);
    }

    void cancelAbortsTheRequest()
    {
        sim().control().stallReply(QString::fromLatin1(MapPlaceSearch::geocodingPath));
        MapPlaceSearch places = search();
        auto pending = testing::start(places.search(QStringLiteral("depot"), m_token));
        // The clock does not move in this test, so the failure can only come from cancel() and not
        // from the time limit.
        places.cancel();
        QCOMPARE(pending.failure<MapPlaceSearchError>(2000).sentence(), couldNotLoad);
    }
};

// Has its own simulator, clock and token, so its request counts and faults are separate from those
// of the search tests.
class MapPlaceSearchSheetTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    QNetworkAccessManager m_network;
    FakeClock m_clock;
    QString m_token;

    SimulatorFixture& sim() { return *m_fixture; }
    int asked() { return sim().control().requestCount(QString::fromLatin1(MapPlaceSearch::geocodingPath)); }
    // A null token, which is also the default, stands for the one the simulator accepts; a token
    // that is not null is used as given. The sheet takes ownership of its search.
    std::unique_ptr<MapPlaceSearchSheet> sheet(QString token = {})
    {
        return std::make_unique<MapPlaceSearchSheet>(
            std::make_unique<MapPlaceSearch>(m_network, m_clock, QUrl(sim().origin())),
            token.isNull() ? m_token : token);
    }

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<SimulatorFixture>();
        sim().useAsAppPlatform();
        m_token = sim::mapboxToken(SimulatorFixture::testOptions().seed);
    }
    void cleanup() { sim().control().clearFaults(); }

    // A coordinate pair needs neither a token nor a request, yet the result still arrives through
    // the event loop, hence the wait for busy() to end. The subtitle shows the point with five
    // decimals.
    void coordinatesAreListedAtOnceAndChosen()
    {
        auto s = sheet(QStringLiteral(""));
        const int before = asked();
        s->setQuery(QStringLiteral(" -33.8688 151.2093 "));
        s->submit();
        QVERIFY(testing::waitUntil([&] { return !s->busy(); }));
        QCOMPARE(asked(), before);
        QCOMPARE(s->results(), (QList<MapPlace>{{QStringLiteral("-33.8688 151.2093"), {-33.8688, 151.2093}}}));
        QCOMPARE(s->resultRows().first().toMap().value("subtitle").toString(), QStringLiteral("-33.86880, 151.20930"));

        QSignalSpy chosen(s.get(), &MapPlaceSearchSheet::placeChosen);
        QSignalSpy closed(s.get(), &MapPlaceSearchSheet::closed);
        s->choose(1); // past the list: nothing
        QCOMPARE(closed.size(), 0);
        // Choosing a row reports the place and closes the sheet, each with one signal.
        s->choose(0);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().value<MapPlace>().point.longitude, 151.2093);
        QCOMPARE(closed.size(), 1);
    }

    // An empty result is shown as a sentence too, although the search itself reports no error for
    // it. Rows with a null token use the simulator's own, so "no match" really asks the service.
    void sentencesShowUnderTheButton_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("out of range") << QStringLiteral("91, 0") << QString() << outOfRange;
        QTest::newRow("no token") << QStringLiteral("Harbour depot") << QStringLiteral("") << unavailable;
        QTest::newRow("no match") << QStringLiteral("zzqx") << QString() << QStringLiteral("No matching addresses found.");
    }

    void sentencesShowUnderTheButton()
    {
        QFETCH(QString, query);
        QFETCH(QString, token);
        QFETCH(QString, sentence);
        auto s = sheet(token);
        s->setQuery(query);
        s->submit();
        QVERIFY(testing::waitUntil([&] { return !s->busy(); }));
        QCOMPARE(s->message(), sentence);
        QVERIFY(s->results().isEmpty());
        QCOMPARE(s->submitLabel(), QStringLiteral("Find place"));
    }

    // Changing the text makes the running search stale: the sheet is free at once, and whatever
    // the old search still brings must be ignored.
    void anEditDropsTheSearchInFlight()
    {
        sim().control().stallReply(QString::fromLatin1(MapPlaceSearch::geocodingPath));
        auto s = sheet();
        const int before = asked();
        s->setQuery(QStringLiteral("depot"));
        s->submit();
        QVERIFY(testing::waitUntil([&] { return asked() > before; }));
        s->setQuery(QStringLiteral("depot 2"));
        QVERIFY(!s->busy());
        // The stalled search gives up on the clock; its failure is never shown.
        m_clock.advance(std::chrono::seconds(16));
        testing::settlePostedWork();
        QVERIFY(s->message().isEmpty());
        QVERIFY(!s->busy());
    }

    // The second submit comes while the first is still running. The sheet must end with the five
    // results of one search and no trace of the replaced one, whose failure would otherwise show
    // as a message.
    void aNewSubmitReplacesTheOld()
    {
        auto s = sheet();
        s->setQuery(QStringLiteral("queensland"));
        s->submit();
        QVERIFY(s->busy());
        QCOMPARE(s->submitLabel(), QStringLiteral("Searching…"));
        s->submit();
        QVERIFY(testing::waitUntil([&] { return !s->busy(); }));
        QCOMPARE(s->results().size(), 5);
        QVERIFY(s->message().isEmpty());
    }

    // Closing aborts the request and emits closed once. A later submit sends nothing, which is why
    // the count stays one above the first reading.
    void closingDuringASearchEndsIt()
    {
        sim().control().stallReply(QString::fromLatin1(MapPlaceSearch::geocodingPath));
        auto s = sheet();
        const int before = asked();
        s->setQuery(QStringLiteral("depot"));
        s->submit();
        QVERIFY(testing::waitUntil([&] { return asked() > before; }));
        QSignalSpy closed(s.get(), &MapPlaceSearchSheet::closed);
        s->close();
        QCOMPARE(closed.size(), 1);
        testing::settlePostedWork();
        // Closed, the sheet takes no more searches and the aborted one changes nothing.
        s->submit();
        QCOMPARE(asked(), before + 1);
        QVERIFY(s->message().isEmpty());
        // Destroyed with the aborted search behind it; settling once more runs any posted work
        // that might still refer to the sheet.
        s.reset();
        testing::settlePostedWork();
    }
};

// Both factories return a QObject, since the two classes are defined only in this source file.
std::unique_ptr<QObject> makeMapPlaceSearchSheetTest()
{
    return std::make_unique<MapPlaceSearchSheetTest>();
}

std::unique_ptr<QObject> makeMapPlaceSearchTest()
{
    return std::make_unique<MapPlaceSearchTest>();
}

} // namespace vantorel

#include "test_map_place_search.moc"
