/*
 * Runs the watchlist facts client against a simulated platform and checks what it sends, what it
 * accepts and when it stops. One simulator serves all the tests of the class, while each test
 * opens its own client with its own session and clock. A fetch groups assets by client, splits the
 * groups into batches, sends them one after another and merges the replies into one snapshot. Most
 * tests take the request count first and compare with it afterwards, which shows whether a request
 * was sent as well as how the fetch ended. Delays, faults and raw replies are set on the simulator
 * before the fetch starts.
 */
#include "fleet_tests.h"
#include "json_members.h"

#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"

#include "config.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/fleet/map_watchlist_facts_client.h"

#include <QElapsedTimer>
#include <QTest>

namespace vantorel {

using testing::failureOf;
using testing::rawJson;
using testing::run;
using testing::SimClient;
using testing::SimulatorFixture;
using testing::start;
using testing::waitUntil;
using namespace std::chrono_literals;

namespace {

// Also the key under which the simulator counts, delays, fails and answers requests. If it no
// longer matched the path the client uses, the counts would stay still and the faults would not
// take effect.
const QString factsPath = QStringLiteral("/map-view/native-watchlist-facts/");
// The planner sees clients 2 and 3; its website user id is 3.
const QString planner = QStringLiteral("planner");
// Text, as in the replies: a numeric 3 is refused by `verifiesTheReply`.
const QString plannerId = QStringLiteral("3");

/// An asset the map would hold: `id` with the given raw "client_id" (none leaves it out).
LiveMapAsset assetOf(const QString& id, std::optional<int> clientId)
{
    // Starts as an object so that an asset without a client is `{}` and not a JSON null.
    Json record = Json::object();
    if (clientId)
        record["client_id"] = *clientId;
    return LiveMapAsset::fromJson(id, std::move(record));
}

QStringList idsSent(const sim::SimRequest& request)
{
    QStringList ids;
    // Kept in a named value because `at` returns a reference into it; looping over the temporary
    // directly would leave that reference dangling. Reading the ids as strings also throws if the
    // client ever sends them as numbers.
    const Json body = decodeJson(request.body);
    for (const Json& id : body.at("asset_ids"))
        ids.append(QString::fromStdString(id.get<std::string>()));
    return ids;
}

// With `{}` this is a reply the client accepts from the planner's account, with no assets in it.
// Rows replace one member at a time, so a refusal can be put down to that member.
QByteArray replyWith(const QByteArray& members)
{
    return encodeJson(
        testing::withMembers(decodeJson(R"({"version": 1, "website_user_id": "3", "observed_at": "2026-03-05T10:00:00Z",
                       "freshness_minutes": 15, "assets": []})"),
                             members));
}

} // namespace

class WatchlistFactsClientTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;

    SimulatorFixture& sim() { return *m_fixture; }
    // The count runs on across the tests, as the simulator is shared. Compare it with a value
    // taken earlier in the same test, not with a fixed number.
    int requests() { return sim().control().requestCount(factsPath); }

    /// The sim's own records of a client's assets, as the map holds them.
    QList<LiveMapAsset> fleetOf(int clientId)
    {
        QList<LiveMapAsset> assets;
        for (const int id : sim().control().assetIdsOfClient(clientId))
            assets.append(LiveMapAsset::fromJson(QString::number(id), decodeJson(sim().control().assetJson(id))));
        return assets;
    }

    // The defaults describe the ordinary case: the user id is known and the load stays wanted.
    // Tests override just the part they are about.
    static NativeWatchlistFactsApi factsApi(
        SimClient& client, std::optional<QString> websiteUserId = plannerId,
        NativeWatchlistFactsApi::IsActive isActive = [] { return true; })
    {
        return NativeWatchlistFactsApi(*client.api, std::move(websiteUserId), std::move(isActive));
    }

private slots:
    void initTestCase()
    {
        // The fixture has to exist before any test runs, since `sim()` dereferences it unchecked.
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
    }

    void cleanupTestCase()
    {
        // The override is static and outlives this object, so it is lifted here and not left for
        // tests that run later in the process. The simulator goes last.
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
        m_fixture.reset();
    }

    // QTest calls this after each test and each data row, including those that return early from a
    // failed check. Restoring the state here and not at the end of a test keeps one failure from
    // spreading to the next.
    void cleanup()
    {
        sim().control().clearFaults();
        sim().control().setWatchlistsEnabled(true);
    }

    void sendsEachClientUnderItsOwnScope()
    {
        SimClient client(sim(), planner);
        const QList<LiveMapAsset> two = fleetOf(2);
        const QList<LiveMapAsset> three = fleetOf(3);
        QVERIFY(two.size() >= 2 && three.size() >= 2);
        // Interleaved in the list; a client-3 asset that claims client 2 travels with client 2.
        const QString claimsTwo = three.at(1).assetId();
        // Five assets in three groups: client 2 has the first and third, client 3 the second, and
        // the last two have no client. Grouping goes by the client the asset claims, not by who
        // owns it.
        const QList<LiveMapAsset> fetched{two.at(0), three.at(0), assetOf(claimsTwo, 2),
                                          assetOf(two.at(1).assetId(), std::nullopt),
                                          assetOf(three.last().assetId(), std::nullopt)};
        const int before = requests();
        // Without a known user id the client reads it from the platform's profile page.
        const NativeWatchlistFactsSnapshot snapshot = run(factsApi(client, std::nullopt).fetch({}, fetched));
        // One request per group. The lookup of the user id goes to another path, so it does not
        // add to this count.
        QCOMPARE(requests(), before + 3);
        QVERIFY(snapshot.factsFor(two.at(0).assetId()));
        QVERIFY(snapshot.factsFor(three.at(0).assetId()));
        // Sent under client 2, the client-3 asset is not in that request's scope.
        QVERIFY(!snapshot.factsFor(claimsTwo));
        // These two belong to different clients yet both come back, because a request without a
        // client header covers all the planner can see.
        QVERIFY(snapshot.factsFor(two.at(1).assetId()));
        QVERIFY(snapshot.factsFor(three.last().assetId()));
        // Five were asked for and one fell outside its request's scope. Its absence is not an
        // error, and the other facts are kept.
        QCOMPARE(snapshot.facts().size(), 4);
        // The group without a client goes last, without a client header, in list order.
        const sim::SimRequest last = sim().control().lastRequest(factsPath);
        QVERIFY(!last.hasHeader("x-vantorel-map-client"));
        // Taken from the last request, which also proves that the group without a client was sent
        // after the others.
        QCOMPARE(idsSent(last), QStringList({two.at(1).assetId(), three.last().assetId()}));
        QVERIFY(!last.header("x-csrftoken").isEmpty());
    }

    void splitsAClientIntoBatchesOf500()
    {
        SimClient client(sim(), planner);
        QList<LiveMapAsset> assets = fleetOf(3);
        const QString first = assets.first().assetId();
        // Ids the platform does not know fill the list up to 1,001; the reply leaves them out.
        for (int id = 900000; assets.size() < 1001; ++id)
            assets.append(assetOf(QString::number(id), 3));
        const int before = requests();
        const NativeWatchlistFactsSnapshot snapshot = run(factsApi(client).fetch({}, assets));
        // 1,001 ids make batches of 500, 500 and 1. With 1,000 there would be two requests, so the
        // one extra id shows that the remainder is not dropped.
        QCOMPARE(requests(), before + 3);
        const sim::SimRequest last = sim().control().lastRequest(factsPath);
        QCOMPARE(last.header("x-vantorel-map-client"), QByteArray("3"));
        // The last batch holds the single id left over, which is the last in the list, so
        // splitting keeps the order.
        QCOMPARE(idsSent(last), QStringList({assets.last().assetId()}));
        QCOMPARE(snapshot.facts().size(), fleetOf(3).size());
        QCOMPARE(snapshot.factsFor(first)->assetId(), first);
    }

    void sendsOneRequestAtATime()
    {
        SimClient client(sim(), planner);
        const QList<LiveMapAsset> assets{fleetOf(2).first(), fleetOf(3).first()};
        const int before = requests();
        // The reply is held long enough for a second request sent in parallel to show up at once,
        // well under the limit checked below.
        sim().control().delayEndpoint(factsPath, 1500);
        auto pending = start(factsApi(client).fetch({}, assets));
        QVERIFY(waitUntil([&] { return requests() == before + 1; }));
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        // The second request waits for the first reply, which the platform holds back.
        QVERIFY(waitUntil([&] { return requests() == before + 2; }));
        // The timer starts a little after the first request arrived, so the wait it measures falls
        // short of 1500 ms. The limit of 1000 leaves room for that and for polling.
        QVERIFY2(sinceFirst.elapsed() >= 1000, "the second request did not wait for the first reply");
        QCOMPARE(pending.get().facts().size(), 2);
        QCOMPARE(requests(), before + 2);
    }

    void factsFollowTheMovingFleet()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        // Returns the number of assets whose facts carry the same time as the simulator's record,
        // or -1 on the first asset that lacks facts or disagrees. Assets without a record time are
        // passed over, so callers ask for more than 0 to rule out a match of nothing.
        const auto observedMatchRecords = [&](const NativeWatchlistFactsSnapshot& snapshot) {
            int matched = 0;
            for (const LiveMapAsset& asset : fleetOf(1)) {
                const MapWatchlistFacts* facts = snapshot.factsFor(asset.assetId());
                if (!facts)
                    return -1;
                if (!asset.recordTime())
                    continue;
                if (!facts->observedAt() || mapWatchlistDateTime(*facts->observedAt()) != *asset.recordTime())
                    return -1;
                ++matched;
            }
            return matched;
        };
        const NativeWatchlistFactsSnapshot before = run(factsApi(client, QStringLiteral("2")).fetch({}, fleetOf(1)));
        // Has to run before the stream is stepped: the lambda reads the records anew, and after a
        // step they would no longer be the ones this snapshot was taken from.
        QVERIFY(observedMatchRecords(before) > 0);
        sim().control().stepStream(40);
        const NativeWatchlistFactsSnapshot after = run(factsApi(client, QStringLiteral("2")).fetch({}, fleetOf(1)));
        QVERIFY(observedMatchRecords(after) > 0);
        int moved = 0;
        // Looks up the earlier facts by the same id. The check on `before` has already shown that
        // the fleet's assets have facts there, so the pointer is not null.
        for (auto it = after.facts().cbegin(); it != after.facts().cend(); ++it)
            moved += it->observedAt() != before.factsFor(it.key())->observedAt() ? 1 : 0;
        QVERIFY(moved > 0);
        // Assets standing with the ignition on say since when.
        int idling = 0;
        // An unknown `idling` compares unequal to true and is not counted. The start must not lie
        // after the report that states it.
        for (const MapWatchlistFacts& facts : after.facts())
            idling += facts.idling() == true && facts.idleSince() && *facts.idleSince() <= *facts.observedAt() ? 1 : 0;
        QVERIFY(idling > 0);
    }

    void aSessionChangeMidFetchFails()
    {
        SimClient client(sim(), planner);
        // Two clients, so that a second request would be due after the first. With one, an
        // unchanged count would prove nothing.
        const QList<LiveMapAsset> assets{fleetOf(2).first(), fleetOf(3).first()};
        const int before = requests();
        sim().control().delayEndpoint(factsPath, 2000);
        auto pending = start(factsApi(client).fetch({}, assets));
        QVERIFY(waitUntil([&] { return requests() == before + 1; }));
        // Signs in again as the same user while the first reply is held back. The session id
        // differs although the account name does not, so the client is seen to compare sessions.
        client.session.value = testing::signInOverHttp(sim(), planner).sessionId;
        const LiveMapException failure = pending.failure<LiveMapException>();
        QCOMPARE(failure.message(), watchlist_text::accountChanged.toString());
        // There is a session, just not the one the load began with, so the user must not be sent
        // to sign in.
        QVERIFY(!failure.needsSignIn());
        // Nothing more is asked once the account changed.
        QCOMPARE(requests(), before + 1);
    }

    void aLoadNoLongerWantedStops()
    {
        SimClient client(sim(), planner);
        const QList<LiveMapAsset> assets{fleetOf(2).first(), fleetOf(3).first()};
        bool wanted = true;
        const int before = requests();
        sim().control().delayEndpoint(factsPath, 1000);
        // The lambda refers to the local `wanted`, so the test can change the answer during the
        // fetch. `pending.failure` waits for the end while the variable still exists.
        auto pending = start(factsApi(client, plannerId, [&wanted] { return wanted; }).fetch({}, assets));
        QVERIFY(waitUntil([&] { return requests() == before + 1; }));
        // Set after the first request has arrived and before its reply, so the fetch has to ask
        // again between batches; a single check at the start would miss it.
        wanted = false;
        QCOMPARE(pending.failure<LiveMapException>().message(), watchlist_text::noLongerActive.toString());
        QCOMPARE(requests(), before + 1);
    }

    void aPlatformWithoutWatchlists()
    {
        SimClient client(sim(), planner);
        sim().control().setWatchlistsEnabled(false);
        auto failure = failureOf<LiveMapException>(factsApi(client).fetch({}, {fleetOf(2).first()}));
        QCOMPARE(failure.statusCode(), 404);
        // The 404 is the one failure here with its own text, as it means the platform lacks the
        // feature. A 500 and a malformed reply both give the general text, and the exception's own
        // message is not shown.
        QCOMPARE(mapWatchlistRefreshFailure(std::make_exception_ptr(failure)),
                 QStringLiteral("Watchlists need the server update."));

        // Watchlists go back on before the fault is set, so that the 500 is the only thing wrong
        // with the second fetch.
        sim().control().setWatchlistsEnabled(true);
        sim().control().failEndpoint(factsPath, 500);
        failure = failureOf<LiveMapException>(factsApi(client).fetch({}, {fleetOf(2).first()}));
        QCOMPARE(failure.statusCode(), 500);
        QCOMPARE(mapWatchlistRefreshFailure(std::make_exception_ptr(failure)),
                 QStringLiteral("Could not refresh watchlist readings."));
        QCOMPARE(mapWatchlistRefreshFailure(std::make_exception_ptr(LiveMapFormatError(QStringLiteral("x")))),
                 QStringLiteral("Could not refresh watchlist readings."));
    }

    void noAssetsAsksNothing()
    {
        SimClient client(sim(), planner);
        // Without assets the fetch succeeds even with no session, so the empty list is handled
        // before the sign-in check. The "no session" row below has an asset and is refused.
        client.session.value.reset();
        client.clock.setNowMs(1772704800000); // 2026-03-05T10:00:00Z
        const int before = requests();
        const NativeWatchlistFactsSnapshot snapshot = run(factsApi(client).fetch({}, {}));
        QVERIFY(snapshot.facts().isEmpty());
        // With no reply to take a time from, the snapshot uses the client's own clock.
        QCOMPARE(mapWatchlistDateTime(snapshot.observedAt()), client.clock.now());
        QCOMPARE(requests(), before);
    }

    void refusesBeforeAnyRequest_data()
    {
        // `ids` and `clients` run in parallel: entry i of one belongs to entry i of the other, so
        // they must have equal length.
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("clients");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("message");
        const QString scope = watchlist_text::scopeNotVerified.toString();
        // The repeated id appears under clients 2 and 3, which would go out in different requests,
        // so duplicates are looked for across the whole load and not per batch. One bad entry
        // refuses the load, valid ids included.
        QTest::newRow("an id twice") << QStringList{"11", "12", "11"} << QStringList{"2", "2", "3"} << true << scope;
        QTest::newRow("an id with a leading zero") << QStringList{"011"} << QStringList{"2"} << true << scope;
        QTest::newRow("an id of 2^31") << QStringList{"2147483648"} << QStringList{"2"} << true << scope;
        QTest::newRow("an id with a line feed") << QStringList{"11\n"} << QStringList{"2"} << true << scope;
        QTest::newRow("a client id of 0") << QStringList{"11"} << QStringList{"0"} << true << scope;
        QTest::newRow("no session") << QStringList{"11"} << QStringList{"2"} << false
                                    << watchlist_text::signInForReadings.toString();
    }
    void refusesBeforeAnyRequest()
    {
        QFETCH(QStringList, ids);
        QFETCH(QStringList, clients);
        QFETCH(bool, signedIn);
        QFETCH(QString, message);
        SimClient client(sim(), planner);
        if (!signedIn)
            client.session.value = QString();
        QList<LiveMapAsset> assets;
        // Here the client id is JSON text, while `assetOf` writes a number. The rows need text for
        // both lists.
        for (qsizetype i = 0; i < ids.size(); ++i)
            assets.append(LiveMapAsset::fromJson(ids.at(i), {{"client_id", clients.at(i).toStdString()}}));
        const int before = requests();
        const auto failure = failureOf<LiveMapException>(factsApi(client).fetch({}, assets));
        QCOMPARE(failure.message(), message);
        // Asking for a sign-in is right just for the missing session; no sign-in would mend a bad
        // id.
        QCOMPARE(failure.needsSignIn(), !signedIn);
        QCOMPARE(requests(), before);
    }

    void verifiesTheReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        const QString unverified = watchlist_text::responseNotVerified.toString();
        const QString unrequested = watchlist_text::unrequestedReadings.toString();
        const QByteArray facts11 = R"({"asset_id": "11", "fresh": true})";
        QTest::newRow("accepted") << replyWith(R"({"assets": [)" + facts11 + "]}") << QString();
        // Fewer assets than asked for is fine, as the platform leaves out those it does not know.
        QTest::newRow("an asset left out") << replyWith("{}") << QString();
        QTest::newRow("version 2") << replyWith(R"({"version": 2})") << unverified;
        QTest::newRow("version as text") << replyWith(R"({"version": "1"})") << unverified;
        QTest::newRow("no version") << replyWith(R"({"version": "absent"})") << unverified;
        QTest::newRow("numeric website_user_id") << replyWith(R"({"website_user_id": 3})") << unverified;
        QTest::newRow("another account") << replyWith(R"({"website_user_id": "2"})") << unverified;
        QTest::newRow("no observed_at") << replyWith(R"({"observed_at": "absent"})") << unverified;
        QTest::newRow("observed_at null") << replyWith(R"({"observed_at": null})") << unverified;
        QTest::newRow("observed_at without a zone")
            << replyWith(R"({"observed_at": "2026-03-05T10:00:00"})") << unverified;
        // The window runs from 1 to 1440 minutes, a full day, and both of these rows lie one step
        // outside it.
        QTest::newRow("freshness 0") << replyWith(R"({"freshness_minutes": 0})") << unverified;
        QTest::newRow("freshness 1441") << replyWith(R"({"freshness_minutes": 1441})") << unverified;
        QTest::newRow("freshness 1440") << replyWith(R"({"freshness_minutes": 1440})") << QString();
        // Equal to 15 in value but a floating-point number in JSON, so the type is checked as well
        // as the range.
        QTest::newRow("freshness 15.0") << replyWith(R"({"freshness_minutes": 15.0})") << unverified;
        QTest::newRow("assets an object") << replyWith(R"({"assets": {}})") << unverified;
        // Two assets for one id asked fails as a whole reply, while a single foreign asset in the
        // next row gets the more exact message. The count is therefore checked before the ids.
        QTest::newRow("more assets than ids")
            << replyWith(R"({"assets": [)" + facts11 + R"(, {"asset_id": "12", "fresh": true}]})") << unverified;
        QTest::newRow("an unrequested asset")
            << replyWith(R"({"assets": [{"asset_id": "12", "fresh": true}]})") << unrequested;
        QTest::newRow("an element that is not an object")
            << replyWith(R"({"assets": ["11"]})") << watchlist_text::invalidReadings.toString();
        // The message is the one from reading the facts themselves, passed on unchanged.
        QTest::newRow("an asset that fails its reading")
            << replyWith(R"({"assets": [{"asset_id": "11", "fresh": "yes"}]})")
            << watchlist_text::invalidAssetFacts.toString();
    }
    void verifiesTheReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        SimClient client(sim(), planner);
        sim().control().answerRaw(factsPath, rawJson(reply));
        // The api object is a temporary that ends with this statement, while the task runs later,
        // so the task cannot lean on that object.
        auto fetch = factsApi(client).fetch({}, {assetOf(QStringLiteral("11"), 2)});
        if (message.isEmpty()) {
            // An accepted reply has nothing more to compare: an exception from the fetch would
            // fail the test.
            run(std::move(fetch));
            return;
        }
        QCOMPARE(failureOf<LiveMapFormatError>(std::move(fetch)).message(), message);
    }

    void checksEveryBatchAgainstTheFirst_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QString>("message");
        // The snapshot has one window for all its facts, so a batch that says 20 after one that
        // said 15 cannot be merged.
        QTest::newRow("another freshness window")
            << replyWith(R"({"freshness_minutes": 20})") << watchlist_text::responseNotVerified.toString();
        // Asset 11 was asked for in this load, but by the first request. Replies are matched with
        // the ids of their own request.
        QTest::newRow("facts of the first batch again")
            << replyWith(R"({"assets": [{"asset_id": "11", "fresh": true}]})")
            << watchlist_text::unrequestedReadings.toString();
        QTest::newRow("the same window, a newer time")
            << replyWith(R"({"observed_at": "2026-03-05T10:00:05Z"})") << QString();
    }
    void checksEveryBatchAgainstTheFirst()
    {
        QFETCH(QByteArray, second);
        QFETCH(QString, message);
        SimClient client(sim(), planner);
        // Replies are used in the order they were queued, one per request. The assets belong to
        // clients 2 and 3, so the fetch makes exactly two.
        sim().control().answerRaw(factsPath, rawJson(replyWith(R"({"assets": [{"asset_id": "11", "fresh": true}]})")));
        sim().control().answerRaw(factsPath, rawJson(second));
        auto fetch = factsApi(client).fetch({}, {assetOf(QStringLiteral("11"), 2), assetOf(QStringLiteral("12"), 3)});
        if (!message.isEmpty()) {
            QCOMPARE(failureOf<LiveMapFormatError>(std::move(fetch)).message(), message);
            return;
        }
        const NativeWatchlistFactsSnapshot snapshot = run(std::move(fetch));
        // The newest time of the replies is the snapshot's.
        QCOMPARE(mapWatchlistDateTime(snapshot.observedAt()), QDateTime(QDate(2026, 3, 5), QTime(10, 0, 5), Qt::UTC));
        // The second reply held no assets; the facts of the first are kept.
        QCOMPARE(snapshot.facts().size(), 1);
    }

    void nowMovesWithTheMonotonicClock()
    {
        SimClient client(sim(), planner);
        sim().control().answerRaw(factsPath, rawJson(replyWith("{}")));
        const NativeWatchlistFactsSnapshot snapshot =
            run(factsApi(client).fetch({}, {assetOf(QStringLiteral("11"), 2)}));
        // Exactly the reply's `observed_at`, since the test clock has not been advanced since the
        // reply.
        QCOMPARE(mapWatchlistDateTime(snapshot.now()), QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC));
        client.clock.advance(30s);
        // A wall clock set back a day does not move the estimate.
        client.clock.setNowMs(client.clock.nowMs() - 86400000);
        QCOMPARE(mapWatchlistDateTime(snapshot.now()), QDateTime(QDate(2026, 3, 5), QTime(10, 0, 30), Qt::UTC));
    }
};

// Hands over the test object with ownership; the simulator is not started until QTest calls
// `initTestCase`.
std::unique_ptr<QObject> makeWatchlistFactsClientTest()
{
    return std::make_unique<WatchlistFactsClientTest>();
}

} // namespace vantorel

#include "test_map_watchlist_facts_client.moc"
