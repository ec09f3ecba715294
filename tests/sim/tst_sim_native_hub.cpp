// The simulated notification hub from the outside over real TLS: the inbox pages and keeps its
// changes, every statistics reply adds up, devices and push tests follow their switches, and
// every reply names the user as text.

#include "sim/platform_simulator.h"
#include "support/sim/sim_http.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"

#include <QSet>
#include <QTest>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <memory>

using namespace vantorel;
using namespace vantorel::testing;
using nlohmann::json;

namespace {

// The last argument turns parse exceptions off, so a body that is not JSON comes back as a
// discarded value. contains() finds nothing in it, and a bad reply shows as a failed check.
json parsed(const QByteArray& body)
{
    return json::parse(body.constBegin(), body.constEnd(), nullptr, false);
}

// Compares JSON by its text, which keeps the type in view: the string "3" dumps with its quotes
// and the number 3 without, so the two differ. As a QString it is also readable when QCOMPARE
// prints a mismatch.
QString shown(const json& value)
{
    return QString::fromStdString(value.dump());
}

// Adds up the "count" of the entries. An empty list gives 0, so a caller that compares two sums
// must first know that the total is above 0.
qint64 sum(const json& list)
{
    qint64 total = 0;
    for (const json& entry : list)
        total += entry["count"].get<qint64>();
    return total;
}

// The device and push tests all post as this one installation, so a push test can name the device
// that a register call earlier in the same test set up.
const QString installation = QStringLiteral("6f1d2c3b-4a5e-4f60-8a7b-9c0d1e2f3a4b");

} // namespace

// The tests share one simulator and one web session, opened once because both are slow to set up
// over TLS. Requests go through send(), status() or call(), and switches are set inside
// control().run(). What a test changes in the hub's ledger lasts until cleanup().
class TestSimNativeHub : public QObject
{
    Q_OBJECT

private slots:
    // The simulator has to exist before the sign-in, which is made against it. Every later request
    // carries this session, so the replies name the "planner" account, whose website_user_id they
    // give as "3".
    void initTestCase()
    {
        m_sim = std::make_unique<SimulatorFixture>();
        m_web = signInOverHttp(*m_sim, QStringLiteral("planner"));
    }
    void cleanupTestCase() { m_sim.reset(); }
    // QtTest calls this after each test and after each data row. A new ledger drops the switches,
    // refusals and request counts together. Without it the "summary 404" row would leave its
    // refusal behind, and a later row that expects 200 from the same path would get 404.
    void cleanup()
    {
        m_sim->control().run([](sim::PlatformSimulator& s) { s.nativeHub() = sim::NativeHubLedger(); });
    }

    void everyReplyNamesTheUserAsText_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // A plain literal goes into the row as a QString, which is what the path column holds. The
        // QByteArray columns need the type spelled out, or QtTest stops the row for a type that
        // does not match its column.
        QTest::newRow("the inbox") << QByteArray("GET") << "/native-hub/inbox/?limit=5&filter=all" << QByteArray();
        QTest::newRow("the summary") << QByteArray("GET") << "/native-hub/summary/?client_id=all" << QByteArray();
        QTest::newRow("the clients") << QByteArray("GET") << "/native-hub/notification-clients/?q=&offset=0&limit=50"
                                     << QByteArray();
        QTest::newRow("the search") << QByteArray("GET") << "/native-hub/search/?q=red&limit=30" << QByteArray();
        // The plus signs bind before the stream operator, so the three pieces are one value: the
        // raw literal ends inside the open quote of installation_id, the id follows, and the last
        // piece closes the string and the object.
        QTest::newRow("a device sync") << QByteArray("POST") << "/native-hub/devices/"
                                       << QByteArray(R"({"action":"sync","installation_id":")")
                + installation.toLatin1() + "\"}";
    }
    void everyReplyNamesTheUserAsText()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        const json reply = call(method, path, body);
        // The null default lets a reply without the key show as "null" and fail the comparison
        // with both values on view.
        QCOMPARE(shown(reply.value("version", json())), shown(json(1)));
        // The id must be text. A reply with the number 3 would dump without quotes and fail here,
        // while the version above must be a number.
        QCOMPARE(shown(reply.value("website_user_id", json())), shown(json("3")));
    }

    void anEndpointCanPlayAPlatformWithoutIt_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("clients 404") << QByteArray("GET") << "/native-hub/notification-clients/" << 404;
        QTest::newRow("clients 405") << QByteArray("GET") << "/native-hub/notification-clients/" << 405;
        QTest::newRow("summary 404") << QByteArray("GET") << "/native-hub/summary/" << 404;
        QTest::newRow("push test 405") << QByteArray("POST") << "/native-hub/push-test/" << 405;
        QTest::newRow("statistics 404") << QByteArray("GET") << "/native-hub/alert-statistics/" << 404;
    }
    void anEndpointCanPlayAPlatformWithoutIt()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        // The refusal is entered under the bare path with its closing slash, the same text the
        // request is then sent to, and its value is the status to answer with.
        m_sim->control().run([&](sim::PlatformSimulator& s) { s.nativeHub().refusals.insert(path, status); });
        const SimHttpReply refused = send(method, path, "{}");
        QCOMPARE(refused.status, status);
        // HTTP asks a 405 to list the allowed methods, so the header must be there for 405 and
        // absent for 404. Both sides are true for 404 and both are false for 405.
        QCOMPARE(refused.header("allow").isEmpty(), status != 405);
        // The other endpoints go on serving.
        QCOMPARE(send("GET", QStringLiteral("/native-hub/inbox/?limit=1&filter=all")).status, 200);
    }

    // Each row turns one switch and sends one request. The rows that expect 200 keep the refusals
    // narrow: with client 2 forbidden, client 3's inbox still answers, and with client_id refused,
    // the inbox without one does too.
    void theOlderPlatformSwitchesRefuseWhatTheySay_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // This base already has a query, so the rows that scope it append client_id with an
        // ampersand.
        const QString inbox = QStringLiteral("/native-hub/inbox/?limit=5&filter=all");
        const QByteArray unacknowledge = R"({"ids":["7001"],"action":"unacknowledge"})";
        QTest::newRow("no client_id: the inbox of all") << "refuseClientId" << QByteArray("GET")
                                                        << inbox + "&client_id=all" << QByteArray() << 400;
        QTest::newRow("no client_id: the inbox without one") << "refuseClientId" << QByteArray("GET") << inbox
                                                             << QByteArray() << 200;
        QTest::newRow("no client_id: the summary of client 2")
            << "refuseClientId" << QByteArray("GET") << "/native-hub/summary/?client_id=2" << QByteArray() << 400;
        QTest::newRow("client 2 forbidden: its inbox") << "forbiddenClient" << QByteArray("GET")
                                                       << inbox + "&client_id=2" << QByteArray() << 403;
        QTest::newRow("client 2 forbidden: client 3's inbox") << "forbiddenClient" << QByteArray("GET")
                                                              << inbox + "&client_id=3" << QByteArray() << 200;
        QTest::newRow("no all-clients summary") << "refuseAllClientsSummary" << QByteArray("GET")
                                                << "/native-hub/summary/?client_id=all" << QByteArray() << 400;
        QTest::newRow("no all-clients summary: unscoped") << "refuseAllClientsSummary" << QByteArray("GET")
                                                          << "/native-hub/summary/" << QByteArray() << 200;
        QTest::newRow("no search types") << "refuseSearchTypes" << QByteArray("GET")
                                         << "/native-hub/search/?q=red&limit=30&types=asset" << QByteArray() << 400;
        // The switch of this row works the other way round: it names a thing the hub serves, and
        // the test turns it off to get the 400.
        QTest::newRow("no unacknowledge") << "unacknowledgeServed" << QByteArray("POST") << "/native-hub/inbox/"
                                          << unacknowledge << 400;
        // The switch is set to fail update number 2 and the row sends a single update, so that one
        // must pass. The same body gets 400 in the row above, so the switch alone decides the
        // status.
        QTest::newRow("the second update fails: the first") << "failUpdateNumber" << QByteArray("POST")
                                                            << "/native-hub/inbox/" << unacknowledge << 200;
    }
    void theOlderPlatformSwitchesRefuseWhatTheySay()
    {
        QFETCH(QString, change);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // All six switches are written for each row, with at most one away from its neutral value.
        // A new row whose switch is not listed here would run with none of them set.
        m_sim->control().run([&](sim::PlatformSimulator& s) {
            sim::NativeHubLedger& l = s.nativeHub();
            l.refuseClientId = change == QLatin1String("refuseClientId");
            // The forbidden client is a number, with 0 for no client; failUpdateNumber below uses
            // 0 in the same way for no failure.
            l.forbiddenClient = change == QLatin1String("forbiddenClient") ? 2 : 0;
            l.refuseAllClientsSummary = change == QLatin1String("refuseAllClientsSummary");
            l.refuseSearchTypes = change == QLatin1String("refuseSearchTypes");
            // True for the rows about other switches, so that the failUpdateNumber row can get its
            // unacknowledge through.
            l.unacknowledgeServed = change != QLatin1String("unacknowledgeServed");
            l.failUpdateNumber = change == QLatin1String("failUpdateNumber") ? 2 : 0;
        });
        QCOMPARE(send(method, path, body).status, status);
    }

    void updatesCanBeIgnoredOrFailInTurn()
    {
        // Two switches work together here: updates answer 200 but change nothing, and the second
        // update fails with the status given.
        m_sim->control().run([](sim::PlatformSimulator& s) {
            s.nativeHub().ignoreUpdates = true;
            s.nativeHub().failUpdateNumber = 2;
            s.nativeHub().failUpdateStatus = 503;
        });
        // An unread item is needed, because only one that is not yet acknowledged can show that
        // the update was ignored.
        const json unread = call("GET", QStringLiteral("/native-hub/inbox/?limit=1&filter=unread"));
        const QByteArray body =
            QByteArray::fromStdString(json{{"ids", {unread["items"][0]["id"]}}, {"action", "acknowledge"}}.dump());
        const json first = call("POST", QStringLiteral("/native-hub/inbox/"), body);
        // The first update got through, since call() gives null for a status other than 200, yet
        // its item still reads unacknowledged.
        QCOMPARE(shown(first["items"][0]["acknowledged"]), shown(json(false)));
        QCOMPARE(status("POST", QStringLiteral("/native-hub/inbox/"), body), 503);
        // The failure belongs to the second update alone: the same body sent three times gets 200,
        // 503 and 200.
        QCOMPARE(status("POST", QStringLiteral("/native-hub/inbox/"), body), 200);
    }

    void theHubCountsTheKeysItWasSent()
    {
        call("GET", QStringLiteral("/native-hub/search/?q=red&limit=30&types=asset"));
        call("GET", QStringLiteral("/native-hub/search/?q=red&limit=30"));
        // This key travels in the JSON body and not in the query. The count of 1 below shows that
        // requestsWith() looks at the keys of a posted body as well.
        call("POST", QStringLiteral("/native-hub/devices/"),
             QByteArray::fromStdString(json{{"action", "sync"}, {"installation_id", installation.toStdString()},
                                            {"payload_version", "2"}}.dump()));
        // The counts are copied out and compared after run(). A failing QCOMPARE returns from the
        // function it stands in, which inside the lambda would leave the test itself running on.
        int types = 0, limits = 0, versions = 0;
        m_sim->control().run([&](sim::PlatformSimulator& s) {
            types = s.nativeHub().requestsWith(QStringLiteral("/native-hub/search/"), QStringLiteral("types"));
            limits = s.nativeHub().requestsWith(QStringLiteral("/native-hub/search/"), QStringLiteral("limit"));
            versions = s.nativeHub().requestsWith(QStringLiteral("/native-hub/devices/"), QStringLiteral("payload_version"));
        });
        QCOMPARE(types, 1);
        // Both searches carry a limit but one carries types, so the counts of 2 and 1 show that
        // requests are counted by key and not just by path.
        QCOMPARE(limits, 2);
        QCOMPARE(versions, 1);
    }

    void theInboxPagesThroughEveryItemOnceNewestFirst()
    {
        QSet<QString> seen;
        QString before;
        // Starts at the largest value so that the first id of the first page passes the falling
        // order check.
        qint64 previous = std::numeric_limits<qint64>::max();
        int pages = 0;
        for (;;) {
            // The first request has no cursor. Each later one passes the id the page before ended
            // on, and the page it gets must start below that id.
            const json page = call("GET", QStringLiteral("/native-hub/inbox/?limit=50&filter=all")
                                              + (before.isEmpty() ? QString() : QStringLiteral("&before=") + before));
            QVERIFY(page["items"].is_array());
            ++pages;
            for (const json& item : page["items"]) {
                const QString id = QString::fromStdString(item["id"].get<std::string>());
                // Ids arrive as text but are compared as numbers, since as text "999" would sort
                // above "7001". The strict comparison also stops a hub that ignored the cursor:
                // its second page would start again at the top and fail here, not loop for ever.
                QVERIFY(id.toLongLong() < previous);
                previous = id.toLongLong();
                QVERIFY(!seen.contains(id));
                seen.insert(id);
                QVERIFY(QString::fromStdString(item["occurred_at"].get<std::string>()).endsWith(QLatin1String("+10:00")));
            }
            // A null cursor marks the last page and is the one way out of the loop that does not
            // fail the test.
            if (page["next_before"].is_null())
                break;
            // The cursor is the id of the last item sent, and that item must not come again, so
            // "before" leaves out the id it names.
            QCOMPARE(shown(page["next_before"]), shown(page["items"].back()["id"]));
            before = QString::fromStdString(page["next_before"].get<std::string>());
        }
        QCOMPARE(seen.size(), 260);
        // 260 items at 50 a page make five full pages and a sixth of 10, which must already carry
        // the null cursor.
        QCOMPARE(pages, 6);
    }

    void theUnreadFilterAndOneClientNarrowTheFeed()
    {
        const json unread = call("GET", QStringLiteral("/native-hub/inbox/?limit=100&filter=unread"));
        QVERIFY(!unread["items"].empty());
        for (const json& item : unread["items"])
            QVERIFY(!item["read"].get<bool>() && !item["acknowledged"].get<bool>());
        // unread_count covers the whole inbox and not just the page. The two agree because the
        // limit of 100 holds all the unread items; with more than 100 this check would fail on a
        // correct reply.
        QCOMPARE(unread["unread_count"].get<int>(), int(unread["items"].size()));

        const json one = call("GET", QStringLiteral("/native-hub/inbox/?limit=100&filter=all&client_id=3"));
        QCOMPARE(shown(one["client_id"]), shown(json("3")));
        QVERIFY(!one["items"].empty());
        for (const json& item : one["items"])
            QCOMPARE(shown(item["client_id"]), shown(json("3")));
        const json all = call("GET", QStringLiteral("/native-hub/inbox/?limit=1&filter=all&client_id=all"));
        // For all clients the key is present with null. contains() comes first because a const
        // json must not be indexed with a key it does not have.
        QVERIFY(all.contains("client_id") && all["client_id"].is_null());
        // Client 1 is refused with 403, not answered with an empty list.
        QCOMPARE(status("GET", QStringLiteral("/native-hub/inbox/?limit=1&filter=all&client_id=1")), 403);
    }

    void aMutationIsKeptAndItsReplyCarriesTheChangedItem()
    {
        const json first = call("GET", QStringLiteral("/native-hub/inbox/?limit=100&filter=unread"));
        const std::string id = first["items"][0]["id"];
        const json changed = call("POST", QStringLiteral("/native-hub/inbox/"),
                                  QByteArray::fromStdString(json{{"ids", {id}}, {"action", "acknowledge"}}.dump()));
        QCOMPARE(changed["items"].size(), size_t(1));
        QCOMPARE(shown(changed["items"][0]["id"]), shown(json(id)));
        QCOMPARE(shown(changed["items"][0]["acknowledged"]), shown(json(true)));
        // The item was unread before, so acknowledging it must lower the count by exactly one.
        QCOMPARE(changed["unread_count"].get<int>(), first["unread_count"].get<int>() - 1);

        // Asks for the one item again, to show that the change was stored and not just echoed. It
        // uses the "all" filter because an acknowledged item no longer passes the unread one.
        const json again = call("GET", QStringLiteral("/native-hub/inbox/?limit=1&filter=all&id=") + QString::fromStdString(id));
        QCOMPARE(again["items"].size(), size_t(1));
        QCOMPARE(shown(again["items"][0]["acknowledged"]), shown(json(true)));
        const json unreadNow = call("GET", QStringLiteral("/native-hub/inbox/?limit=100&filter=unread"));
        for (const json& item : unreadNow["items"])
            QVERIFY(item["id"] != json(id));
    }

    void statisticsAgreeWithThemselves_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::newRow("30 days of this asset") << "scope=asset&range=30d&clock=occurrence";
        QTest::newRow("90 days of every asset") << "scope=all&range=90d&clock=occurrence";
        QTest::newRow("24 hours, recorded") << "scope=all&range=24h&clock=recorded";
        QTest::newRow("7 days, provider accepted") << "scope=all&range=7d&clock=submitted";
        // Counted back from today, both ends included: from 90 days ago to yesterday is 90 days.
        // aCustomRangeOfNinetyOneDaysIsRefused() covers one day more.
        const QDate today = QDate::currentDate();
        QTest::newRow("custom dates in another zone")
            << QStringLiteral("scope=all&range=custom&clock=occurrence&timezone=Europe/London&from=%1&to=%2")
                   .arg(today.addDays(-90).toString(Qt::ISODate), today.addDays(-1).toString(Qt::ISODate));
    }
    void statisticsAgreeWithThemselves()
    {
        QFETCH(QString, selection);
        // The event id goes into %1 and the row's selection into %2 in a single arg() call. The
        // finished query is kept because the timeline pages below must repeat the same selection.
        const QString query = QStringLiteral("/native-hub/alert-statistics/?event_id=%1&client_id=all&%2"
                                             "&repeat_gap_minutes=30&timeline_limit=20")
                                  .arg(statisticsEvent(), selection);
        const json s = call("GET", query);
        // A refused request gives null, in which contains() is false, so the test stops here with
        // the reply as its message before anything is indexed.
        QVERIFY2(s.contains("overview"), s.dump().c_str());
        const qint64 recorded = s["overview"]["recorded_events"];
        // Without this the sums below could agree as 0 with 0 and prove nothing.
        QVERIFY(recorded > 0);
        // The days, hours, weekdays and heatmap split the same events in four ways, so each must
        // add up to the same total. An event dropped or counted twice by one of them shows as a
        // difference.
        QCOMPARE(sum(s["daily"]), recorded);
        QCOMPARE(sum(s["hours"]), recorded);
        QCOMPARE(sum(s["weekdays"]), recorded);
        QCOMPARE(sum(s["heatmap"]), recorded);
        QCOMPARE(sum(s["previous_daily"]), s["overview"]["previous_recorded_events"].get<qint64>());
        QCOMPARE(s["weekdays"].size(), size_t(7));
        QCOMPARE(s["hours"].size(), size_t(24));
        // Seven weekdays by 24 hours. Together with the 7 and 24 above, this means that slots
        // without events are sent too.
        QCOMPARE(s["heatmap"].size(), size_t(168));
        QVERIFY(s["daily"].size() <= 92);
        QVERIFY(s["engagement"]["current"]["read"].get<qint64>() <= recorded);

        // The timeline, read to its end against one moment, holds every event of the window once.
        const std::string asOf = s["selection"]["as_of"];
        QSet<QString> seen;
        json page = s["timeline"];
        while (true) {
            for (const json& item : page["items"])
                seen.insert(QString::fromStdString(item["id"].get<std::string>()));
            if (page["next_before"].is_null())
                break;
            QCOMPARE(shown(page["next_before"]), shown(page["items"].back()["id"]));
            // A page that is refused leaves null here. Indexing it gives no items and a null
            // cursor, so the loop ends and the size check below reports whatever is missing.
            page = call("GET", query + QStringLiteral("&timeline_before=")
                                   + QString::fromStdString(page["next_before"].get<std::string>())
                                   + QStringLiteral("&as_of=") + QString::fromStdString(asOf))["timeline"];
        }
        QCOMPARE(seen.size(), recorded);
    }

    void aCustomRangeOfNinetyOneDaysIsRefused()
    {
        // Both ends count: 31 days of January, 28 of February, 31 of March and 1 April make 91.
        QCOMPARE(status("GET", QStringLiteral("/native-hub/alert-statistics/?event_id=%1&client_id=all&scope=all"
                                              "&range=custom&clock=occurrence&repeat_gap_minutes=30&timeline_limit=20"
                                              "&from=2025-01-01&to=2025-04-01")
                                   .arg(statisticsEvent())),
                 400);
    }

    void aDeviceIsRefusedAVersionAboveTheHighest()
    {
        m_sim->control().run([](sim::PlatformSimulator& s) { s.nativeHub().highestPayloadVersion = QStringLiteral("2"); });
        // Builds the same registration for each version. A null pointer leaves the key out
        // altogether, which is not the same request as one with an empty version.
        const auto body = [](const char* version) {
            json b = {{"action", "register"}, {"installation_id", installation.toStdString()}, {"platform", "android"},
                      {"provider", "fcm"},     {"environment", "production"},                 {"token", "tok"}};
            if (version)
                b["payload_version"] = version;
            return QByteArray::fromStdString(b.dump());
        };
        QCOMPARE(status("POST", QStringLiteral("/native-hub/devices/"), body("3")), 400);
        const json two = call("POST", QStringLiteral("/native-hub/devices/"), body("2"));
        QCOMPARE(shown(two["current_device"]["payload_version"]), shown(json("2")));
        QCOMPARE(shown(two["current_device"]["installation_id"]), shown(json(installation.toStdString())));
        m_sim->control().run([](sim::PlatformSimulator& s) { s.nativeHub().highestPayloadVersion = QStringLiteral("0"); });
        // With "0" as the highest, the version accepted a moment ago is refused. The registration
        // without a version still passes, and its null shows that the "2" stored earlier for this
        // installation does not linger.
        QCOMPARE(status("POST", QStringLiteral("/native-hub/devices/"), body("2")), 400);
        QVERIFY(call("POST", QStringLiteral("/native-hub/devices/"), body(nullptr))["current_device"]["payload_version"].is_null());
    }

    void aSyncDescribesADeviceThatCannotBeTestedUntilRegistered()
    {
        const json synced = call("POST", QStringLiteral("/native-hub/devices/"),
                                 QByteArray::fromStdString(json{{"action", "sync"},
                                                                {"installation_id", installation.toStdString()},
                                                                {"device_name", "Pixel 8"}}
                                                               .dump()));
        // A sync sends no token, so the device is known by its name but has nothing to push to.
        // The push test below is refused with 400 for the same installation.
        QCOMPARE(shown(synced["current_device"]["push_registered"]), shown(json(false)));
        QCOMPARE(shown(synced["current_device"]["can_test"]), shown(json(false)));
        QCOMPARE(shown(synced["current_device"]["device_name"]), shown(json("Pixel 8")));
        QCOMPARE(status("POST", QStringLiteral("/native-hub/push-test/"),
                        QByteArray::fromStdString(json{{"installation_id", installation.toStdString()},
                                                       {"request_id", "0b7c6d5e-4f3a-4b2c-9d1e-0f9a8b7c6d5e"}}
                                                      .dump())),
                 400);
    }

    void aPushTestReportsItsScriptReadAfterRead()
    {
        // The push test needs a registered device, so this call has to come first. The device sync
        // in the test above shows the 400 that follows without it.
        call("POST", QStringLiteral("/native-hub/devices/"),
             QByteArray::fromStdString(json{{"action", "register"},
                                            {"installation_id", installation.toStdString()},
                                            {"platform", "android"},
                                            {"provider", "fcm"},
                                            {"environment", "production"},
                                            {"token", "tok"},
                                            {"enable_alerts", true}}
                                           .dump()));
        const std::string request = "0b7c6d5e-4f3a-4b2c-9d1e-0f9a8b7c6d5e";
        const json posted = call("POST", QStringLiteral("/native-hub/push-test/"),
                                 QByteArray::fromStdString(
                                     json{{"installation_id", installation.toStdString()}, {"request_id", request}}.dump()));
        QCOMPARE(shown(posted["test"]["status"]), shown(json("pending")));
        QStringList later;
        // Each read moves the test one step on: the post says pending, then the reads say sending
        // and sent. The third read shows that the last step is repeated once the script has run
        // out.
        for (int n = 0; n < 3; ++n) {
            const json read =
                call("GET", QStringLiteral("/native-hub/push-test/?request_id=") + QString::fromStdString(request));
            QCOMPARE(shown(read["test"]["id"]), shown(posted["test"]["id"]));
            later.append(QString::fromStdString(read["test"]["status"].get<std::string>()));
        }
        // The inner brackets keep the commas of the list from being taken as separate arguments of
        // the macro.
        QCOMPARE(later, (QStringList{QStringLiteral("sending"), QStringLiteral("sent"), QStringLiteral("sent")}));
    }

    void thePushTestWaitIsSaidOnlyWhenSet()
    {
        // The refusal answers before the device is looked at: nothing is registered in this test,
        // which would otherwise give 400 and not 429.
        m_sim->control().run([](sim::PlatformSimulator& s) {
            s.nativeHub().pushTestRefusal = 429;
            s.nativeHub().pushTestRetryAfter = 17;
        });
        const QByteArray body = QByteArray::fromStdString(
            json{{"installation_id", installation.toStdString()}, {"request_id", "0b7c6d5e-4f3a-4b2c-9d1e-0f9a8b7c6d5f"}}.dump());
        SimHttpReply r = simHttp(*m_sim, "POST", QStringLiteral("/native-hub/push-test/"), writeHeaders(), body);
        QCOMPARE(r.status, 429);
        QCOMPARE(r.header("retry-after"), QByteArray("17"));
        // The wait is optional. Once cleared, the header must be missing altogether, not sent with
        // a value of 0.
        m_sim->control().run([](sim::PlatformSimulator& s) { s.nativeHub().pushTestRetryAfter.reset(); });
        r = simHttp(*m_sim, "POST", QStringLiteral("/native-hub/push-test/"), writeHeaders(), body);
        QCOMPARE(r.status, 429);
        QVERIFY(r.header("retry-after").isEmpty());
    }

    void theClientCataloguePagesByOffset()
    {
        m_sim->control().run([](sim::PlatformSimulator& s) { s.nativeHub().extraNotificationClients = 60; });
        QSet<QString> ids;
        int offset = 0;
        // At most five rounds, so a hub that kept sending an offset could not hold the test for
        // ever. Two are enough for 62 clients: 50 and then 12.
        for (int pages = 0; pages < 5; ++pages) {
            const json page = call("GET", QStringLiteral("/native-hub/notification-clients/?q=&offset=%1&limit=50").arg(offset));
            QVERIFY(page["clients"].size() <= 50);
            for (const json& c : page["clients"])
                ids.insert(QString::fromStdString(c["id"].get<std::string>()));
            if (page["next_offset"].is_null())
                break;
            // The next offset counts the clients really sent, so the first page of 50 gives 50 and
            // the second, being the last, gives null.
            QCOMPARE(page["next_offset"].get<int>(), offset + int(page["clients"].size()));
            offset = page["next_offset"];
        }
        QCOMPARE(ids.size(), 62); // the account's two clients and the sixty more
        // The word is sent with an encoded space on either side, and the search must still find
        // its one client.
        const json found = call("GET", QStringLiteral("/native-hub/notification-clients/?q=%20redgum%20&offset=0&limit=50"));
        QCOMPARE(found["clients"].size(), size_t(1));
        QCOMPARE(shown(found["clients"][0]["id"]), shown(json("2")));
    }

private:
    // What a signed-in page sends with a write: the session cookie, the CSRF token as its own
    // header and the simulator's origin as referrer. send() uses the same set for reads, which
    // saves the tests from telling them apart.
    SimHeaders writeHeaders() const
    {
        return {{"Cookie", m_web.cookieHeader().toLatin1()},
                {"X-CSRFToken", m_web.csrfToken.toLatin1()},
                {"Referer", m_sim->origin().toLatin1()},
                {"Content-Type", "application/json"}};
    }
    SimHttpReply send(const QByteArray& method, const QString& path, const QByteArray& body = {}) const
    {
        return simHttp(*m_sim, method, path, writeHeaders(), body);
    }
    int status(const QByteArray& method, const QString& path, const QByteArray& body = {}) const
    {
        return send(method, path, body).status;
    }
    // Only a 200 gives a body. Anything else, 201 included, is logged and becomes null, so a test
    // that expects another status must use status() or send().
    json call(const QByteArray& method, const QString& path, const QByteArray& body = {}) const
    {
        const SimHttpReply r = send(method, path, body);
        if (r.status != 200)
            qWarning("%s %s answered %d: %s", method.constData(), qPrintable(path), r.status, r.body.constData());
        return r.status == 200 ? parsed(r.body) : json();
    }
    /// An inbox event of the account's that links to its statistics.
    QString statisticsEvent() const
    {
        // Looks through the first 100 items of the whole feed for one that has a statistics link.
        // If none has, the id is empty and the tests that put it in their query fail on the reply.
        const json page = call("GET", QStringLiteral("/native-hub/inbox/?limit=100&filter=all"));
        for (const json& item : page["items"])
            if (item.contains("stats_action"))
                return QString::fromStdString(item["id"].get<std::string>());
        return {};
    }

    std::unique_ptr<SimulatorFixture> m_sim;
    // The cookies and CSRF token of the sign-in. They belong to the running simulator and are of
    // no use with another one.
    SimSession m_web;
};

// Runs on QCoreApplication, so no display is needed. The include below brings in the meta-object
// code, which a Q_OBJECT class defined in a source file needs.
QTEST_GUILESS_MAIN(TestSimNativeHub)
#include "tst_sim_native_hub.moc"
