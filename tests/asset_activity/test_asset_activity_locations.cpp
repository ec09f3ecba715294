/*
 * Drives the location lookup repository against a simulated platform and map service, and checks
 * its reply parsers directly. The parser tests feed hand-built JSON to free functions. The lookup
 * tests build a repository on the fixture, resolve an item's places, then compare the results with
 * the number of requests the simulator counted. Time is virtual, so a lookup that waits between
 * requests moves on when a test advances the clock. The simulator is rebuilt for every test and
 * data row, so request counts start afresh.
 */
#include "asset_activity_tests.h"

#include "live_map/activity/asset_activity_locations.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "sim/platform_simulator.h"
#include "support/settle_posted_work.h"

#include <QTest>

#include <cmath>

namespace vantorel {

using namespace testing;
using namespace asset_activity_locations;

namespace {

const QString reverse = QString::fromLatin1(reversePath);
const QString stations = QString::fromLatin1(stationsPath);

/// A point `metres` north of (-27.5, 153.0): along a meridian the haversine is exact.
double north(double metres)
{
    // Metres become radians by dividing by the earth radius, then degrees. For example 150 m gives
    // about 0.00135 degrees. The radius has to agree with the one used by the code under test, or
    // the rows at the 150 m limit would shift.
    return -27.5 + metres / 6'371'000.0 * 180 / M_PI;
}

// Builds one GeoJSON feature at 153.0 east, which passes every station check unless the caller
// changes something. Members of extra replace whole properties, so passing a category list swaps
// the list instead of adding to it.
Json station(double metres, const Json& extra = Json::object(), const std::string& name = "Fuel")
{
    Json properties{{"name", name}, {"poi_category_ids", {"gas_station"}}};
    // Rows that only want another name pass empty braces, which make a null Json. Calling update
    // with null throws, so it has to be skipped here.
    if (extra.is_object())
        properties.update(extra);
    // GeoJSON puts longitude before latitude, the reverse of the argument order of place and
    // stationFromReply.
    return {{"properties", properties}, {"geometry", {{"type", "Point"}, {"coordinates", {153.0, north(metres)}}}}};
}

AssetActivityItem item(AssetActivityKind kind, QList<AssetActivityLocation> places)
{
    AssetActivityItem out;
    out.id = QStringLiteral("test:1");
    out.kind = kind;
    out.storedLocations = std::move(places);
    return out;
}

// Without an address the repository has to ask for one. The last argument marks the place as
// wanting a station, which by itself is not enough: recordedAddressesAndOtherKinds shows that the
// item's kind counts too.
AssetActivityLocation place(double latitude, double longitude, std::optional<QString> address = {},
                            bool stationSearch = false)
{
    return {QStringLiteral("Location"), std::move(address), latitude, longitude, stationSearch};
}

} // namespace

class AssetActivityLocationsTest : public QObject
{
    Q_OBJECT

    std::optional<DispatchOnSimulator> m_sim;
    // The repository reads this through a callback, so a test can clear it after the repository
    // exists and the next lookup sees the change.
    bool m_active = true;

    SimulatorFixture& sim() { return m_sim->fixture; }
    SimClient& client() { return m_sim->client; }

    // The result keeps a reference to the fixture's client and a callback that captures this test
    // object. It therefore has to be gone before cleanup destroys the simulator, which holds
    // because every test keeps it in a local variable.
    std::unique_ptr<NativeAssetActivityLocationRepository> repository()
    {
        AssetActivityLocationOptions options;
        options.service = QUrl(sim().origin());
        return std::make_unique<NativeAssetActivityLocationRepository>(*client().api, client().session.reader(),
                                                                       [this] { return m_active; }, options);
    }

    /// Lets the task end, moving virtual time on in small steps so the spacing between requests passes.
    template <typename T>
    Pending<T> settle(QCoro::Task<T> task)
    {
        Pending<T> pending(std::move(task));
        for (int i = 0; i < 400 && !pending.isDone(); ++i) {
            // Real time comes first, so that a reply already on its way can arrive before the
            // clock moves. The clock advances by 130 ms only if the task is still open, just over
            // the 125 ms spacing between requests. The 400 rounds add up to at most 52 s of
            // virtual time, after which the task is handed back even if unfinished.
            waitUntil([&] { return pending.isDone(); }, 25);
            if (!pending.isDone())
                client().clock.advance(std::chrono::milliseconds(130));
        }
        return pending;
    }

    // Use this where the lookup should succeed. Tests that expect an exception call settle
    // themselves and ask the pending task for its failure.
    template <typename T>
    T runOn(QCoro::Task<T> task)
    {
        return settle(std::move(task)).get(1000);
    }

    int count(const QString& path) { return sim().control().requestCount(path); }

private slots:
    // An empty expected name means that no station may be found. Qt Test builds the rows before
    // init runs, so no data function here may touch the simulator.
    void stationReply_data()
    {
        QTest::addColumn<Json>("features");
        QTest::addColumn<QString>("name");

        // The search radius is 150 m and includes its edge, so this row and the next sit on either
        // side of it.
        QTest::newRow("150 m is kept") << Json::array({station(150)}) << "Fuel";
        QTest::newRow("150.5 m is not") << Json::array({station(150.5)}) << "";
        // The farther station is listed first, so taking the first acceptable one would fail this
        // row.
        QTest::newRow("the nearer of two") << Json::array({station(120, {}, "Far"), station(60, {}, "Near")}) << "Near";
        QTest::newRow("of two as near, the first") << Json::array({station(60, {}, "First"), station(60, {}, "Second")})
                                                   << "First";
        // Together with the next row this shows that the status is matched without regard to case,
        // and that a longer text containing the word also counts as closed.
        QTest::newRow("closed in capitals") << Json::array({station(10, {{"operational_status", "PERMANENTLY CLOSED"}})})
                                            << "";
        // A closed station is passed over and does not end the search: the one at 10 m is dropped
        // and the one at 90 m is returned.
        QTest::newRow("closed") << Json::array({station(10, {{"operational_status", "closed"}}), station(90)}) << "Fuel";
        QTest::newRow("a null status is open") << Json::array({station(10, {{"operational_status", nullptr}})})
                                               << "Fuel";
        QTest::newRow("another category") << Json::array({station(10, {{"poi_category_ids", {"cafe"}}})}) << "";
        QTest::newRow("a name over 200 characters")
            << Json::array({station(10, {}, std::string(201, 'n'))}) << "";
        QTest::newRow("the name is trimmed") << Json::array({station(10, {}, "  Trim Fuel  ")}) << "Trim Fuel";
        Json line = station(10);
        line["geometry"]["type"] = "LineString";
        QTest::newRow("not a point") << Json::array({line}) << "";
        Json zero = station(10);
        zero["geometry"]["coordinates"] = {0, 0};
        QTest::newRow("at 0, 0") << Json::array({zero}) << "";
    }

    void stationReply()
    {
        QFETCH(Json, features);
        // The centre is the same point that north measures from, so the metres given in each row
        // are the distances the parser works out.
        const std::optional<AssetActivityStation> found = stationFromReply(Json{{"features", features}}, -27.5, 153.0);
        QTEST(found ? found->name : QString(), "name");
    }

    // An empty expected address stands for no address at all, since the test turns a missing value
    // into an empty string.
    void addressReply_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<QString>("address");

        QTest::newRow("full address") << Json{{"features", {{{"properties", {{"full_address", " 1 Main St "}}}}}}}
                                      << "1 Main St";
        // A full address made of spaces counts as missing, so the parser falls back to the name
        // and the place joined by a comma.
        QTest::newRow("name and place") << Json{{"features",
                                                 {{{"properties",
                                                    {{"full_address", "  "}, {"name", "Depot"}, {"place_formatted", "Rocklea"}}}}}}}
                                        << "Depot, Rocklea";
        QTest::newRow("place only") << Json{{"features", {{{"properties", {{"place_formatted", "Rocklea"}}}}}}}
                                    << "Rocklea";
        QTest::newRow("no features") << Json{{"features", Json::array()}} << "";
        QTest::newRow("a feature without properties") << Json{{"features", {{{"type", "Feature"}}}}} << "";
    }

    void addressReply()
    {
        QFETCH(Json, reply);
        QTEST(addressFromReply(reply).value_or(QString()), "address");
    }

    void stationBoxLimits_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<bool>("box");

        QTest::newRow("Brisbane") << -27.5 << 153.0 << true;
        // This point is about 11 m from the pole, much less than the search radius, so no ordinary
        // latitude and longitude box fits around it.
        QTest::newRow("near the pole") << 89.9999 << 10.0 << false;
        // At the equator 0.0005 degrees is about 56 m, so a box reaching 150 m east would pass
        // longitude 180, and none is returned.
        QTest::newRow("across longitude 180") << 0.0 << 179.9995 << false;
    }

    void stationBoxLimits()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QTEST(stationBox(latitude, longitude).has_value(), "box");
    }

    // Runs before every test and every data row. The flag has to be set again because
    // disposedOrHiddenRefuses clears it on the same test object.
    void init()
    {
        m_sim.emplace();
        m_active = true;
    }

    void cleanup() { m_sim.reset(); }

    void refuelGetsAddressAndStation()
    {
        const auto repo = repository();
        const QList<ResolvedAssetActivityLocation> first =
            runOn(repo->resolve(item(AssetActivityKind::refuel, {place(-27.5, 153.02, {}, true)})));
        QCOMPARE(first.size(), 1);
        QVERIFY(first[0].address && first[0].address->endsWith(QStringLiteral("Brisbane QLD 4000, Australia")));
        // The closed station is nearer and the cafe nearer still; the open station 90 m east wins.
        QVERIFY(first[0].station);
        QVERIFY(first[0].station->name.startsWith(QStringLiteral("Depot Fuel")));
        QVERIFY(std::abs(first[0].station->distanceMetres - 90) < 0.5);
        QCOMPARE(count(reverse), 1);
        QCOMPARE(count(stations), 1);

        const sim::SimRequest sent = sim().control().lastRequest(reverse);
        // The coordinates go out in their shortest form, without padding zeros: -27.5 and not
        // -27.50000.
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("longitude")), QStringLiteral("153.02"));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("latitude")), QStringLiteral("-27.5"));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("types")), QStringLiteral("address"));
        QCOMPARE(sent.header("accept"), QByteArray("application/json"));

        // The same position to five decimals: answered from the caches, without a request.
        const QList<ResolvedAssetActivityLocation> again =
            runOn(repo->resolve(item(AssetActivityKind::refuel, {place(-27.500001, 153.020001, {}, true)})));
        QCOMPARE(again[0].address, first[0].address);
        QCOMPARE(again[0].station, first[0].station);
        QCOMPARE(count(reverse), 1);
        QCOMPARE(count(stations), 1);
    }

    void recordedAddressesAndOtherKinds()
    {
        const auto repo = repository();
        const QList<ResolvedAssetActivityLocation> refuel =
            runOn(repo->resolve(item(AssetActivityKind::refuel, {place(-27.45, 153.05, QStringLiteral(" 1 Main St "), true)})));
        // A recorded address is trimmed and used as it is, which saves the address request. The
        // station search still runs, as the counts below show.
        QCOMPARE(refuel[0].address, std::optional<QString>(QStringLiteral("1 Main St")));
        QVERIFY(refuel[0].station);
        QCOMPARE(count(reverse), 0);
        QCOMPARE(count(stations), 1);

        // Only a refuel searches for stations; a place without a position asks nothing.
        AssetActivityLocation nowhere;
        nowhere.label = QStringLiteral("Location");
        const QList<ResolvedAssetActivityLocation> stop =
            runOn(repo->resolve(item(AssetActivityKind::stop, {place(-27.46, 153.06, {}, true), nowhere})));
        // Results match the places one to one and in order, so a place that cannot be looked up
        // still gets an entry.
        QCOMPARE(stop.size(), 2);
        QVERIFY(stop[0].address);
        QVERIFY(!stop[0].station);
        QVERIFY(!stop[1].address);
        QCOMPARE(count(reverse), 1);
        QCOMPARE(count(stations), 1);
    }

    void requestsAreSpacedOnTheClock()
    {
        const auto repo = repository();
        // The task is held directly and not passed to settle, which would advance the clock and
        // hide the spacing this test measures.
        Pending<QList<ResolvedAssetActivityLocation>> pending(
            repo->resolve(item(AssetActivityKind::trip, {place(-27.41, 153.01), place(-27.42, 153.02)})));
        QVERIFY(waitUntil([&] { return count(reverse) == 1; }, 10000));
        // The first answer is in and the second request waits out the spacing on the clock.
        QVERIFY(waitUntil([&] { return client().clock.msUntilNextTimer() == 125; }, 10000));
        // Lets work that is already queued run, so that a second request sent too early would show
        // up in the count below.
        settlePostedWork();
        QCOMPARE(count(reverse), 1);
        client().clock.advance(std::chrono::milliseconds(125));
        QVERIFY(waitUntil([&] { return count(reverse) == 2; }, 10000));
        const QList<ResolvedAssetActivityLocation> both = pending.get();
        QVERIFY(both[0].address && both[1].address);
        QVERIFY(*both[0].address != *both[1].address);
    }

    void oversizedReplyGivesNothing()
    {
        // The body is valid JSON with a usable address, and just over 2 MiB long. Only its size
        // can be the reason that no address comes back.
        const QByteArray big = "{\"features\":[{\"properties\":{\"full_address\":\"x\"}}],\"pad\":\""
            + QByteArray(2 * 1024 * 1024, 'a') + "\"}";
        sim().control().answerRaw(reverse, rawJson(big));
        const auto repo = repository();
        const QList<ResolvedAssetActivityLocation> out =
            runOn(repo->resolve(item(AssetActivityKind::stop, {place(-27.47, 153.07)})));
        QVERIFY(!out[0].address);
    }

    // A geocoder that never ends its body: the lookup gives up once 1 MiB has come in, without
    // waiting for its time limit (virtual time stands still here) and with no address.
    void endlessReplyIsCutAtOneMiB()
    {
        sim().control().answerEndless(reverse);
        // The count is taken before the lookup so that the last check can ask for exactly one more
        // cut body.
        const int cut = sim().control().bodiesCutShort();
        const auto repo = repository();
        Pending<QList<ResolvedAssetActivityLocation>> pending(repo->resolve(item(AssetActivityKind::stop, {place(-27.46, 153.06)})));
        QVERIFY(waitUntil([&] { return pending.isDone(); }, 10000));
        QVERIFY(!pending.get()[0].address);
        QCOMPARE(count(reverse), 1);
        // The simulator may notice the closed connection a little after the lookup has ended, so
        // this check waits for the count to change.
        QVERIFY(waitUntil([&] { return sim().control().bodiesCutShort() == cut + 1; }, 5000));
    }

    // A token the platform hands out that is not of the public form is never sent: every lookup
    // answers nothing without a request, and a later lookup does not prepare it again.
    void nonPublicTokenSendsNothing_data()
    {
        // The rows break the public form in different ways: another prefix, characters that are
        // not allowed, and nothing after the prefix.
        QTest::addColumn<QString>("token");
        QTest::newRow("a secret token") << "sk.eyJ1IjoidmFudG9yZWwifQ.secret";
        QTest::newRow("public prefix, other characters") << "pk.eyJ1Ijoi+dmFudG9y/ZWwifQ==";
        QTest::newRow("public prefix, nothing after the dot") << "pk.";
    }

    void nonPublicTokenSendsNothing()
    {
        QFETCH(QString, token);
        sim().control().setMapPageToken(token);
        const QString mapPage = QStringLiteral("/map/");
        const auto repo = repository();
        const QList<ResolvedAssetActivityLocation> first =
            runOn(repo->resolve(item(AssetActivityKind::refuel, {place(-27.45, 153.05, {}, true)})));
        QCOMPARE(first.size(), 1);
        QVERIFY(!first[0].address);
        QVERIFY(!first[0].station);
        // At least one page read proves that the first lookup did fetch the token and then refused
        // it. The number is kept to show that the second lookup reads nothing more.
        const int pageReads = count(mapPage);
        QVERIFY(pageReads >= 1);
        // Another position: still nothing asked, of the map service or of the platform.
        sim().control().setMapPageToken(std::nullopt);
        const QList<ResolvedAssetActivityLocation> second =
            runOn(repo->resolve(item(AssetActivityKind::refuel, {place(-27.46, 153.06, {}, true)})));
        QVERIFY(!second[0].address);
        QVERIFY(!second[0].station);
        QCOMPARE(count(reverse), 0);
        QCOMPARE(count(stations), 0);
        QCOMPARE(count(mapPage), pageReads);
    }

    // The repository belongs to the session it first worked with. When the session value changes,
    // the next lookup fails before any request, so the count stays at the one made by the first
    // lookup. The second position differs, so a cached answer cannot hide the check.
    void changedSessionFailsTheNextLookup()
    {
        const auto repo = repository();
        runOn(repo->resolve(item(AssetActivityKind::stop, {place(-27.48, 153.08)})));
        client().session.value = QStringLiteral("another-session");
        const LiveMapException e =
            settle(repo->resolve(item(AssetActivityKind::stop, {place(-27.49, 153.09)}))).failure<LiveMapException>(1000);
        QCOMPARE(e.message(), accountChanged.toString());
        QVERIFY(e.needsSignIn());
        QCOMPARE(count(reverse), 1);
    }

    void disposedOrHiddenRefuses_data()
    {
        QTest::addColumn<bool>("dispose");
        QTest::newRow("disposed") << true;
        QTest::newRow("no longer shown") << false;
    }

    // Disposing the repository and hiding its view lead to the same refusal. Unlike a changed
    // account, it does not ask the user to sign in again.
    void disposedOrHiddenRefuses()
    {
        QFETCH(bool, dispose);
        const auto repo = repository();
        if (dispose)
            repo->dispose();
        else
            m_active = false;
        const LiveMapException e =
            settle(repo->resolve(item(AssetActivityKind::stop, {place(-27.4, 153.1)}))).failure<LiveMapException>(1000);
        QCOMPARE(e.message(), noLongerVisible.toString());
        QVERIFY(!e.needsSignIn());
        QCOMPARE(count(reverse), 0);
    }
};

// The test class is known only in this source file, so the caller receives it as a plain QObject.
std::unique_ptr<QObject> makeAssetActivityLocationsTest()
{
    return std::make_unique<AssetActivityLocationsTest>();
}

} // namespace vantorel

#include "test_asset_activity_locations.moc"
