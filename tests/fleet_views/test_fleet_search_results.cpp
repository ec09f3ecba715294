/*
 * Checks how map search hits are parsed, worded, fetched and shown, with one simulated platform
 * shared by the whole class. The parsing and detail-line tests work on JSON alone. The others hand
 * an Inputs value to MapFleetSearchResults, wait until it stops loading, then compare its rows,
 * its error text and the requests the simulator counted. The view tests load the same results
 * object into QML and read or tap the drawn rows. Request counts are compared with a value read
 * beforehand, so a test does not depend on what ran earlier, and injected faults are cleared after
 * each test.
 */
#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/settle_posted_work.h"

#include "config.h"
#include "core/json.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/fleet/map_fleet_search_results.h"

#include <QQuickItem>
#include <QTest>
#include <QUrlQuery>

namespace vantorel {

using testing::SimClient;
using testing::SimulatorFixture;
using testing::settlePostedWork;
using testing::waitUntil;

namespace {

const QString searchPath = QStringLiteral("/native-hub/search/");
const QString profilePath = QStringLiteral("/profile/");
// The planner sees clients 2 and 3; its website user id is 3.
const QString planner = QStringLiteral("planner");
const QString plannerId = QStringLiteral("3");

// The valid asset that the data rows vary. Its two actions name the same asset and client as the
// hit itself, so a row that changes one member breaks one rule and the expected message belongs to
// that rule.
const char* assetHit = R"({"type": "asset", "id": "501", "client_id": "2", "title": "Tipper 7",
    "subtitle": "Trucks", "client_name": "Redgum Earthmoving", "registration": "ABC123",
    "actions": [{"kind": "map", "asset_id": "501", "client_id": "2"},
                {"kind": "history", "asset_id": "501", "client_id": "2"}]})";

// Decodes a fresh copy of `base` and lays `members` over it. A null value removes the member
// instead of storing null: {"registration", nullptr} gives a hit with no registration at all. A
// hit that must carry an explicit null can't be built this way.
Json hitWith(const char* base, const Json& members)
{
    Json hit = decodeJson(QByteArray(base));
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (it.value().is_null())
            hit.erase(it.key());
        else
            hit[it.key()] = it.value();
    }
    return hit;
}

// The row kinds in order, which lets a test state the whole layout of the panel in one comparison,
// including what must be absent.
QStringList kindsOf(const QVariantList& rows)
{
    QStringList kinds;
    for (const QVariant& row : rows)
        kinds.append(row.toMap().value("kind").toString());
    return kinds;
}

// Hits carry their words in "title", while rows such as headings and messages use "text". The test
// is on the key being present, so a row with an empty title gives an empty string and does not
// fall back to "text".
QStringList textsOf(const QVariantList& rows)
{
    QStringList texts;
    for (const QVariant& row : rows) {
        const QVariantMap map = row.toMap();
        texts.append(map.contains("title") ? map.value("title").toString() : map.value("text").toString());
    }
    return texts;
}

// Returns the first index with that key, or -1. Row 0 is the account line in the layouts compared
// here, so callers looking for a hit check for > 0 and not just for >= 0.
int rowWithKey(const QVariantList& rows, const QString& key)
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).toMap().value("key").toString() == key)
            return i;
    return -1;
}

// A missing key gives an empty map, whose values read as empty strings, so a comparison with
// expected words then fails instead of indexing out of range.
QVariantMap rowOf(const QVariantList& rows, const QString& key)
{
    const int i = rowWithKey(rows, key);
    return i < 0 ? QVariantMap() : rows.at(i).toMap();
}

// The texts of the shown text items in and below `item`.
QStringList textsBelow(QQuickItem* item)
{
    QStringList texts;
    // A hidden item ends the walk for its whole subtree, because its children are not drawn
    // either. A null item gives an empty list, so the result of a failed lookup can be passed in
    // directly.
    if (!item || !item->isVisible())
        return texts;
    // Matching by class name finds Text items and their subclasses without including Qt's private
    // header for QQuickText.
    if (item->inherits("QQuickText"))
        texts.append(item->property("text").toString());
    for (QQuickItem* child : item->childItems())
        texts += textsBelow(child);
    return texts;
}

} // namespace

// Qt Test runs the private slots, and pairs each slot with the `_data` slot of the same name to
// run it once per row. Since Q_OBJECT stands in a .cpp file, the .moc include at the end is needed
// for the class to link. `m_fixture` exists only between initTestCase and cleanupTestCase, so
// sim() must not be called outside that span.
class FleetSearchResultsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;

    SimulatorFixture& sim() { return *m_fixture; }
    int searches() { return sim().control().requestCount(searchPath); }
    QUrlQuery lastQuery() { return sim().control().lastRequest(searchPath).query; }

    // `api` is a plain pointer borrowed from `client`. The tests declare the client before the
    // results, so it is destroyed after them. Passing std::nullopt for `userId` makes the results
    // read the id from the profile endpoint first; the default skips that request.
    static MapFleetSearchResults::Inputs inputsFor(SimClient& client, const QString& query,
                                                   std::optional<QString> userId = plannerId)
    {
        MapFleetSearchResults::Inputs inputs;
        inputs.api = client.api.get();
        inputs.websiteUserId = std::move(userId);
        inputs.query = query;
        inputs.enabled = true;
        return inputs;
    }

    /// A search for "redgum" that the platform holds back for 3 s, once it has been sent.
    bool startHeldSearch(SimClient& client, MapFleetSearchResults& results)
    {
        // The delay must be in place before the inputs are set, or the search could be answered at
        // once. Waiting for the count to rise proves the request reached the platform, so what the
        // caller does next meets a running search and not one still waiting to be sent. The result
        // is returned because QVERIFY can't be used in a function that returns a value.
        sim().control().delayEndpoint(searchPath, 3000);
        const int before = searches();
        results.setInputs(inputsFor(client, QStringLiteral("redgum")));
        return waitUntil([&] { return searches() == before + 1; });
    }

    // Loading covers the pause before sending, the profile read and the search, so this returns
    // after the whole chain. It says nothing of success: callers check error() or the rows
    // themselves.
    static bool settled(const MapFleetSearchResults& results)
    {
        return waitUntil([&] { return !results.loading(); });
    }

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
    }

    // The configuration override is emptied before the simulator is destroyed, so nothing set for
    // this class carries on past it.
    void cleanupTestCase()
    {
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
        m_fixture.reset();
    }

    // Qt Test calls this after each test and after each data row, even a failed one. A delay or
    // failure left over from one row therefore can't change the next.
    void cleanup() { sim().control().clearFaults(); }

    // An empty `refusal` means the hit must be read; otherwise it is the exact message of the
    // expected error. The messages tell which check refused the hit: a history action with no
    // asset is "Invalid native action." on its own, while one with asset 502 is well formed and is
    // refused only when compared with hit 501.
    void readsHitsAndRefusesBrokenOnes_data()
    {
        QTest::addColumn<QByteArray>("hit");
        QTest::addColumn<QString>("refusal");
        const auto asset = [](const Json& members) { return encodeJson(hitWith(assetHit, members)); };
        // The page path ends in id=22, the same as `site_id`. The site rows below start from this
        // hit and change one member, such as removing `customer_id`.
        const char* site = R"({"type": "site", "id": "22", "site_id": "22", "customer_id": "2", "client_id": "2",
            "title": "Acacia Ridge yard", "asset_count": 4, "categories": ["Trucks"],
            "actions": [{"kind": "web", "client_id": "2", "path": "/asset-control-2/?scope=site&id=22"}]})";
        QTest::newRow("an asset") << asset(Json::object()) << QString();
        QTest::newRow("a site") << QByteArray(site) << QString();
        QTest::newRow("an unknown type") << asset({{"type", "driver"}}) << "Invalid native search result.";
        QTest::newRow("an id that is a number") << asset({{"id", 501}}) << "Invalid native response identifier.";
        QTest::newRow("a client id that is not its id")
            << encodeJson(decodeJson(R"({"type": "client", "id": "2", "client_id": "3", "title": "Redgum"})"))
            << "Invalid native search result.";
        QTest::newRow("a customer without its client")
            << encodeJson(decodeJson(R"({"type": "customer", "id": "2", "customer_id": "2", "title": "Redgum"})"))
            << "Invalid native search result.";
        QTest::newRow("a site without its customer")
            << encodeJson(hitWith(site, {{"customer_id", nullptr}})) << "Invalid native search result.";
        // The 401-character title and the 51-item list are sizes that must be refused. They do not
        // show the largest size that is accepted.
        QTest::newRow("a title of 401 characters")
            << asset({{"title", std::string(401, 'a')}}) << "Invalid native response text.";
        QTest::newRow("a line feed in a name")
            << asset({{"client_name", "Redgum\nEarthmoving"}}) << "Invalid native response text.";
        QTest::newRow("a negative asset count")
            << asset({{"asset_count", -1}}) << "Invalid native search asset count.";
        QTest::newRow("51 categories")
            << asset({{"categories", Json(std::vector<std::string>(51, "Trucks"))}}) << "Invalid native response list.";
        QTest::newRow("an action of another asset")
            << asset({{"actions", decodeJson(R"([{"kind": "history", "asset_id": "502", "client_id": "2"}])")}})
            << "Native action scope differs from its result.";
        QTest::newRow("an action of another client")
            << asset({{"actions", decodeJson(R"([{"kind": "history", "asset_id": "501", "client_id": "3"}])")}})
            << "Native action scope differs from its result.";
        QTest::newRow("a history action without an asset")
            << asset({{"actions", decodeJson(R"([{"kind": "history", "client_id": "2"}])")}})
            << "Invalid native action.";
        // A site's action has to open that site's own page. A map action for the right client is a
        // valid action in itself, so the refusal comes from the comparison with the hit's type and
        // has its own message.
        QTest::newRow("a site action that is not its page")
            << encodeJson(hitWith(site, {{"actions", decodeJson(R"([{"kind": "map", "client_id": "2"}])")}}))
            << "Native search action differs from its result.";
        QTest::newRow("a site page of another site")
            << encodeJson(hitWith(site, {{"actions", decodeJson(R"([{"kind": "web", "client_id": "2",
                   "path": "/asset_control_2/?scope=site&id=21"}])")}}))
            << "Native search action differs from its result.";
    }
    void readsHitsAndRefusesBrokenOnes()
    {
        QFETCH(QByteArray, hit);
        QFETCH(QString, refusal);
        try {
            const NativeSearchResult result = NativeSearchResult::fromJson(decodeJson(hit));
            // Reached only if nothing was thrown, so a row that expects a refusal fails here. In
            // the other direction, a valid hit that throws fails in the catch block, where its
            // message is compared with an empty string. An exception of another type is not caught
            // and fails the test as well.
            QVERIFY2(refusal.isEmpty(), "a broken hit was read");
            QVERIFY(!result.title.isEmpty());
        } catch (const LiveMapFormatError& error) {
            QCOMPARE(error.message(), refusal);
        }
    }

    // The data rows use a count of -1 for "not known", because a column holds a plain qint64. Zero
    // is a real count and is written out as "0 assets".
    void writesTheDetailLine_data()
    {
        QTest::addColumn<QByteArray>("hit");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("detail");
        const auto asset = [](const Json& members) { return encodeJson(hitWith(assetHit, members)); };
        QTest::newRow("the registration after the names")
            << asset(Json::object()) << qint64(-1) << "Trucks · Redgum Earthmoving · Registration ABC123";
        // The comparison ignores case: "ABC123" is left out since the title "Tipper abc123"
        // already shows it.
        QTest::newRow("a registration the title holds")
            << asset({{"title", "Tipper abc123"}}) << qint64(-1) << "Trucks · Redgum Earthmoving";
        // Trimming comes before the comparison: " TIPPER 7 " equals the title "Tipper 7" and is
        // dropped. The reference then goes between the client name and the registration.
        QTest::newRow("a subtitle that is the title")
            << asset({{"subtitle", " TIPPER 7 "}, {"reference", "RE-7"}}) << qint64(-1)
            << "Redgum Earthmoving · Ref RE-7 · Registration ABC123";
        // Parts are compared with one another too. "redgum earthmoving" repeats the client name in
        // another case and is dropped, while "Tippers" is new and follows the names.
        QTest::newRow("a category that is the client")
            << asset({{"categories", {"redgum earthmoving", "Tippers"}}, {"registration", nullptr}}) << qint64(-1)
            << "Trucks · Redgum Earthmoving · Tippers";
        QTest::newRow("no assets")
            << encodeJson(decodeJson(R"({"type": "customer", "id": "2", "customer_id": "2", "client_id": "2",
                   "title": "Redgum Holdings", "client_name": "Redgum Earthmoving"})"))
            << qint64(0) << "0 assets · Redgum Earthmoving";
        QTest::newRow("one asset")
            << encodeJson(decodeJson(R"({"type": "client", "id": "2", "client_id": "2", "title": "Redgum"})"))
            << qint64(1) << "1 asset";
    }
    void writesTheDetailLine()
    {
        QFETCH(QByteArray, hit);
        QFETCH(qint64, count);
        QFETCH(QString, detail);
        const NativeSearchResult result = NativeSearchResult::fromJson(decodeJson(hit));
        // With no count the line leaves the asset part out; with one, the count comes first, as in
        // "0 assets · Redgum Earthmoving".
        QCOMPARE(map_fleet_search_text::resultDetail(result, count < 0 ? std::nullopt : std::optional(count)), detail);
    }

    // The two inputs are set back to back, so the second replaces the first before anything is
    // sent. One request for "bayside" is expected, with the spaces trimmed, and none for "ba".
    void sendsOneSearchForTheLastKeystroke()
    {
        SimClient client(sim(), planner);
        MapFleetSearchResults results;
        const int before = searches();
        results.setInputs(inputsFor(client, QStringLiteral("ba")));
        results.setInputs(inputsFor(client, QStringLiteral(" bayside ")));
        // Loading is reported at once, before any request, and the loading row sits at index 1,
        // directly under the account row.
        QVERIFY(results.loading());
        QCOMPARE(rowWithKey(results.rows(), QStringLiteral("fleet-search-loading")), 1);
        QVERIFY(settled(results));
        QCOMPARE(searches(), before + 1);
        QCOMPARE(lastQuery().queryItemValue("q"), QStringLiteral("bayside"));
        QCOMPARE(lastQuery().queryItemValue("limit"), QStringLiteral("30"));
        // The value is read fully decoded so that the commas compare as plain characters, even if
        // they were percent-encoded in the request.
        QCOMPARE(lastQuery().queryItemValue("types", QUrl::FullyDecoded), QStringLiteral("asset,client,customer,site"));
        // The same trimmed text does not search again.
        results.setInputs(inputsFor(client, QStringLiteral("bayside")));
        QVERIFY(!results.loading());
        QCOMPARE(textsOf(results.rows()),
                 QStringList({"Your account · All permitted clients", "Clients (1)", "Bayside Plant Hire",
                              "Customers (1)", "Bayside Hire Co"}));
        const QVariantMap client3 = rowOf(results.rows(), QStringLiteral("fleet-search-client-3"));
        // Only the ending is checked, so the test does not fix how many assets the simulator gives
        // this client.
        QVERIFY(client3.value("detail").toString().endsWith(QStringLiteral(" assets")));
        QCOMPARE(client3.value("filterTip").toString(), QStringLiteral("Filter map to Bayside Plant Hire"));
        QVERIFY(client3.value("actions").toList().isEmpty());
    }

    // A 400 is answered by a second request without `types`, which explains the count of two. The
    // test relies on failEndpoint failing a single request, so that the second one succeeds. The
    // user sees no error, just the hits.
    void asksOnceMoreWithoutTypesAfter400()
    {
        SimClient client(sim(), planner);
        MapFleetSearchResults results;
        sim().control().failEndpoint(searchPath, 400);
        const int before = searches();
        results.setInputs(inputsFor(client, QStringLiteral("ridge yard")));
        QVERIFY(settled(results));
        QCOMPARE(searches(), before + 2);
        QVERIFY(!lastQuery().hasQueryItem("types"));
        QCOMPARE(results.error(), QString());
        // mid(1) skips the account row, which is the same whatever was found.
        QCOMPARE(textsOf(results.rows()).mid(1), QStringList({"Sites (1)", "Acacia Ridge yard"}));
    }

    void wordsEachFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<bool>("needsUpdate");
        QTest::newRow("404") << 404 << "Account search needs the Vantorel server update." << true;
        QTest::newRow("405") << 405 << "Account search needs the Vantorel server update." << true;
        QTest::newRow("401") << 401 << "Sign in again to search your account." << false;
        QTest::newRow("403") << 403 << "You do not have permission to search this account." << false;
        QTest::newRow("500") << 500 << "Search could not load. Try again." << false;
    }
    // Each status is checked for its sentence, for the rows beside it, and for recovery through
    // retry(). The inputs hold local matches in every row, so the 401, 403 and 500 rows also prove
    // that those matches stay hidden unless the server needs an update.
    void wordsEachFailure()
    {
        QFETCH(int, status);
        QFETCH(QString, sentence);
        QFETCH(bool, needsUpdate);
        SimClient client(sim(), planner);
        MapFleetSearchResults results;
        MapFleetSearchResults::Inputs inputs = inputsFor(client, QStringLiteral("redgum"));
        const MapFleetSearchFilter customer(QStringLiteral("customer"), QStringLiteral("2"),
                                            QStringLiteral("Redgum Holdings"), QStringLiteral("2"));
        inputs.localEntities = {{customer, QStringLiteral("Redgum Earthmoving")}};
        inputs.categories = {MapFleetSearchFilter(QStringLiteral("category"), QStringLiteral("4"),
                                                  QStringLiteral("Redgum tippers"))};
        // Gives 6 for customers and no count for anything else, which is how the local customer's
        // detail line comes to read "6 assets · Redgum Earthmoving".
        inputs.countFor = [](const MapFleetSearchFilter& filter) -> std::optional<qint64> {
            return filter.type() == QLatin1String("customer") ? std::optional<qint64>(6) : std::nullopt;
        };
        inputs.hasLocalList = true;
        sim().control().failEndpoint(searchPath, status);
        results.setInputs(inputs);
        QVERIFY(settled(results));
        QCOMPARE(results.error(), sentence);
        QCOMPARE(results.needsServerUpdate(), needsUpdate);
        const QVariantList rows = results.rows();
        if (needsUpdate) {
            // The map's own matches stand in for the account's.
            QCOMPARE(kindsOf(rows), QStringList({"account", "error", "note", "retry", "heading", "local", "heading",
                                                 "category", "heading", "localList"}));
            // Positions follow the list of kinds above: index 2 is the note and index 8 is the
            // heading over the map's own asset list.
            QCOMPARE(textsOf(rows).at(2), QStringLiteral("Showing matching assets already on this map."));
            QCOMPARE(rowOf(rows, QStringLiteral("fleet-search-local-customer-2")).value("detail").toString(),
                     QStringLiteral("6 assets · Redgum Earthmoving"));
            QCOMPARE(textsOf(rows).at(8), QStringLiteral("Matching assets on this map"));
        } else {
            QCOMPARE(kindsOf(rows), QStringList({"account", "error", "retry"}));
        }
        // "Retry search" asks again, and this time the platform answers.
        const int before = searches();
        results.retry();
        QVERIFY(results.loading());
        QVERIFY(settled(results));
        QCOMPARE(searches(), before + 1);
        QCOMPARE(results.error(), QString());
        QVERIFY(rowWithKey(results.rows(), QStringLiteral("fleet-search-client-2")) > 0);
        QCOMPARE(rowWithKey(results.rows(), QStringLiteral("fleet-search-local-customer-2")), -1);
    }

    // The first search has already reached the platform, so both requests are counted. The late
    // hits for "redgum" must not mix with those for "bayside": client 3 is shown and client 2 is
    // not. The abort itself must not surface as an error.
    void aKeystrokeAbortsTheRunningSearch()
    {
        SimClient client(sim(), planner);
        MapFleetSearchResults results;
        const int before = searches();
        QVERIFY(startHeldSearch(client, results));
        results.setInputs(inputsFor(client, QStringLiteral("bayside")));
        QVERIFY(settled(results));
        QCOMPARE(searches(), before + 2);
        QCOMPARE(results.error(), QString());
        QVERIFY(rowWithKey(results.rows(), QStringLiteral("fleet-search-client-3")) > 0);
        QCOMPARE(rowWithKey(results.rows(), QStringLiteral("fleet-search-client-2")), -1);
    }

    void turningOffEmptiesThePanelAndAbortsTheSearch()
    {
        SimClient client(sim(), planner);
        MapFleetSearchResults results;
        // Read before the held search starts, so that a later rise can only come from an answer
        // sent after this point.
        const int answered = sim().control().answeredCount(searchPath);
        QVERIFY(startHeldSearch(client, results));
        MapFleetSearchResults::Inputs off = inputsFor(client, QStringLiteral("redgum"));
        off.enabled = false;
        results.setInputs(off);
        // Checked without waiting: rows and loading state must be cleared within setInputs itself.
        QVERIFY(results.rows().isEmpty());
        QVERIFY(!results.loading());
        // The aborted reply, when the platform finally sends it, changes nothing.
        QVERIFY(waitUntil(
            [&] {
                return sim().control().answeredCount(searchPath) > answered
                    && client.network.finished(searchPath) > 0;
            },
            10000));
        // Lets queued work run before the final check. Without it, a handler that wrongly filled
        // the rows could run after the test had already passed.
        settlePostedWork();
        QVERIFY(results.rows().isEmpty());
        QCOMPARE(results.error(), QString());
    }

    // With no user id given, the profile is read first and then the search is sent. The id is kept
    // for later queries of the same object, so two searches cost one profile request.
    void readsTheUserIdOnceUntilRetried()
    {
        SimClient client(sim(), planner);
        MapFleetSearchResults results;
        const int profiles = sim().control().requestCount(profilePath);
        results.setInputs(inputsFor(client, QStringLiteral("redgum"), std::nullopt));
        QVERIFY(settled(results));
        results.setInputs(inputsFor(client, QStringLiteral("bayside"), std::nullopt));
        QVERIFY(settled(results));
        QCOMPARE(sim().control().requestCount(profilePath), profiles + 1);
        QVERIFY(rowWithKey(results.rows(), QStringLiteral("fleet-search-client-3")) > 0);

        // A failed read stays until "Retry search", and never reads as the server update.
        MapFleetSearchResults failing;
        sim().control().failEndpoint(profilePath, 404);
        const int searchesBefore = searches();
        failing.setInputs(inputsFor(client, QStringLiteral("redgum"), std::nullopt));
        QVERIFY(settled(failing));
        // The same 404 from the search endpoint would ask for a server update. From the profile
        // endpoint it gives the general sentence.
        QCOMPARE(failing.error(), QStringLiteral("Search could not load. Try again."));
        failing.setInputs(inputsFor(client, QStringLiteral("bayside"), std::nullopt));
        QVERIFY(settled(failing));
        QCOMPARE(failing.error(), QStringLiteral("Search could not load. Try again."));
        // The new query did not repeat the failed read: the count is one for the first object plus
        // one for this one. No search was sent either, since there was no user id to send it for.
        // retry() then adds one profile read and one search.
        QCOMPARE(sim().control().requestCount(profilePath), profiles + 2);
        QCOMPARE(searches(), searchesBefore);
        failing.retry();
        QVERIFY(settled(failing));
        QCOMPARE(failing.error(), QString());
        QCOMPARE(sim().control().requestCount(profilePath), profiles + 3);
        QCOMPARE(searches(), searchesBefore + 1);
    }

    // The client is signed in as user 3 while the inputs claim user 4. The search gets a reply,
    // but its hits must not be shown for the wrong user, so the panel asks for a new sign-in.
    void refusesAReplyForAnotherUser()
    {
        SimClient client(sim(), planner);
        MapFleetSearchResults results;
        results.setInputs(inputsFor(client, QStringLiteral("redgum"), QStringLiteral("4")));
        QVERIFY(settled(results));
        QCOMPARE(results.error(), QStringLiteral("Sign in again to search your account."));
    }

    // The "empty" message appears only if the map has no matching assets of its own. Otherwise its
    // list takes that place under a heading.
    void fillsThePanelWithTheMapsListWhenNothingIsFound_data()
    {
        QTest::addColumn<bool>("hasLocalList");
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("the map has matching assets") << true << QStringList({"account", "heading", "localList"});
        QTest::newRow("it has none") << false << QStringList({"account", "empty"});
    }
    void fillsThePanelWithTheMapsListWhenNothingIsFound()
    {
        QFETCH(bool, hasLocalList);
        QFETCH(QStringList, kinds);
        SimClient client(sim(), planner);
        MapFleetSearchResults results;
        MapFleetSearchResults::Inputs inputs = inputsFor(client, QStringLiteral("zz no such thing"));
        inputs.hasLocalList = hasLocalList;
        results.setInputs(inputs);
        QVERIFY(settled(results));
        QCOMPARE(kindsOf(results.rows()), kinds);
        if (!hasLocalList)
            QCOMPARE(textsOf(results.rows()).last(),
                     QStringLiteral("No matching clients, customers, sites, categories or assets."));
    }

    // Follows one asset from the platform's record to the callbacks. Searching by its reference
    // finds that asset as a hit, while the second local asset can only come from the map.
    void handsTheTappedHitAndItsActionsToTheScreen()
    {
        SimClient client(sim(), planner);
        const QList<int> ids = sim().control().assetIdsOfClient(2);
        QVERIFY(ids.size() >= 2);
        const Json record = decodeJson(sim().control().assetJson(ids.first()));
        const QString reference = jsonString(record.at("reference")).value();
        MapFleetSearchResults results;
        MapFleetSearchResults::Inputs inputs = inputsFor(client, reference);
        // A tagged asset of the map: its Bluetooth line under the hit, and another one below the hits.
        inputs.localAssets = {LiveMapAsset::fromJson(QString::number(ids.first()), record),
                              LiveMapAsset::fromJson(QString::number(ids.at(1)), Json::object())};
        // The asset id is put at the end of the text so the check can tell which asset the summary
        // was asked for.
        inputs.beaconSummary = [](const LiveMapAsset& asset) {
            return QStringLiteral("Bluetooth · No sightings yet ") + asset.assetId();
        };
        results.setInputs(inputs);
        QVERIFY(settled(results));
        std::optional<MapFleetSearchFilter> chosen;
        std::optional<std::pair<NativeHubAction, QString>> ran;
        results.onSelect = [&](const MapFleetSearchFilter& filter) { chosen = filter; };
        results.onAction = [&](const NativeHubAction& action, const QString& title) { ran.emplace(action, title); };
        const QString key = QStringLiteral("fleet-search-asset-") + QString::number(ids.first());
        const int row = rowWithKey(results.rows(), key);
        QVERIFY(row > 0);
        const QVariantMap hit = results.rows().at(row).toMap();
        const QString title = hit.value("title").toString();
        QCOMPARE(title, jsonString(record.at("name")).value());
        QCOMPARE(hit.value("beacon").toString(), "Bluetooth · No sightings yet " + QString::number(ids.first()));
        QCOMPARE(hit.value("actionsKey").toString(),
                 QStringLiteral("fleet-search-actions-asset-") + QString::number(ids.first()));
        const QVariantList actions = hit.value("actions").toList();
        QVERIFY(actions.size() >= 1);
        QCOMPARE(actions.first().toMap().value("label").toString(), QStringLiteral("History"));
        // The last two rows are the heading and the second asset. The first asset is not listed
        // there, as its Bluetooth line is already under its hit.
        QCOMPARE(kindsOf(results.rows()).mid(results.rows().size() - 2), QStringList({"heading", "localAsset"}));
        QCOMPARE(results.rows().last().toMap().value("assetId").toString(), QString::number(ids.at(1)));

        results.choose(row);
        QVERIFY(chosen);
        // The filter carries the hit's title and its client "2" along with type and id, so the
        // screen can use it without looking the hit up again.
        QCOMPARE(*chosen, MapFleetSearchFilter(QStringLiteral("asset"), QString::number(ids.first()), title,
                                               QStringLiteral("2")));
        // The arguments are the row index and the position within that row's `actions`. Position 0
        // is the action labelled "History" above.
        results.runAction(row, 0);
        QVERIFY(ran);
        QCOMPARE(ran->first.kind, QStringLiteral("history"));
        QCOMPARE(ran->first.assetId, std::optional(QString::number(ids.first())));
        QCOMPARE(ran->second, title);
        chosen.reset();
        // Row 0 is the account line, which is not a choice, so the callback must stay silent.
        // Resetting `chosen` first is what makes this visible.
        results.choose(0);
        QVERIFY(!chosen);
    }

    // A hit's actions button opens its menu of the hub's actions, named as the platform names them.
    void theActionsMenuOpensFromItsButton()
    {
        SimClient client(sim(), planner);
        const QList<int> ids = sim().control().assetIdsOfClient(2);
        const Json record = decodeJson(sim().control().assetJson(ids.first()));
        MapFleetSearchResults results;
        results.setInputs(inputsFor(client, jsonString(record.at("reference")).value()));
        QVERIFY(settled(results));
        const QString key = QStringLiteral("fleet-search-actions-asset-") + QString::number(ids.first());
        // Declared after `results`, so the harness and its view are destroyed first and the QML
        // does not outlive the object it is bound to.
        testing::QmlHarness harness(QSize(420, 760));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapFleet\nFleetSearchResults { anchors.fill: parent }",
                                   {{"searchState", QVariant::fromValue(static_cast<QObject*>(&results))}}));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap(key));
        QObject* menu = harness.openedPopup(QStringLiteral("fleet-search-actions-menu"));
        QVERIFY(menu);
        QVERIFY(testing::QmlHarness::shownTexts(menu).contains(QStringLiteral("History")));
        QVERIFY(harness.closePopup(menu));
    }

    // A hit whose tag line changes as the fleet streams keeps its row, so a press on it lands:
    // only the changed line is drawn again.
    void aHitKeepsItsRowWhileItsTagLineChanges()
    {
        SimClient client(sim(), planner);
        const QList<int> ids = sim().control().assetIdsOfClient(2);
        const Json record = decodeJson(sim().control().assetJson(ids.first()));
        const QString id = QString::number(ids.first());
        MapFleetSearchResults results;
        MapFleetSearchResults::Inputs inputs = inputsFor(client, jsonString(record.at("reference")).value());
        inputs.localAssets = {LiveMapAsset::fromJson(id, record)};
        int seen = 1;
        // `seen` is captured by reference, so the same inputs give a different line once it
        // changes. This stands in for the minutes passing while the query stays the same.
        inputs.beaconSummary = [&seen](const LiveMapAsset&) {
            return QStringLiteral("Bluetooth · Last seen near Gate · %1 min ago").arg(seen);
        };
        results.setInputs(inputs);
        QVERIFY(settled(results));
        testing::QmlHarness harness(QSize(420, 760));
        QVERIFY(harness.loadInline(
            "import QtQuick\nimport Vantorel.LiveMapFleet\nFleetSearchResults { anchors.fill: parent }",
            {{"searchState", QVariant::fromValue(static_cast<QObject*>(&results))}}));
        QVERIFY(harness.waitForFrame());
        // A QPointer becomes null when its item is destroyed, so a row that was rebuilt is noticed
        // later without touching a dangling pointer.
        const QPointer<QQuickItem> row = harness.findInWindow(QStringLiteral("fleet-search-asset-") + id);
        QVERIFY(row);
        const QPointer<QQuickItem> heading = harness.findInWindow(QStringLiteral("fleet-search-row-0"));
        QVERIFY(textsBelow(row).contains(QStringLiteral("Bluetooth · Last seen near Gate · 1 min ago")));

        seen = 2;
        // The query is unchanged, so no new search is needed, yet the rows must still take up the
        // new text from beaconSummary.
        results.setInputs(inputs);
        QVERIFY(harness.waitForFrame());
        QVERIFY(row);
        // Comparing the item's address proves the row was kept. An equal-looking new row would
        // lose a press that had begun on the old one.
        QCOMPARE(harness.findInWindow(QStringLiteral("fleet-search-asset-") + id), row.data());
        QVERIFY(textsBelow(row).contains(QStringLiteral("Bluetooth · Last seen near Gate · 2 min ago")));
        // The heading is checked only if it was found before the update.
        QVERIFY(!heading || harness.findInWindow(QStringLiteral("fleet-search-row-0")) == heading.data());
        std::optional<MapFleetSearchFilter> chosen;
        results.onSelect = [&](const MapFleetSearchFilter& filter) { chosen = filter; };
        QVERIFY(harness.tap(QStringLiteral("fleet-search-asset-") + id));
        QVERIFY(chosen);
        QCOMPARE(chosen->key(), QStringLiteral("asset-") + id);
    }

    // The platform's hits for "ri" beside a category of the map's own, in the view on the fleet
    // panel's card, which is its ground in the app.
    static bool showRiWithACategory(SimClient& client, MapFleetSearchResults& results, testing::QmlHarness& harness)
    {
        MapFleetSearchResults::Inputs inputs = inputsFor(client, QStringLiteral("ri"));
        // "Rigid trucks" contains "ri", so this category matches the query locally and appears
        // beside the platform's hits.
        inputs.categories = {MapFleetSearchFilter(QStringLiteral("category"), QStringLiteral("4"),
                                                  QStringLiteral("Rigid trucks"))};
        inputs.countFor = [](const MapFleetSearchFilter&) -> std::optional<qint64> { return 3; };
        results.setInputs(inputs);
        // The conditions run from left to right and stop at the first failure, so the view is
        // loaded only with finished, error-free results. The Rectangle takes `searchState` as its
        // own property and passes it on to the view inside.
        return settled(results) && results.error().isEmpty()
               && harness.loadInline("import QtQuick\nimport Vantorel.Theme\nimport Vantorel.LiveMapFleet\n"
                                     "Rectangle { id: card; color: VN.cardColour; property var searchState\n"
                                     "  FleetSearchResults { anchors.fill: parent; searchState: card.searchState } }",
                                     {{"searchState", QVariant::fromValue(static_cast<QObject*>(&results))}})
               && harness.waitForFrame();
    }

    // The sweep returns a list of findings, and an empty one is a pass. The view has to be loaded
    // and drawn under the themes' host before the sweep starts; the findings are joined one per
    // line to form the failure message.
    void theResultsReadAtEveryWidth()
    {
        const testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        SimClient client(sim(), planner);
        MapFleetSearchResults results;
        testing::QmlHarness harness(QSize(420, 760));
        QVERIFY(showRiWithACategory(client, results, harness));
        QVERIFY(themes.host(harness));
        QVERIFY(harness.waitForFrame());
        const QStringList found = themes.sweep(harness, {QStringLiteral("fleet search results"), {}, {}},
                                               QStringLiteral("fleet-search-results-check"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void showsTheResultsForAScreenshot()
    {
        SimClient client(sim(), planner);
        MapFleetSearchResults results;
        testing::QmlHarness harness(QSize(420, 760));
        QVERIFY(showRiWithACategory(client, results, harness));
        // Makes sure the local category row was created, since the tap below aims at it by name.
        QVERIFY(harness.find(QStringLiteral("fleet-search-category-4")));
        // A row tapped in the view narrows the map to it.
        std::optional<MapFleetSearchFilter> chosen;
        results.onSelect = [&](const MapFleetSearchFilter& filter) { chosen = filter; };
        QVERIFY(harness.tap(QStringLiteral("fleet-search-category-4")));
        QVERIFY(chosen);
        QCOMPARE(chosen->key(), QStringLiteral("category-4"));
        harness.saveScreenshot(QStringLiteral("fleet-search-results"));
    }
};

// The class is defined only here, so a runner gets it as a QObject, which is enough for Qt Test to
// find its slots. The caller owns the result.
std::unique_ptr<QObject> makeFleetSearchResultsTest()
{
    return std::make_unique<FleetSearchResultsTest>();
}

} // namespace vantorel

#include "test_fleet_search_results.moc"
